#include "core/services/sentry_service.h"

namespace kestrevan {

namespace {

// Reports must never carry a player's Steam id as a key.
bool isSteamIdKey(const QString &key)
{
    const QString lower = key.toLower();
    return lower == QLatin1String("steam_id") || lower == QLatin1String("steamid");
}

} // namespace

SentryService &SentryService::instance()
{
    static SentryService *service = new SentryService; // lives until the process exits
    return *service;
}

void SentryService::recordError(const QString &error, const QString &stackTrace,
                                const std::optional<QString> &reason)
{
    m_errors.append({error, stackTrace, reason});
}

void SentryService::setCustomKey(const QString &key, const QJsonValue &value)
{
    if (isSteamIdKey(key))
        return;
    m_customKeys.insert(key, value);
}

void SentryService::clearForTesting()
{
    m_errors.clear();
    m_customKeys = QJsonObject();
}

} // namespace kestrevan
