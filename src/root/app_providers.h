#pragma once

#include "core/di/provider_tree.h"
#include "presentation/providers/coach_callouts_provider.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/lessons_provider.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/providers/settings_provider.h"
#include "presentation/providers/tour_provider.h"

#include <QObject>

#include <functional>
#include <memory>

namespace kestrevan {

class AuthSource;
class GsiService;
class StorageService;

// What the provider list is built from: the process-wide services the tree only exposes, the
// sign-in provider, the coach's controls and the services the providers work with.
struct AppProviderInputs {
    // Existing services under their class names; any may be absent (null).
    QObject *coachUpdater = nullptr;  // "kestrevan::CoachUpdaterService"
    QObject *updateService = nullptr; // "kestrevan::UpdateService"
    QObject *binaryUpdate = nullptr;  // "kestrevan::BinaryUpdateService"
    QObject *coachPatch = nullptr;    // "kestrevan::CoachPatchService"
    // The sign-in provider whose session start-up restored: exposed, never disposed. Without it
    // the tree creates one with `createAuth`.
    AuthSource *restoredAuth = nullptr;
    std::function<std::unique_ptr<AuthSource>()> createAuth{};
    // How the coached-session controller reaches the coach.
    GoalSettingProvider::CoachControl coach{};
    // The set-up screen's game-state service, the store (set-up record, unlocked verdicts, tour
    // flags) and the tour's analytics events. Absent ones are not used.
    GsiService *gsi = nullptr;
    StorageService *storage = nullptr;
    TourProvider::EventLogger logTourEvent{};
    // The profile's public-account checks; none: the profile checks nothing.
    ProfileProvider::RepositoryFactory publicChecks{};
    // The lane lessons' data source per session token (none: nothing is fetched) and the lifecycle
    // their polls follow (none: always in the foreground).
    LessonsDataSourceFactory lessons{};
    AppLifecycle *lifecycle = nullptr;
    // The post-game analyses' data stack per API token; none: no analysis is fetched.
    PGADetailRepositoryFactory pgaDetails{};
    // The callouts editor's client, made once; none: the editor loads nothing.
    std::function<std::unique_ptr<CoachCalloutsRemoteDatasource>()> calloutRules{};
    // The match history, one repository per session token; none: the history loads nothing.
    GameAnalysisProvider::Dependencies gameHistory{};
    // The performance provider's statistics client, cache, network check, reports, analytics and
    // consent; without a client nothing is loaded.
    PerformanceProvider::Dependencies performance{};
    // The diagnostics report's repository per session token; none: no report can be sent.
    SettingsProvider::Dependencies settings{};
};

// The class names under which the existing services are listed.
namespace provider_keys {
inline const QByteArray kCoachUpdaterService = QByteArrayLiteral("kestrevan::CoachUpdaterService");
inline const QByteArray kUpdateService = QByteArrayLiteral("kestrevan::UpdateService");
inline const QByteArray kBinaryUpdateService = QByteArrayLiteral("kestrevan::BinaryUpdateService");
inline const QByteArray kCoachPatchService = QByteArrayLiteral("kestrevan::CoachPatchService");
} // namespace provider_keys

// The application's providers, in their stacking order (fifteen entries). The list is new on
// every call; start-up builds one ProviderTree from it.
QList<ProviderTree::Entry> getAppProviders(AppProviderInputs inputs);

} // namespace kestrevan
