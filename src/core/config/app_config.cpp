#include "core/config/app_config.h"

#include "app_config_values.h"
#include "core/config/env_file.h"
#include "core/network/backend_endpoints.h"
#include "core/network/loopback_host.h"
#include "core/services/coach/launch/coach_ports.h"

#include <QDebug>
#include <QFile>
#include <QUrl>

#include <mutex>
#include <set>

namespace kestrevan {

namespace {

struct State {
    std::mutex mutex;
    std::optional<QHash<QString, QString>> definesOverride;
    std::optional<QHash<QString, QString>> env; // nullopt: the asset was not loaded
    std::set<QByteArray> notedServiceUrls;      // each variable is logged once
};

State &state()
{
    static State *s = new State;
    return *s;
}

} // namespace

QString AppConfig::buildDefine(const QString &key)
{
    {
        std::lock_guard lock(state().mutex);
        if (state().definesOverride)
            return state().definesOverride->value(key);
    }
    for (const auto &define : config::kBuildDefines) {
        if (key == QLatin1String(define.name))
            return QString::fromUtf8(define.value);
    }
    return {};
}

std::optional<QString> AppConfig::envValue(const QString &key)
{
    std::lock_guard lock(state().mutex);
    if (!state().env)
        return std::nullopt;
    const auto it = state().env->constFind(key);
    return it == state().env->cend() ? std::nullopt : std::optional<QString>(*it);
}

QString AppConfig::resolveEnv(const QString &key)
{
    const QString defined = buildDefine(key);
    if (!defined.isEmpty())
        return defined;
    const auto fromAsset = envValue(key);
    return fromAsset && !fromAsset->isEmpty() ? *fromAsset : QString();
}

QString AppConfig::posthogHost()
{
    if (auto local = localServiceUrl("KESTREVAN_ANALYTICS_URL"))
        return *local;
    // A blank value falls back like a missing one: an empty endpoint cannot be posted to.
    const QString found = resolveEnv(QStringLiteral("POSTHOG_HOST")).trimmed();
    return found.isEmpty() ? QStringLiteral("https://") + QString::fromUtf8(config::kDefaultAnalyticsHost)
                           : found;
}

QString AppConfig::posthogApiKey()
{
    const QString value = resolveEnv(QStringLiteral("POSTHOG_TOKEN")).trimmed();
    return value.isEmpty() ? QString::fromUtf8(config::kDefaultAnalyticsToken) : value;
}

QString AppConfig::steamJoinUrl()
{
    const auto value = envValue(QStringLiteral("STEAM_JOIN_URL"));
    if (value && !value->isEmpty())
        return *value;
    return QStringLiteral("https://store.steampowered.com/join");
}

QString AppConfig::lessonsBaseUrl()
{
    const auto value = envValue(QStringLiteral("LESSONS_BASE_URL"));
    if (value && !value->isEmpty())
        return *value;
    return BackendEndpoints::configured().statsFunction();
}

QString AppConfig::calloutCatalogBaseUrl()
{
    // The coach listens on 127.0.0.1 only; "localhost" may resolve to ::1 or elsewhere.
    return QStringLiteral("http://127.0.0.1:") + QString::number(CoachPorts::coachHttp());
}

QString AppConfig::errorReportDsn()
{
    if (auto local = localServiceUrl("KESTREVAN_ERROR_REPORT_DSN"))
        return *local;
    return QStringLiteral("https://") + QString::fromUtf8(config::kDefaultErrorReportKey) + QLatin1Char('@') +
           QString::fromUtf8(config::kDefaultErrorReportHost) + QLatin1Char('/') +
           QString::fromUtf8(config::kDefaultErrorReportProject);
}

QString AppConfig::errorReportReleasePrefix()
{
    return QString::fromUtf8(config::kDefaultReleasePrefix);
}

QString AppConfig::staticContentBaseUrl()
{
    if (auto local = localServiceUrl("KESTREVAN_STATIC_CONTENT_URL"))
        return *local;
    return QStringLiteral("https://") + QString::fromUtf8(config::kDefaultStaticContentHost);
}

QString AppConfig::manifestKey()
{
    return QString::fromUtf8(config::kDefaultManifestKey);
}

namespace {

QString legalPage(const std::optional<QString> &configured, const char *page)
{
    const QString value = configured.value_or(QString()).trimmed();
    if (!value.isEmpty())
        return value;
    QString site = QString::fromUtf8(config::kDefaultLegalSite);
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site + QLatin1String(page);
}

} // namespace

QString AppConfig::termsOfUseUrl()
{
    return legalPage(envValue(QStringLiteral("TERMS_OF_USE_URL")), "/terms");
}

QString AppConfig::privacyPolicyUrl()
{
    return legalPage(envValue(QStringLiteral("PRIVACY_POLICY_URL")), "/privacy");
}

QString AppConfig::dataDeletionUrl()
{
    return legalPage(envValue(QStringLiteral("DATA_DELETION_URL")), "/data-deletion");
}

std::optional<QString> AppConfig::localServiceUrl(const char *name)
{
    QString value = qEnvironmentVariable(name).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    while (value.endsWith(QLatin1Char('/')))
        value.chop(1);
    const QUrl url(value, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Paths are appended to a base URL: a query or fragment would end up in the middle of them.
    const bool local = url.isValid() &&
                       (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
                       hostScope(url.host()) == HostScope::Loopback && !url.hasQuery() && !url.hasFragment();
    bool first = false;
    {
        std::lock_guard lock(state().mutex);
        first = state().notedServiceUrls.insert(QByteArray(name)).second;
    }
    // The name only: a DSN carries its key.
    if (first && local)
        qInfo().noquote() << "[Config]" << name << "points a service at this machine for this run";
    else if (first)
        qWarning().noquote() << "[Config]" << name
                             << "ignored: only http or https to a loopback host is taken";
    return local ? std::optional<QString>(value) : std::nullopt;
}

std::optional<QString> AppConfig::loadEnvAsset(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
    auto values = parseEnvText(QString::fromUtf8(file.readAll()));
    std::lock_guard lock(state().mutex);
    state().env = std::move(values);
    return std::nullopt;
}

bool AppConfig::isEnvLoaded()
{
    std::lock_guard lock(state().mutex);
    return state().env.has_value();
}

void AppConfig::setBuildDefinesForTesting(const std::optional<QHash<QString, QString>> &defines)
{
    std::lock_guard lock(state().mutex);
    state().definesOverride = defines;
}

void AppConfig::setEnvForTesting(const std::optional<QHash<QString, QString>> &env)
{
    std::lock_guard lock(state().mutex);
    state().env = env;
}

void AppConfig::resetForTesting()
{
    std::lock_guard lock(state().mutex);
    state().definesOverride.reset();
    state().env.reset();
}

} // namespace kestrevan
