#include "data/datasources/local/goal_settings_local_datasource.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_logger.h"
#include "core/errors/error_sink.h"
#include "core/errors/error_text.h"
#include "core/errors/stack_trace.h"
#include "core/services/storage_service.h"
#include "core/utils/json_errors.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kestrevan {

namespace {

const QString kPrefix = QStringLiteral("goal_setting");

// An error report with the context keys of a meta cache entry.
void reportStorageError(ErrorSink *sink, const std::exception_ptr &error, const QString &method,
                        const QString &role, std::optional<int> playerRank, const QString &key,
                        const QString &stack)
{
    try {
        if (!sink)
            return;
        sink->setCustomKey(QStringLiteral("role"), role);
        sink->setCustomKey(QStringLiteral("player_rank"),
                           playerRank ? QJsonValue(*playerRank) : QJsonValue(QJsonValue::Null));
        sink->setCustomKey(QStringLiteral("cache_key"), key);
        sink->recordError(errorText(error), stack, QStringLiteral("Local Storage Error - ") + method);
    } catch (...) {
    }
}

// The entry as a JSON object; none when missing or empty. Throws when it does not parse.
std::optional<QJsonObject> readObject(const StorageService &storage, const QString &key)
{
    const std::optional<QString> text = storage.getCachedString(key);
    if (!text || text->isEmpty())
        return std::nullopt;
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw JsonFormatError(QStringLiteral("cached entry does not parse: ") + parseError.errorString());
    if (!doc.isObject())
        throw JsonFormatError(QStringLiteral("cached entry is not an object"));
    return doc.object();
}

} // namespace

QString GoalSettingsLocalDataSourceImpl::rankBucket(std::optional<int> playerRank)
{
    if (!playerRank)
        return QStringLiteral("all");
    return QStringLiteral("rank-") + QString::number(*playerRank >= 10 ? *playerRank : 30);
}

QString GoalSettingsLocalDataSourceImpl::metaCacheKey(bool noCoach, std::optional<int> playerRank,
                                                      const QString &selectedRole)
{
    return kPrefix + QStringLiteral("role=") + selectedRole + QStringLiteral("&rank=") + rankBucket(playerRank) +
           QStringLiteral("&noCoach=") + (noCoach ? QStringLiteral("true") : QStringLiteral("false"));
}

QString GoalSettingsLocalDataSourceImpl::areasCacheKey(const QString &role)
{
    return kPrefix + QStringLiteral("_areas_role=") + role;
}

std::optional<MetaDataModel> GoalSettingsLocalDataSourceImpl::getCachedMetaData(bool noCoach,
                                                                                std::optional<int> playerRank,
                                                                                const QString &selectedRole) const
{
    const QString key = metaCacheKey(noCoach, playerRank, selectedRole);
    try {
        if (const auto json = readObject(m_storage, key))
            return MetaDataModel::fromJson(*json);
        return std::nullopt;
    } catch (...) {
        const QString stack = currentStackTrace();
        reportStorageError(m_errors, std::current_exception(),
                           QStringLiteral("GoalSettingsLocalDataSource.getCachedMetaData"), selectedRole,
                           playerRank, key, stack);
        ErrorLogger::logCacheError(std::current_exception(), key, stack);
        return std::nullopt;
    }
}

void GoalSettingsLocalDataSourceImpl::cacheMetaData(const MetaDataModel &model, bool noCoach,
                                                    std::optional<int> playerRank, const QString &selectedRole)
{
    const QString key = metaCacheKey(noCoach, playerRank, selectedRole);
    try {
        m_storage.cacheString(key, QString::fromUtf8(model.toJson().toJson()));
    } catch (...) {
        const QString stack = currentStackTrace();
        reportStorageError(m_errors, std::current_exception(),
                           QStringLiteral("GoalSettingsLocalDataSource.cacheMetaData"), selectedRole,
                           playerRank, key, stack);
        ErrorLogger::logCacheError(std::current_exception(), key, stack);
        throw CacheException(QStringLiteral("Failed to cache goal settings meta data"),
                             QStringLiteral("CACHE_WRITE_ERROR"));
    }
}

std::optional<RoleGoals> GoalSettingsLocalDataSourceImpl::getCachedAreasToFocusForRole(const QString &role) const
{
    const QString key = areasCacheKey(role);
    try {
        if (const auto json = readObject(m_storage, key))
            return RoleGoals::fromJson(*json);
        return std::nullopt;
    } catch (...) {
        ErrorLogger::logCacheError(std::current_exception(), key, currentStackTrace());
        return std::nullopt;
    }
}

void GoalSettingsLocalDataSourceImpl::cacheAreasToFocusForRole(const RoleGoals &goals, const QString &role)
{
    const QString key = areasCacheKey(role);
    try {
        m_storage.cacheString(key, QString::fromUtf8(goals.toJson().toJson()));
    } catch (...) {
        ErrorLogger::logCacheError(std::current_exception(), key, currentStackTrace());
        throw CacheException(QStringLiteral("Failed to cache areas to focus"), QStringLiteral("CACHE_WRITE_ERROR"));
    }
}

} // namespace kestrevan
