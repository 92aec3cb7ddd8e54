#pragma once

#include "core/utils/clock.h"
#include "presentation/screens/goals/goals_context.h"
#include "presentation/widgets/goals/launch_game_emphasis.h"

#include <QVariantMap>
#include <QWidget>

#include <exception>
#include <functional>
#include <stdexcept>

namespace kestrevan {

class CoachedSessionCue;
class ErrorSink;
class GoalSettingTab;
class GoalsHeader;
class SectionScrollAnalyticsHandler;
class WidgetScrollViewContext;
enum class LaunchGameState;

// Steam must run before the game can be launched through it.
class SteamNotRunningException : public std::runtime_error {
public:
    static inline const QString kMessage = QStringLiteral("Steam is not running. Please start Steam first.");
    SteamNotRunningException() : std::runtime_error(kMessage.toStdString()) {}
};

// What the goals screen reads and calls; the composition root fills it, tests give their own.
struct GoalsScreenServices {
    using Done = std::function<void(const std::exception_ptr &error)>;

    GoalsContext context;
    // Empty: the controller's launch state (ready without a controller). The screen rebuilds on
    // every notification of the controller.
    std::function<LaunchGameState()> launchState{};
    // Starts a launch with no role override; `done` gets its failure or none. Empty: the
    // controller's `launch`.
    std::function<void(Done done)> launch{};
    // The router's location and the app bar's requests, for the launch emphasis.
    LaunchGameEmphasis::LocationFn location{};
    CoachedSessionCue *coachedSessionCue = nullptr;
    // Analytics, error reports and the session log; absent ones are not used.
    std::function<void(const QString &name, const QVariantMap &parameters)> logEvent{};
    std::function<void(const QString &screenName)> logScreenView{};
    ErrorSink *errors = nullptr;
    std::function<void(const QString &message, const QString &tag)> sessionLog{};
};

// "/goals": the pre-game strategy. The header with the Launch Game button, 28 units, then the
// Suggested and Custom tabs. The button follows the controller's launch state; the screen reports
// its opening, closing, tabs and scrolling to analytics.
class GoalsScreen final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kGap = 28;
    static constexpr std::chrono::milliseconds kSteamSnackDuration{4000};
    static constexpr std::chrono::milliseconds kFailureSnackDuration{5000};

    explicit GoalsScreen(GoalsScreenServices services, QWidget *parent = nullptr);
    ~GoalsScreen() override;

    // The button's label for a launch state; only `ready` has an action.
    static QString launchLabel(LaunchGameState state);

    GoalsHeader *header() const { return m_header; }
    GoalSettingTab *tabs() const { return m_tabs; }
    SectionScrollAnalyticsHandler *scrollAnalytics() const { return m_scrollAnalytics; }

protected:
    bool event(QEvent *event) override;

private:
    void updateButton();
    void onLaunchPressed();
    void startLaunch();
    void onLaunchDone(const std::exception_ptr &error);
    void reportPressError(const QString &error);
    void showSnackBar(const QString &message, std::chrono::milliseconds duration);
    void attachScrollAnalytics();
    void logEvent(const QString &name, const QVariantMap &parameters = {});

    GoalsScreenServices m_services;
    Clock::TimePoint m_openedAt;
    GoalsHeader *m_header;
    GoalSettingTab *m_tabs;
    WidgetScrollViewContext *m_scrollContext;
    SectionScrollAnalyticsHandler *m_scrollAnalytics;
};

} // namespace kestrevan
