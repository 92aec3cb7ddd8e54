#pragma once

#include "core/services/coach/control/dota_binding.h"
#include "core/services/coach/webhook/webhook_events.h"
#include "core/services/coach_install/coach_install_check.h"
#include "core/utils/game_data/game_launcher.h"
#include "data/models/areas_to_focus_response.h"
#include "data/models/benchmark_models.h"
#include "data/models/hotkey_binding_model.h"
#include "data/models/match_end_model.h"
#include "data/models/meta_data_model.h"
#include "data/models/session_analytics_model.h"
#include "presentation/providers/auth_inputs.h"
#include "presentation/providers/change_notifier.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/performance_provider.h"

#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class Clock;
class ErrorSink;
class GameMonitor;
class GoalSettingsRepository;
class GsiService;
class KestrevanBackendService;
class StorageService;
class Timer;

// The Launch Game action's state.
enum class LaunchGameState { ready, launching, running, error };
// "LaunchGameState." + the value's name.
QString launchGameStateName(LaunchGameState state);

// The coached-session controller: starts the coach after sign-in (installing or upgrading it
// first), tells it who plays, launches the game, takes the coach's match and session events, holds
// the goals data of the pre-game screen and drives the coach's voice, volume and hotkeys.
// Every coach call waits for `isBackendReady`: until then reads answer none and writes do nothing.
class GoalSettingProvider final : public ChangeNotifier {
    Q_OBJECT

public:
    using Done = std::function<void(const std::exception_ptr &error)>;
    using Progress = std::function<void(double fraction, const QString &text)>;

    // How the controller reaches the coach and the services around it; the composition root
    // fills it. Without a coach service (the shell's own tests) it only holds state; an absent
    // store, error sink or log is not used.
    struct CoachControl {
        KestrevanBackendService *backend = nullptr;
        StorageService *storage = nullptr;
        ErrorSink *errors = nullptr;
        std::function<void(const QString &message)> breadcrumb{};
        // The install check and the first-run install; without them start-up goes straight to the start.
        std::function<CoachInstallCheck()> checkCoachInstall{};
        std::function<void(Progress, Done)> downloadAndPrepareBackend{};
        // The goals data for a session token.
        std::function<std::shared_ptr<GoalSettingsRepository>(const QString &token)> makeRepository{};
        // Keeps the game-state config aimed at this coach; never fails. Empty: skipped.
        std::function<void(std::function<void()> done)> ensureGsiConfigured{};
        // System-wide role hotkeys.
        std::function<void(const HotkeyBindingModel &bindings)> registerHotkeys{};
        std::function<void()> unregisterHotkeys{};
        // The window during matches.
        std::function<void(const QString &reason)> hibernate{};
        std::function<void(const QString &reason, bool deferWhileOccluded)> wake{};
        GameMonitor *gameMonitor = nullptr;
        // The stored custom-token user id, or none.
        std::function<void(QObject *context, std::function<void(std::optional<QString>)>)> firebaseUid{};
        // The session log ("[tag] message"); empty: the console.
        std::function<void(const QString &message, const QString &tag)> sessionLog{};
        // The coach lifecycle log; empty: the console.
        std::function<void(const QString &message)> lifecycleLog{};
        GameLauncher launcher{};
        Clock *clock = nullptr; // null: the process clock
    };

    static constexpr int kRecentMatchesLimit = 50;
    static constexpr std::chrono::seconds kWatcherInterval{5};
    static constexpr std::chrono::seconds kActivateDelay{8};

    static inline const QString kHotkeyNotSaved = QStringLiteral("The hotkey was not saved. Try again.");
    static inline const QString kHotkeyTaken = QStringLiteral("This combo is already assigned to another role.");
    static inline const QString kRoleOverrideFailed = QStringLiteral(
        "Couldn't apply role override — coaching will use the default role. You can change it from "
        "Settings or try again next match.");
    static inline const QString kUpgradeFailedStatus =
        QStringLiteral("Couldn't update the coach. Starting the installed version...");

    GoalSettingProvider();
    explicit GoalSettingProvider(CoachControl control);
    ~GoalSettingProvider() override;

