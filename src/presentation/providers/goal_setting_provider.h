#pragma once

#include "presentation/providers/auth_inputs.h"
#include "presentation/providers/change_notifier.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/performance_provider.h"

#include <QFuture>
#include <QPointer>

#include <functional>
#include <optional>

namespace kestrevan {

// The coached-session controller, as far as the shell needs it. A later change brings the
// sessions, webhooks and hotkeys; the coach is reached through the callables of `CoachControl`,
// which the start-up code wires to the coach service.
class GoalSettingProvider final : public ChangeNotifier {
    Q_OBJECT

public:
    struct CoachControl {
        std::function<void()> startCoach{};
        std::function<QFuture<void>()> stopCoach{};
        std::function<void()> forgetUserSettings{};
        std::function<void()> clearCoachPlayer{};
    };

    GoalSettingProvider() = default;

    void setCoachControl(CoachControl control) { m_coach = std::move(control); }

    // The same pair: nothing. A different Steam id makes the coach forget the user's settings and,
    // when one was set before, clears the coach's player. A non-empty token builds the repository;
    // the first non-empty Steam id starts the coach.
    void updateAuth(const QString &token, const QString &steamId);
    // The providers it refreshes after sessions, handed over on every update.
    void setProviders(PerformanceProvider *performance, GameAnalysisProvider *gameAnalysis);

    // Stops the coach and marks it not running; never fails (errors are only printed).
    QFuture<void> stopBackend();

    bool hasPendingSessionNavigation() const { return m_pendingNavigation; }
    // Set when a coached session ends and its recap should open; notifies.
    void requestSessionNavigation();
    // Clears the pending session-navigation flag; notifies.
    void clearPendingNavigation();

    void updatePlayerRank(const QString &rankName) { m_playerRank = rankName; }
    std::optional<QString> playerRank() const { return m_playerRank; }

    // "UIMSG - " lines give their trimmed rest; other lines matching "INFO - text" give the text;
    // anything else shows nothing.
    static std::optional<QString> friendlyBackendStatus(const QString &line);

    bool isBackendReady() const { return m_backendReady; }
    void setBackendReady(bool ready);
    QString backendStatus() const { return m_backendStatus; }
    double downloadProgress() const { return m_downloadProgress; }
    QString downloadStatus() const { return m_downloadStatus; }
    // Written by the coach start and the first-run install as they report; notify on a change.
    void setBackendStatus(const QString &status);
    void setDownloadProgress(double progress, const QString &status);

    QString token() const { return m_auth.token; }
    QString steamId() const { return m_auth.steamId; }
    bool hasRepository() const { return m_hasRepository; }
    bool coachStarted() const { return m_coachStarted; }
    PerformanceProvider *performance() const { return m_performance; }
    GameAnalysisProvider *gameAnalysis() const { return m_gameAnalysis; }

private:
    CoachControl m_coach;
    AuthInputs m_auth;
    QPointer<PerformanceProvider> m_performance;
    QPointer<GameAnalysisProvider> m_gameAnalysis;
    bool m_hasRepository = false;
    bool m_coachStarted = false;
    bool m_pendingNavigation = false;
    bool m_backendReady = false;
    QString m_backendStatus;
    double m_downloadProgress = 0;
    QString m_downloadStatus;
    std::optional<QString> m_playerRank;
};

} // namespace kestrevan
