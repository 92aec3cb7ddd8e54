#include "core/services/sentry_service.h"

#include "core/config/app_config.h"
#include "core/di/process_instance.h"
#include "core/services/consent_reader.h"
#include "core/services/error_reports/benign_errors.h"
#include "core/services/performance/perf_alert.h"
#include "core/utils/clock.h"
#include "core/utils/version_helpers.h"
#include "platform/package_info.h"

#include <QDebug>
#include <QJsonDocument>

namespace kestrevan {

namespace {

// Entries whose key names a Steam id are dropped.
OrderedFields withoutSteamIds(const OrderedFields &fields)
{
    OrderedFields kept;
    for (const auto &[key, value] : fields.entries())
        if (!SentryService::isSteamIdKey(key))
            kept.insert(key, value);
    return kept;
}

OrderedFields tagFields(const QMap<QString, QString> &tags)
{
    OrderedFields fields;
    for (auto it = tags.cbegin(); it != tags.cend(); ++it)
        fields.insert(it.key(), it.value());
    return withoutSteamIds(fields);
}

QString asText(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (json.isObject())
        return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
    if (json.isArray())
        return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
    return json.toVariant().toString();
}

// Milliseconds since the epoch, "_" and a sub-millisecond part. The wall clock has millisecond
// precision, so that part comes from the monotonic clock.
QString newLogId()
{
    const Clock &clock = Clock::instance();
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(clock.now().time_since_epoch()).count() % 1000;
    return QString::number(clock.wallNow().toMSecsSinceEpoch()) + QLatin1Char('_') + QString::number(micros);
}

} // namespace

SentryService::SentryService(const ConsentReader &consent, Dependencies dependencies)
    : m_consent(consent), m_dependencies(std::move(dependencies))
{
}

SentryService::~SentryService() = default;

SentryService &SentryService::instance()
{
    return ProcessInstance<SentryService>::get();
}

bool SentryService::isSteamIdKey(const QString &key)
{
    const QString lower = key.toLower();
    return lower == QLatin1String("steam_id") || lower == QLatin1String("steamid");
}

bool SentryService::consent() const
{
    return m_consent.telemetryConsent();
}

QString SentryService::platform()
{
    ensurePlatformAndVersion();
    return *m_platform;
}

QString SentryService::appVersion()
{
    ensurePlatformAndVersion();
    return *m_appVersion;
}

void SentryService::ensurePlatformAndVersion()
{
    if (!m_platform)
        m_platform = QString::fromLatin1(kPlatform);
    if (!m_appVersion) {
        const auto *package = m_dependencies.package;
        m_appVersion = package ? formatAppVersion(package->version(), package->buildNumber())
                               : QStringLiteral("unknown");
    }
}

// --- start-up ---------------------------------------------------------------------------------

ErrorReportOptions SentryService::sdkOptions(bool consent, const QString &dsn)
{
    ErrorReportOptions options;
    if (consent) {
        options.dsn = dsn;
        options.tracesSampleRate = 0.25;
        options.profilesSampleRate = 0.1;
    }
    if (const auto *package = m_dependencies.package) {
        const QString version = formatAppVersion(package->version(), package->buildNumber());
        options.release = AppConfig::errorReportReleasePrefix() + QLatin1Char('@') + version;
        options.clientVersion = version;
    }
    // The hooks pass events on only when consent was on at start-up as well.
    SentryService *self = this;
    options.beforeSend = [self](ReportEvent event) -> std::optional<ReportEvent> {
        return self->m_consentAtStart ? self->enrichEvent(std::move(event)) : std::nullopt;
    };
    options.beforeSendTransaction = [self](ReportEvent event) -> std::optional<ReportEvent> {
        return self->m_consentAtStart ? self->enrichTransaction(std::move(event)) : std::nullopt;
    };
    return options;
}

void SentryService::startErrorReporting(const std::optional<QString> &dsn)
{
    if (m_started)
        return;
    m_started = true;
    m_consentAtStart = consent();
    if (!m_consentAtStart) {
        qInfo().noquote() << "[Sentry] error reports are off for this run (no telemetry consent at start-up)";
        return;
    }
    m_client = ErrorReportClient::create(sdkOptions(true, dsn.value_or(AppConfig::errorReportDsn())),
                                         m_dependencies.http);
}

void SentryService::submit(ReportEvent event)
{
    if (!m_client)
        return;
    if (!event.timestamp.isValid())
        event.timestamp = Clock::instance().wallNow();
    m_client->captureEvent(std::move(event));
}

// --- reports ----------------------------------------------------------------------------------

void SentryService::recordError(const QString &error, const QString &stackTrace,
                                const std::optional<QString> &reason)
{
    recordError(error, stackTrace, reason, QString());
}

void SentryService::recordError(const QString &error, const QString &stackTrace,
                                const std::optional<QString> &reason, const QString &errorType)
{
    m_recorded.append({error, stackTrace, reason});
    while (m_recorded.size() > kMaxRecordedErrors)
        m_recorded.removeFirst();
    if (!consent())
        return;
    ensurePlatformAndVersion();
    ReportEvent event;
    event.level = QStringLiteral("error");
    event.exception =
        ReportException{errorType.isEmpty() ? QStringLiteral("Error") : errorType, error, stackTrace};
    if (reason)
        event.setContext(QStringLiteral("kestrevan"), {{QStringLiteral("reason"), *reason}});
    submit(std::move(event));
}

void SentryService::captureException(const QString &error, const QString &stackTrace,
                                     const QMap<QString, QString> &tags)
{
    m_recorded.append({error, stackTrace, std::nullopt});
    while (m_recorded.size() > kMaxRecordedErrors)
        m_recorded.removeFirst();
    if (!consent())
        return;
    try {
        ensurePlatformAndVersion();
        ReportEvent event;
        event.level = QStringLiteral("error");
        event.exception = ReportException{QStringLiteral("Error"), error, stackTrace};
        event.tags = tagFields(tags);
        submit(std::move(event));
    } catch (...) {
    }
}

void SentryService::setTag(const QString &key, const QString &value)
{
    if (!isSteamIdKey(key))
        m_scopeTags.insert(key, value);
}

void SentryService::sendMessage(const QString &message, const QString &level, const QMap<QString, QString> &tags,
                                const std::function<void(ReportEvent &)> &fill)
{
    if (!consent())
        return;
    try {
        ensurePlatformAndVersion();
        ReportEvent event;
        event.level = level;
        event.message = message;
        event.tags = tagFields(tags);
        if (fill)
            fill(event);
        submit(std::move(event));
    } catch (...) {
    }
}

void SentryService::captureHandledWarning(const QString &message,
                                          const std::optional<QStringList> &fingerprint,
                                          const QMap<QString, QString> &tags, const QVariantMap &extras)
{
    sendMessage(message, QStringLiteral("warning"), tags, [&](ReportEvent &event) {
        if (fingerprint)
            event.fingerprint = *fingerprint;
        if (!extras.isEmpty())
            event.setContext(QStringLiteral("handled_warning"),
                             withoutSteamIds(OrderedFields::fromVariantMap(extras)));
    });
}

void SentryService::captureMessageWithContext(const QString &message, const QString &level,
                                              const QMap<QString, QString> &tags, const QString &contextName,
                                              const QJsonObject &context)
{
    sendMessage(message, level, tags, [&](ReportEvent &event) {
        event.setContext(contextName, withoutSteamIds(OrderedFields::fromJsonObject(context)));
    });
}

void SentryService::captureMessage(const QString &message, const QString &level, const QStringList &fingerprint,
                                   const QMap<QString, QString> &tags)
{
    sendMessage(message, level, tags, [&](ReportEvent &event) { event.fingerprint = fingerprint; });
}

void SentryService::breadcrumb(const QString &message, const QString &category, const QVariantMap &data,
                               const QString &level)
{
    if (!consent())
        return;
    try {
        if (!m_client)
            return;
        ReportBreadcrumb crumb;
        crumb.timestamp = Clock::instance().wallNow();
        crumb.message = message;
        crumb.category = category;
        for (auto it = data.cbegin(); it != data.cend(); ++it)
            if (!isSteamIdKey(it.key()))
                crumb.data.insert(it.key(), asText(it.value()));
        crumb.level = level;
        m_client->addBreadcrumb(std::move(crumb));
    } catch (...) {
    }
}

void SentryService::log(const QString &message)
{
    if (!consent() || !m_client)
        return;
    ReportBreadcrumb crumb;
    crumb.timestamp = Clock::instance().wallNow();
    crumb.message = message;
    m_client->addBreadcrumb(std::move(crumb));
}

void SentryService::captureCoachFailure(const QString &message, const QJsonObject &incident,
                                        const QStringList &fingerprint, const QString &level,
                                        const QMap<QString, QString> &tags,
                                        const std::optional<QJsonObject> &heartbeat,
                                        const std::optional<QJsonObject> &forensics,
                                        const std::optional<QString> &faulthandlerTail)
{
    if (!consent())
        return;
    try {
        ensurePlatformAndVersion();
        ReportEvent event;
        event.level = level;
        event.message = message;
        event.fingerprint = fingerprint;
        event.tags = tagFields(tags);
        event.setContext(QStringLiteral("coach_incident"),
                         withoutSteamIds(OrderedFields::fromJsonObject(incident)));
        if (heartbeat)
            event.setContext(QStringLiteral("coach_heartbeat"),
                             withoutSteamIds(OrderedFields::fromJsonObject(*heartbeat)));
        if (forensics)
            event.setContext(QStringLiteral("coach_forensics"),
                             withoutSteamIds(OrderedFields::fromJsonObject(*forensics)));
        if (faulthandlerTail && !faulthandlerTail->isEmpty())
            event.attachments.append({QStringLiteral("faulthandler.dump"), QStringLiteral("text/plain"),
                                      faulthandlerTail->toUtf8()});
        submit(std::move(event));
    } catch (...) {
    }
}

void SentryService::capturePerformanceAlert(const PerfAlert &alert)
{
    if (!consent())
        return;
    try {
        ensurePlatformAndVersion();
        const QString kind = perfAlertKindName(alert.kind);
        ReportEvent event;
        event.level = QStringLiteral("warning");
        event.message = QStringLiteral("[perf] ") + alert.message;
        event.fingerprint = QStringList{QStringLiteral("perf"), kind, alert.route};
        event.tags.insert(QStringLiteral("perf_alert"), kind);
        event.tags.insert(QStringLiteral("perf_route"), alert.route);
        event.tags.insert(QStringLiteral("perf_phase"), perfPhaseName(alert.phase));
        // Only text values make tags; other values stay in the context below.
        const QJsonValue coachState = alert.extra.value(QStringLiteral("coach_state"));
        if (coachState.isString())
            event.tags.insert(QStringLiteral("perf_coach_state"), coachState);
        const QJsonValue driver = alert.extra.value(QStringLiteral("driver"));
        if (driver.isString())
            event.tags.insert(QStringLiteral("perf_frame_driver"), driver);
        OrderedFields context{{QStringLiteral("value"), alert.value}, {QStringLiteral("message"), alert.message}};
        for (const auto &[key, value] : alert.extra.entries())
            context.insert(key, value);
        event.setContext(QStringLiteral("perf_alert"), context);
        submit(std::move(event));
    } catch (...) {
        // A failing alert report never reaches the monitor.
    }
}

// --- keys and user ----------------------------------------------------------------------------

void SentryService::setCustomKey(const QString &key, const QJsonValue &value)
{
    if (!isSteamIdKey(key))
        m_customKeys.insert(key, value);
}

void SentryService::setUserId(const QString &uid)
{
    m_userId = uid;
}

void SentryService::setPreloginId(const QString &id)
{
    m_preloginId = id;
}

void SentryService::clearUser()
{
    m_userId.reset();
    m_preloginId.reset();
}

// --- before-send hooks ------------------------------------------------------------------------

OrderedFields SentryService::kestrevanContext(const ReportEvent &event)
{
    OrderedFields context{{QStringLiteral("platform"), *m_platform},
                          {QStringLiteral("app_version"), *m_appVersion},
                          {QStringLiteral("timestamp"), reportTimestamp(Clock::instance().wallNow())},
                          {QStringLiteral("log_id"), newLogId()}};
    if (m_userId && !m_userId->isEmpty())
        context.insert(QStringLiteral("user_id"), *m_userId);
    context.insert(QStringLiteral("perf"), perfContext());
    context.insertAll(m_customKeys);
    // How a reason given to recordError survives.
    context.insertAll(event.context(QStringLiteral("kestrevan")));
    return context;
}

OrderedFields SentryService::displayTags() const
{
    OrderedFields tags;
    if (!m_displayMetrics)
        return tags;
    try {
        const auto display = m_displayMetrics();
        if (!display)
            return tags;
        tags.insert(
            QStringLiteral("display.physicalSize"),
            QStringLiteral("%1x%2").arg(qint64(display->physicalWidth)).arg(qint64(display->physicalHeight)));
        tags.insert(QStringLiteral("display.devicePixelRatio"),
                    QString::number(display->devicePixelRatio, 'f', 2));
        tags.insert(QStringLiteral("display.refreshRate"), QString::number(display->refreshRate, 'f', 0));
    } catch (...) {
        return {};
    }
    return tags;
}

void SentryService::applyUserAndTags(ReportEvent &event) const
{
    event.tags.insertAll(displayTags());
    for (auto it = m_scopeTags.cbegin(); it != m_scopeTags.cend(); ++it)
        event.tags.insert(it.key(), it.value());
    if (m_preloginId && !m_preloginId->isEmpty())
        event.tags.insert(QStringLiteral("prelogin_id"), *m_preloginId);
    if (m_userId && !m_userId->isEmpty())
        event.userId = *m_userId;
}

std::optional<ReportEvent> SentryService::enrichEvent(ReportEvent event)
{
    if (!consent())
        return std::nullopt;
    ensurePlatformAndVersion();
    const QString text = event.exception ? event.exception->value : QString();
    const bool benign = event.exception && isBenignToolkitError(event.exception->type, text);
    const bool assertion = isAssertionText(text);
    // The named contexts the capture operations attached stay; only "kestrevan" is rebuilt.
    event.setContext(QStringLiteral("kestrevan"), kestrevanContext(event));
    applyUserAndTags(event);
    if (benign || assertion)
        event.level = QStringLiteral("warning");
    return event;
}

std::optional<ReportEvent> SentryService::enrichTransaction(ReportEvent transaction)
{
    if (!consent())
        return std::nullopt;
    ensurePlatformAndVersion();
    transaction.setContext(QStringLiteral("kestrevan"), kestrevanContext(transaction));
    applyUserAndTags(transaction);
    return transaction;
}

void SentryService::setDisplayMetricsProvider(std::function<std::optional<DisplayMetrics>()> provider)
{
    m_displayMetrics = std::move(provider);
}

void SentryService::setPerfContextProvider(std::function<QJsonObject()> provider)
{
    m_perfContext = std::move(provider);
}

QJsonObject SentryService::perfContext()
{
    try {
        if (m_perfContext)
            return m_perfContext();
    } catch (...) {
    }
    return QJsonObject{{QStringLiteral("error"), QStringLiteral("unavailable")}};
}

} // namespace kestrevan