    // --- Sign-in and start-up.
    // Same pair: nothing. Another Steam id: the coach forgets the user's settings and, when one was
    // set, clears its player. A token rebuilds the goals data. The change from signed out to signed
    // in runs the coach start-up; switching straight to another id configures the new player once
    // the coach is ready.
    void updateAuth(const QString &token, const QString &steamId);
    void setProviders(PerformanceProvider *performance, GameAnalysisProvider *gameAnalysis);
    // Completes when the coach accepted the player; fails with the coach's message otherwise.
    void configureKestroPlayer(const QString &token, const QString &steamId, Done done);
    // Stops the coach and marks it not ready; never fails (errors are only printed).
    QFuture<void> stopBackend();
    void loadHotkeyBindings(std::function<void()> done = {});
    void loadDotaKeybinds(std::function<void()> done = {});
    void refreshDotaDetected(std::function<void()> done = {});
    // Removes the hooks, stops the watcher, releases the hotkeys and stops the coach; then silent.
    void dispose();

    // Keeps the game-state config aimed at the coach's current port: nothing when the recorded
    // config exists and names the port, else the setup runs. Never fails.
    static void ensureGsiConfiguredWith(GsiService &gsi, StorageService &storage, int gsiPort,
                                        std::function<void()> done);

    // A coach output line as the user's status text, or none.
    static std::optional<QString> friendlyBackendStatus(const QString &line);
    static bool isVoiceWarmupLogLine(const QString &part);

    // --- The game launch and the coached session.
    // Refused unless the state is ready. `done` gets the Steam launch's failure only.
    void launch(const std::optional<QString> &roleOverride = std::nullopt, Done done = {});
    void clearRoleOverrideError();
    void clearSessionAnalytics();
    bool hasPendingSessionNavigation() const { return m_pendingNavigation; }
    // Set when a coached session ends and its recap should open; notifies.
    void requestSessionNavigation();
    void clearPendingNavigation();
    void updatePlayerRank(const QString &rankName);
    void fetchMetaForPosition(std::optional<int> playerRank, int position, std::function<void()> done = {});
    std::optional<MetaDataModel> metaForPosition(int position) const;
    void fetchAreasToFocus(const QStringList &roleKeys, std::function<void()> done = {});

    // The coach's events, as the webhook hooks deliver them.
    void handleMatchStarted(const QString &matchId);
    MatchEndDisposition handleMatchEnded(const QJsonObject &body);
    void handleSessionEnded(const QJsonObject &body);

    // --- Voice, volume and hotkeys.
    void getAvailableVoices(std::function<void(std::optional<QList<QVariantMap>>)> done);
    void getCurrentVoice(std::function<void(std::optional<QString>)> done);
    // `done` gets whether the coach took the voice.
    void setKestroVoice(const QString &voice, std::function<void(bool accepted)> done = {});
    void previewKestroVoice(const QString &voice, std::function<void(bool)> done);
    void getKestroVolume(std::function<void(std::optional<int>)> done);
    void setKestroVolume(int volume, std::function<void()> done = {});
    void isTtsAvailable(std::function<void(std::optional<bool>)> done);
    // `done` gets whether the coach confirmed the wanted state.
    void toggleTTSFeedback(bool enabled, std::function<void(bool accepted)> done = {});
    // None on success, else the message for the user.
    void updateHotkeyBinding(const QString &key, const QStringList &modifiers, const QString &slot,
                             std::function<void(std::optional<QString>)> done);
    void resetHotkeyBinding(const QString &slot, std::function<void(std::optional<QString>)> done);
    // The Dota 2 action already on this combination, or none.
    std::optional<QString> checkDotaCollision(const QString &key, const QStringList &modifiers) const;
    void pushMatchLogConsentToCoach(std::function<void()> done = {});

