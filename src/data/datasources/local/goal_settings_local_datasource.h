#pragma once

#include "data/models/areas_to_focus_response.h"
#include "data/models/meta_data_model.h"

#include <QString>

#include <optional>

namespace kestrevan {

class ErrorSink;
class StorageService;

// The goals cache: meta models by role and rank, areas to focus by role, as JSON texts in the
// store's feature cache. Entries have no expiry; a corrupt entry reads as a miss.
class GoalSettingsLocalDataSource {
public:
    virtual ~GoalSettingsLocalDataSource() = default;

    virtual std::optional<MetaDataModel> getCachedMetaData(bool noCoach, std::optional<int> playerRank,
                                                           const QString &selectedRole) const = 0;
    // Throws CacheException when the write fails.
    virtual void cacheMetaData(const MetaDataModel &model, bool noCoach, std::optional<int> playerRank,
                               const QString &selectedRole) = 0;
    virtual std::optional<RoleGoals> getCachedAreasToFocusForRole(const QString &role) const = 0;
    // Throws CacheException when the write fails.
    virtual void cacheAreasToFocusForRole(const RoleGoals &goals, const QString &role) = 0;
};

class GoalSettingsLocalDataSourceImpl final : public GoalSettingsLocalDataSource {
public:
    // `storage` must outlive the datasource; meta cache failures are reported to `errors` (null: nowhere).
    GoalSettingsLocalDataSourceImpl(StorageService &storage, ErrorSink *errors)
        : m_storage(storage), m_errors(errors)
    {
    }

    // "all" without a rank, "rank-30" below 10, else "rank-<rank>".
    static QString rankBucket(std::optional<int> playerRank);
    // "goal_settingrole=<role>&rank=<bucket>&noCoach=<flag>".
    static QString metaCacheKey(bool noCoach, std::optional<int> playerRank, const QString &selectedRole);
    // "goal_setting_areas_role=<role>".
    static QString areasCacheKey(const QString &role);

    std::optional<MetaDataModel> getCachedMetaData(bool noCoach, std::optional<int> playerRank,
                                                   const QString &selectedRole) const override;
    void cacheMetaData(const MetaDataModel &model, bool noCoach, std::optional<int> playerRank,
                       const QString &selectedRole) override;
    std::optional<RoleGoals> getCachedAreasToFocusForRole(const QString &role) const override;
    void cacheAreasToFocusForRole(const RoleGoals &goals, const QString &role) override;

private:
    StorageService &m_storage;
    ErrorSink *m_errors;
};

} // namespace kestrevan
