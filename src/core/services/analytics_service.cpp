/*
 * Builds analytics events, keeps a short history of them and posts them as JSON to a capture
 * endpoint. init settles the user's id and, given a token and an accepted endpoint, turns sending
 * on. logEvent waits until the machine facts are gathered, then merges them with the caller's
 * parameters and the session measurements, redacts the result, records it and uploads it. The
 * answer comes back later and updates the history entry through its sequence number. Consent is
 * asked again at each sending step, and failures in storage or measurement are swallowed here so
 * that they do not reach the callers.
 */
#include "core/services/analytics_service.h"

#include "core/config/app_config.h"
#include "core/di/process_instance.h"
#include "core/services/analytics/system_facts.h"
#include "core/services/consent_reader.h"
#include "core/services/error_reports/diagnostic_http.h"
#include "core/services/error_reports/endpoint_policy.h"
#include "core/services/error_reports/report_event.h"
#include "core/services/storage_service.h"
#include "core/services/storage_settings.h"
#include "core/utils/clock.h"
#include "core/utils/ordered_json.h"
#include "core/utils/process_runner.h"
#include "core/utils/secret_redactor.h"
#include "core/utils/version_helpers.h"
#include "platform/package_info.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

namespace kestrevan {

namespace {

constexpr double kBytesPerMiB = 1048576.0;

// A real with at most two decimals, as the events carry them.
double round2(double value)
{
    // Rounds by way of text, so 59.946 becomes "59.95" and then 59.95.
    return QString::number(value, 'f', 2).toDouble();
}

QString isoUtc(const QDateTime &time)
{
    return reportTimestamp(time);
}

std::optional<QString> textParameter(const QVariantMap &parameters, const QString &name)
{
    // A value of another type counts as absent and is not converted, so a numeric screen name is
    // ignored.
    const auto it = parameters.constFind(name);
    if (it == parameters.cend() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

} // namespace

AnalyticsService::AnalyticsService(const ConsentReader &consent, StorageService &storage,
                                   Dependencies dependencies, QObject *parent)
    : QObject(parent), m_consent(consent), m_storage(storage), m_dependencies(std::move(dependencies))
{
    // Later methods use the system facts without a null check, so a default must be in place from
    // construction.
    if (!m_dependencies.system)
        m_dependencies.system = std::make_shared<LinuxSystemFacts>(std::make_shared<QProcessRunner>());
}

AnalyticsService::~AnalyticsService() = default;

AnalyticsService &AnalyticsService::instance()
{
    return ProcessInstance<AnalyticsService>::get();
}

bool AnalyticsService::shouldSend() const
{
    // Consent is read at each call and not cached, so a change applies from the next check on.
    // Callers rely on a true result before they dereference m_token.
    return m_enabled && m_token && !m_token->isEmpty() && m_consent.telemetryConsent();
}

// --- identity ---------------------------------------------------------------------------------

QString AnalyticsService::generateDistinctId()
{
    // Joins milliseconds since the epoch to a random number from 0 to 2147483646: a time of 1000
    // and a draw of 42 give "1000_42".
    return QString::number(Clock::instance().wallNow().toMSecsSinceEpoch()) + QLatin1Char('_') +
           QString::number(QRandomGenerator::global()->bounded(2147483647));
}

// Best effort: the throw below lands in this method's own catch, so a closed store and a failing
// write end the same way. The id then still holds in memory for this run.
void AnalyticsService::persistDistinctId()
{
    try {
        // A store that is not open would take the write silently and keep nothing.
        if (!m_storage.isInitialized() || !m_distinctId)
            throw std::runtime_error("store not open");
        m_storage.setAnalyticsDistinctId(*m_distinctId);
        qDebug().noquote() << QStringLiteral("[PostHog] distinct_id persisted locally key=") +
                                  QLatin1String(storage::kAnalyticsDistinctId.key) +
                                  QStringLiteral(" value=") + *m_distinctId;
    } catch (...) {
        qDebug().noquote() << "[PostHog] Failed to persist distinct_id locally";
    }
}

void AnalyticsService::init(const QString &projectToken)
{
    // A read that throws counts as no stored id, and a new one is made. This comes before the
    // token check, so the service has an id even when sending stays off.
    std::optional<QString> stored;
    try {
        stored = m_storage.analyticsDistinctId();
    } catch (...) {
    }
    if (stored && !stored->isEmpty()) {
        m_distinctId = *stored;
    } else {
        m_distinctId = generateDistinctId();
        persistDistinctId();
    }

    if (projectToken.isEmpty())
        return; // disabled for the whole run

    const QUrl base(AppConfig::posthogHost());
    if (!isAllowedDiagnosticEndpoint(base)) {
        qWarning().noquote() << "[PostHog] analytics stay off: the endpoint must be https (host"
                             << base.host() + ")";
        return;
    }
    // Set only after the endpoint is accepted, because shouldSend takes a non-empty token as one
    // of its conditions.
    m_token = projectToken;
    m_captureUrl = base;
    // Trailing slashes go first so that the join has exactly one: "/a//" gives "/a/capture/", and
    // "/" gives "/capture/".
    QString path = base.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    m_captureUrl.setPath(path + QStringLiteral("/capture/"));
    m_http = m_dependencies.http ? m_dependencies.http : std::make_shared<NetworkDiagnosticHttp>();

    // Calling init again keeps the first start time; reset is what moves it.
    if (!m_sessionStart)
        m_sessionStart = Clock::instance().wallNow();
    m_frameTimingsAttached = true;
    m_enabled = true;
}

void AnalyticsService::identify(const QString &steamId)
{
    // When nothing may be sent, the id is still replaced and stored, so later events carry it, but
    // no $identify event goes out.
    if (!shouldSend() || !m_http) {
        m_distinctId = steamId;
        persistDistinctId();
        return;
    }
    if (m_distinctId == steamId)
        return;
    // The old id must be read before it is overwritten: the event sends it as $anon_distinct_id,
    // which ties earlier events to the new id.
    const QString previous = m_distinctId.value_or(QString());
    m_distinctId = steamId;
    persistDistinctId();
    qDebug().noquote() << "[PostHog] identify: " + previous + " → " + steamId;

    const QByteArray body =
        OrderedJsonObject()
            .insert(QStringLiteral("api_key"), *m_token)
            .insert(QStringLiteral("event"), QStringLiteral("$identify"))
            .insert(QStringLiteral("distinct_id"), steamId)
            .insert(QStringLiteral("properties"),
                    OrderedJsonObject()
                        .insert(QStringLiteral("$anon_distinct_id"), previous)
                        .insert(QStringLiteral("$set"),
                                OrderedJsonObject().insert(QStringLiteral("steam_id"), steamId)))
            .toJson();
    post(body, [](std::optional<int>, std::chrono::milliseconds) {}); // the answer does not matter
}

// Starts a new identity and session: a fresh id, no rank or score, a new start time and empty
// measurements. The machine facts, event history, last screen name and token stay as they are.
void AnalyticsService::reset()
{
    m_distinctId = generateDistinctId();
    qDebug().noquote() << "[PostHog] Generated distinct_id on reset: " + *m_distinctId;
    persistDistinctId();
    m_rankInfo.reset();
    m_rankName.reset();
    m_averageScore.reset();
    m_sessionStart = Clock::instance().wallNow();
    m_metrics.reset();
}

// --- the common context -----------------------------------------------------------------------

void AnalyticsService::setDisplayCountProvider(std::function<std::optional<int>()> provider)
{
    m_displayCountProvider = std::move(provider);
}

// Runs `then` once the machine facts are known. When they are ready it runs before this call
// returns; while they are being gathered it joins a queue; the first call starts the gathering.
// Callers must therefore not assume either immediate or delayed execution.
void AnalyticsService::ensureCommonContextReady(std::function<void()> then)
{
    if (m_contextState == ContextState::Ready) {
        if (then)
            then();
        return;
    }
    if (then)
        m_contextWaiters.append(std::move(then));
    if (m_contextState == ContextState::Gathering)
        return;
    // Set before the work starts, so a call made meanwhile, even from the display count provider,
    // only queues and does not start a second lookup.
    m_contextState = ContextState::Gathering;

    if (!m_platform)
        m_platform = QString::fromLatin1(kPlatform);
    if (!m_cpuCores)
        m_cpuCores = m_dependencies.system->cpuCores();
    if (!m_displayCount) {
        std::optional<int> count;
        try {
            if (m_displayCountProvider)
                count = m_displayCountProvider();
        } catch (...) {
        }
        // A missing provider, one that throws and one that returns nothing all count as one
        // display.
        m_displayCount = count.value_or(1);
    }
    if (!m_totalRamMb) {
        // For example, 17179869184 bytes give 16384. Without a usable reading the field stays
        // empty and buildProperties leaves it out.
        if (const auto bytes = m_dependencies.system->totalRamBytes(); bytes && *bytes > 0)
            m_totalRamMb = qRound64(double(*bytes) / kBytesPerMiB);
    }
    if (!m_appVersion) {
        const platform::PackageInfo *package = m_dependencies.package;
        m_appVersion = package ? formatAppVersion(package->version(), package->buildNumber())
                               : QStringLiteral("unknown");
    }
    m_dependencies.system->gpuModel(this, [this](const QString &model) {
        m_gpuModel = model.isEmpty() ? QStringLiteral("unknown") : model;
        // The state changes and the queue is emptied before any waiter runs. A waiter that calls
        // back in then runs its work at once and cannot alter the list being looped over. Waiters
        // run in the order they were queued.
        m_contextState = ContextState::Ready;
        const auto waiters = std::exchange(m_contextWaiters, {});
        for (const auto &waiter : waiters)
            waiter();
    });
}

void AnalyticsService::setProfileAnalyticsContext(std::optional<int> rankInfo,
                                                  std::optional<QString> rankName,
                                                  std::optional<double> averageScore,
                                                  std::function<void()> done)
{
    // Stored before the wait, so events already queued are built with the new values. An absent
    // argument clears the earlier value.
    m_rankInfo = rankInfo;
    m_rankName = std::move(rankName);
    m_averageScore = averageScore;
    ensureCommonContextReady(std::move(done));
}

void AnalyticsService::syncUserAnalyticsContext(std::function<void()> done)
{
    ensureCommonContextReady(std::move(done));
}

// --- measurements -----------------------------------------------------------------------------

void AnalyticsService::onFrameTimings(const QList<FrameTiming> &frames)
{
    // Timings that arrive before init has turned sending on are dropped.
    if (m_frameTimingsAttached)
        m_metrics.addFrames(frames);
}

void AnalyticsService::sampleMemory()
{
    // A reading that is missing or throws adds no sample and does not stop the event being logged.
    try {
        if (const auto bytes = m_dependencies.system->residentMemoryBytes())
            m_metrics.addMemorySample(double(*bytes) / kBytesPerMiB);
    } catch (...) {
    }
}

// --- events -----------------------------------------------------------------------------------

void AnalyticsService::logScreenView(const QString &screenName)
{
    // Remembered even when the event itself is not sent, since later events without a screen of
    // their own use it.
    m_screenName = screenName;
    logEvent(screenName + QStringLiteral("_view"), {{QStringLiteral("screen_name"), screenName},
                                                    {QStringLiteral("$screen_name"), screenName},
                                                    {QStringLiteral("$current_url"), screenName}});
}

void AnalyticsService::logEvent(const QString &name, const QVariantMap &parameters)
{
    if (!shouldSend())
        return;
    // Name and parameters are captured by value because this may run after logEvent has returned.
    // The timestamp and measurements are taken when it runs, not when logEvent was called.
    ensureCommonContextReady([this, name, parameters] {
        // Sampled before the properties are built, so this reading counts in the event's own
        // average and maximum.
        sampleMemory();
        // Redacted once here, so the upload and the history shown in the diagnostics agree.
        const QStringList secrets = SecretRedactor::knownSecrets();
        const TextRedaction redact = [&secrets](const QString &text) {
            return SecretRedactor::redact(text, secrets);
        };
        EventEntry entry;
        entry.name = redact(name);
        entry.properties = redactFields(buildProperties(parameters), redact);
        entry.sequence = m_nextSequence++;
        // Newest first, so trimming from the end drops the oldest entry.
        m_history.prepend(entry);
        while (m_history.size() > kMaxEventHistory)
            m_history.removeLast();
        emit eventHistoryChanged();
        // Sends the local copy, which does not depend on what happens to the history list.
        send(entry);
    });
}

// Starts from the caller's parameters and adds the common fields after them. A fact that is
// unknown is left out, apart from system_gpu, which is added in every case.
OrderedFields AnalyticsService::buildProperties(const QVariantMap &parameters)
{
    // The order is "screen_name", "$screen_name", then the last logged screen. An empty string
    // counts as found, so it stops the search and no screen fields are added below.
    std::optional<QString> screen = textParameter(parameters, QStringLiteral("screen_name"));
    if (!screen)
        screen = textParameter(parameters, QStringLiteral("$screen_name"));
    if (!screen)
        screen = m_screenName;

    OrderedFields props = OrderedFields::fromVariantMap(parameters);
    props.insert(QStringLiteral("timestamp"), isoUtc(Clock::instance().wallNow()));
    if (m_platform && !m_platform->isEmpty())
        props.insert(QStringLiteral("platform"), *m_platform);
    if (m_appVersion && !m_appVersion->isEmpty())
        props.insert(QStringLiteral("app_version"), *m_appVersion);
    if (m_rankInfo)
        props.insert(QStringLiteral("rank_info"), *m_rankInfo);
    if (m_rankName && !m_rankName->isEmpty())
        props.insert(QStringLiteral("rank_name"), *m_rankName);
    if (m_averageScore)
        props.insert(QStringLiteral("average_kestrevan_score"), *m_averageScore);
    if (m_cpuCores)
        props.insert(QStringLiteral("system_cpu_cores"), *m_cpuCores);
    if (m_totalRamMb)
        props.insert(QStringLiteral("system_ram_total_mb"), *m_totalRamMb);
    props.insert(QStringLiteral("system_gpu"), m_gpuModel);
    if (m_displayCount)
        props.insert(QStringLiteral("system_display_count"), *m_displayCount);
    // Left out only when the process cannot report its memory.
    if (const auto bytes = m_dependencies.system->residentMemoryBytes())
        props.insert(QStringLiteral("system_memory_current_mb"), round2(double(*bytes) / kBytesPerMiB));
    if (const auto speed = m_metrics.uploadSpeedAverage())
        props.insert(QStringLiteral("network_speed_avg_mbps_est"), round2(*speed));
    if (const auto fps = m_metrics.frameRateAverage())
        props.insert(QStringLiteral("fps_with_app_running_avg"), round2(*fps));
    if (const auto fps = m_metrics.frameRateMax())
        props.insert(QStringLiteral("fps_with_app_running_max"), round2(*fps));
    props.insert(QStringLiteral("fps_without_app_running_avg"), QStringLiteral("unavailable_in_app"));
    if (m_sessionStart)
        props.insert(QStringLiteral("session_start_at"), isoUtc(*m_sessionStart));
    if (const auto average = m_metrics.memoryAverage())
        props.insert(QStringLiteral("session_memory_avg_mb"), round2(*average));
    if (const auto max = m_metrics.memoryMax())
        props.insert(QStringLiteral("session_memory_max_mb"), round2(*max));
    if (!m_metrics.listedMemorySamples().isEmpty()) {
        QJsonArray samples;
        for (double sample : m_metrics.listedMemorySamples())
            samples.append(round2(sample));
        // The list travels as one compact JSON string, not as an array: samples of 100.004 and
        // 101.5 become "[100,101.5]".
        props.insert(QStringLiteral("session_memory_usage_over_time_mb"),
                     QString::fromUtf8(QJsonDocument(samples).toJson(QJsonDocument::Compact)));
    }
    // Build plus raster time as a percentage of one 60 Hz frame budget, so slow frames can push it
    // above 100.
    if (const auto cost = m_metrics.frameCostAverage())
        props.insert(QStringLiteral("session_cpu_used_avg_est_pct"), round2(*cost));
    if (const auto cost = m_metrics.frameCostMax())
        props.insert(QStringLiteral("session_cpu_used_max_est_pct"), round2(*cost));
    if (screen && !screen->isEmpty()) {
        props.insert(QStringLiteral("screen_name"), *screen);
        props.insert(QStringLiteral("$screen_name"), *screen);
        props.insert(QStringLiteral("$current_url"), *screen);
    }
    return props;
}

// Shared by identify and send; both check m_http and shouldSend before they get here.
void AnalyticsService::post(const QByteArray &body,
                            std::function<void(std::optional<int>, std::chrono::milliseconds)> done)
{
    DiagnosticRequest request;
    request.url = m_captureUrl;
    request.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
    request.body = body;
    request.timeout = kRequestTimeout;
    m_http->post(request, this, [done = std::move(done)](const DiagnosticResponse &response) {
        done(response.status, response.elapsed);
    });
}

void AnalyticsService::send(const EventEntry &entry)
{
    // Checked again because the wait for the machine facts may lie between logEvent and this
    // point, and consent can change in that time.
    if (!shouldSend() || !m_http || !m_distinctId)
        return; // stays pending
    OrderedJsonObject properties = entry.properties.toOrderedJson();
    // Added after redaction and only to the upload, so the id goes out unchanged and the history
    // entry does not gain it.
    properties.insert(QStringLiteral("distinct_id"), *m_distinctId);
    const QByteArray body = OrderedJsonObject()
                                .insert(QStringLiteral("api_key"), *m_token)
                                .insert(QStringLiteral("event"), entry.name)
                                .insert(QStringLiteral("distinct_id"), *m_distinctId)
                                .insert(QStringLiteral("properties"), properties)
                                .toJson();
    // The answer carries the number and not a reference, since newer events may have moved or
    // trimmed the entry by then.
    const quint64 sequence = entry.sequence;
    const qint64 bytes = body.size();
    post(body, [this, sequence, bytes](std::optional<int> status, std::chrono::milliseconds elapsed) {
        // Like the capture client's own rule: a 2xx answer is a response, anything else an error.
        const bool answered = status && *status >= 200 && *status <= 299;
        if (answered)
            m_metrics.addUpload(bytes, elapsed);
        // The rule here is narrower than the one above: a 204 answer counts towards upload speed
        // but marks the event failed, while 200 and 201 mark it sent.
        setStatus(sequence,
                  answered && (*status == 200 || *status == 201) ? EventStatus::Sent : EventStatus::Failed);
    });
}

void AnalyticsService::setStatus(quint64 sequence, EventStatus status)
{
    // An entry already trimmed from the history matches nothing; the signal is still emitted.
    for (EventEntry &entry : m_history) {
        if (entry.sequence == sequence) {
            entry.status = status;
            break;
        }
    }
    emit eventHistoryChanged();
}

} // namespace kestrevan