    // --- State.
    bool isBackendReady() const { return m_backendReady; }
    bool isPlayerConfigured() const { return m_playerConfigured; }
    QString backendStatus() const { return m_backendStatus; }
    double downloadProgress() const { return m_downloadProgress; }
    QString downloadStatus() const { return m_downloadStatus; }
    std::optional<QString> currentMatchId() const { return m_currentMatchId; }
    LaunchGameState launchState() const { return m_launchState; }
    std::optional<QString> roleOverrideError() const { return m_roleOverrideError; }
    const std::optional<HotkeyBindingModel> &hotkeyBindings() const { return m_hotkeyBindings; }
    const QList<DotaBinding> &dotaKeybinds() const { return m_dotaKeybinds; }
    bool isDotaDetected() const { return m_dotaDetected; }
    bool isWatcherRunning() const;
    const QList<MatchEndModel> &recentMatches() const { return m_recentMatches; }
    const QList<MatchEndModel> &sessionMatches() const { return m_sessionMatches; }
    const QList<std::optional<BenchmarGCSModel>> &sessionBenchmarks() const { return m_sessionBenchmarks; }
    const std::optional<SessionAnalyticsModel> &sessionAnalytics() const { return m_sessionAnalytics; }
    const std::optional<AreasToFocusResponse> &areasToFocus() const { return m_areasToFocus; }
    bool isLoadingAreasToFocus() const { return m_loadingAreasToFocus; }
    const QMap<int, MetaDataModel> &metaByPosition() const { return m_metaByPosition; }
    bool isMetaLoading(int position) const { return m_metaFetchesInFlight.contains(position); }
    QString playerRank() const { return m_playerRank; }
    // Match ids already looked up for their benchmark, with what the lookup found.
    bool hasProcessedMatch(const QString &matchId) const { return m_processedMatches.contains(matchId); }
    bool isDisposed() const { return m_disposed; }

    QString token() const { return m_auth.token; }
    QString steamId() const { return m_auth.steamId; }
    bool hasRepository() const { return m_repository != nullptr; }
    PerformanceProvider *performance() const { return m_performance; }
    GameAnalysisProvider *gameAnalysis() const { return m_gameAnalysis; }

    // Written by the shell's tests and by the start-up as it reports; notify on a change.
    void setBackendReady(bool ready);
    void setBackendStatus(const QString &status);
    void setDownloadProgress(double progress, const QString &status);

private:
    struct ProcessedMatch {
        std::optional<BenchmarGCSModel> benchmark;
    };

    void initializeKestrevan();
    void installHooks();
    void removeHooks();
    void initializeDependencies();
    void startBackendOnStartup();
    void runStartupSequence(std::shared_ptr<bool> failed);
    void finishStartupWhenReady(std::function<void(const std::exception_ptr &)> fail);
    void failStartup(const std::exception_ptr &error);
    void initializeBackend(Done done);
    void restoreSavedVolume(std::function<void()> done);
    void startWatcherPolling();
    void stopWatcherPolling();
    void pollWatcherStatus();
    void followLifecycleAfterMissedProbe();
    void onStatusLine(const QString &line);

    void subscribeGameRunning();
    void cacheEndedMatch(const MatchEndModel &model);
    void refreshDataAfterSession();
    void finishSessionEnd(QList<MatchEndModel> matches, int index);

    void recordError(const QString &error, const std::optional<QString> &reason = std::nullopt);
    void addBreadcrumb(const QString &message);
    void sessionLog(const QString &message, const QString &tag);
    void lifecycleLog(const QString &message);
    StorageService *storage() const;
    Clock &clock() const;
    void notify();

    CoachControl m_control;
    bool m_disposed = false;
    bool m_initialized = false;
    QMetaObject::Connection m_gameRunningSubscription;
    bool m_backendReady = false;
    bool m_playerConfigured = false;
    double m_downloadProgress = 0;
    QString m_downloadStatus;
    QString m_backendStatus;
    std::optional<QString> m_currentMatchId;
    AuthInputs m_auth;
    std::shared_ptr<GoalSettingsRepository> m_repository;
    QHash<QString, ProcessedMatch> m_processedMatches;
    LaunchGameState m_launchState = LaunchGameState::ready;
    std::optional<HotkeyBindingModel> m_hotkeyBindings;
    QList<DotaBinding> m_dotaKeybinds;
    bool m_dotaDetected = false;
    Timer *m_watcherTimer = nullptr;
    QList<MatchEndModel> m_recentMatches;
    std::optional<AreasToFocusResponse> m_areasToFocus;
    bool m_loadingAreasToFocus = false;
    QList<MatchEndModel> m_sessionMatches;
    QList<std::optional<BenchmarGCSModel>> m_sessionBenchmarks;
    std::optional<SessionAnalyticsModel> m_sessionAnalytics;
    bool m_pendingNavigation = false;
    QString m_playerRank = QStringLiteral("Legend");
    QPointer<PerformanceProvider> m_performance;
    QPointer<GameAnalysisProvider> m_gameAnalysis;
    std::optional<QString> m_roleOverrideError;
    QMap<int, MetaDataModel> m_metaByPosition;
    QSet<int> m_metaFetchesInFlight;
    QMetaObject::Connection m_lifecycleFollow;
    // Set when the provider goes; callbacks still in flight check it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kestrevan
