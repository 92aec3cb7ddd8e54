#pragma once

#include "core/utils/app_lifecycle.h"
#include "presentation/screens/root/app_quit_sequence.h"
#include "presentation/screens/root/screen_registry.h"
#include "presentation/widgets/shell/title_bar.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace kestrevan {

namespace platform {
class WindowManager;
}

class AppRouter;
class NavigationHistory;
class RouterView;
class Clock;
class GameAnalysisProvider;
class GameMonitor;
class GoalSettingProvider;
class HibernationService;
class PerfMonitor;
class ProviderTree;
class WindowHibernationToolkit;
struct PerfAlert;

// The root view: it owns the router and its view of the current route, opens the session recap
// when the coached-session controller asks, reacts to the application lifecycle, wires the
// performance monitor and hibernation, and runs the quit sequence when the window closes.
class MyApp final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kResumeNavigationDelay{300};
    static inline const QString kSessionRoute = QStringLiteral("/session");

    // What the composition root hands in; absent services are not used.
    struct Options {
        AppQuitSequence::Hooks quit{};
        platform::WindowManager *window = nullptr;
        PerfMonitor *perf = nullptr;
        // The monitor's alerts, for the error reports.
        std::function<void(const PerfAlert &alert)> perfAlert{};
        HibernationService *hibernation = nullptr;
        GameMonitor *gameMonitor = nullptr;                       // whether a match runs, for hibernation
        AppLifecycle *lifecycle = nullptr;                        // the application's lifecycle
        std::function<void(const QString &event)> logEvent{};     // analytics
        std::function<void(const QString &line)> coachLog{};      // the monitor's diagnostic sink
        Clock *clock = nullptr;                                   // default: the process clock
        NavigationHistory *history = nullptr;                     // none: a history of its own
        // The routes' screens and the main layout around the shell's pages.
        ScreenRegistry screens{};
        // The title bar's sources; its history is `history`.
        TitleBarServices titleBar{};
    };

    // Takes `router` over; the providers outlive the root view.
    MyApp(ProviderTree &providers, AppRouter *router, Options options, QWidget *parent = nullptr);
    ~MyApp() override;

    AppRouter &router() const { return *m_router; }
    // The provider tree the root view was built around; screens read their providers from it.
    ProviderTree &providers() const { return m_providers; }
    RouterView &routerView() const { return *m_view; }
    AppQuitSequence &quitSequence() const { return *m_quit; }
    NavigationHistory &history() const { return *m_history; }
    // The top-level page shown: a screen, the shell, or the router's default page.
    QWidget *currentPage() const;

    // The lifecycle handler; AppLifecycle's changes arrive here.
    void handleLifecycleState(LifecycleState state);
    void onWindowClose();

protected:
    void paintEvent(QPaintEvent *event) override;

signals:
    // Once, after the first frame was painted.
    void firstFramePainted();

private:
    void onGoalSettingChanged();
    void runSessionNavigation();
    void configureHibernation();
    void seedInitialFocus();
    void startPerfMonitor();

    ProviderTree &m_providers;
    Options m_options;
    Clock *m_clock;
    AppRouter *m_router;
    RouterView *m_view = nullptr;
    AppQuitSequence *m_quit;
    NavigationHistory *m_history;
    QPointer<GoalSettingProvider> m_goalSetting;
    QPointer<PerfMonitor> m_perf;
    QPointer<HibernationService> m_hibernation;
    std::unique_ptr<WindowHibernationToolkit> m_hibernationToolkit;
    bool m_firstFrameMarked = false;
};

} // namespace kestrevan
