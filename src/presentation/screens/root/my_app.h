#pragma once

#include "core/utils/app_lifecycle.h"
#include "presentation/screens/root/app_quit_sequence.h"
#include "presentation/screens/root/screen_registry.h"
#include "root/router_config.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace kestrevan {

namespace platform {
class WindowManager;
}

class AppRouter;
class AuthSource;
class NavigationHistory;
class RouterView;
class ScreenRegistry;
class Clock;
class GameAnalysisProvider;
class GoalSettingProvider;
class GsiSetupProvider;
class PerfMonitor;
class ProviderTree;
class WindowHibernationToolkit;
struct TitleBarServices;

// The root view: it owns the router and its view of the current route, opens the session recap
// when the coached-session controller asks, reacts to the application lifecycle, wires the
// performance monitor and hibernation, and runs the quit sequence when the window closes.
class MyApp final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kResumeNavigationDelay{300};
    static inline const QString kSessionRoute = QStringLiteral("/session");

    struct Options {
        AppQuitSequence::Hooks quit{};
        platform::WindowManager *window = nullptr;
        PerfMonitor *perf = nullptr;                              // default: the process's monitor
        std::function<void(const QString &event)> logEvent{};     // default: analytics
        std::function<void(const QString &line)> coachLog{};      // the monitor's diagnostic sink
        Clock *clock = nullptr;                                   // default: the process clock
        NavigationHistory *history = nullptr;                     // default: the process's history
        const ScreenRegistry *screens = nullptr;                  // default: the application's screens
        RouterConfig::Options router{};
        // The main layout around the shell's pages, given the shell's navigator and this root;
        // empty: the screen registry's own.
        std::function<QWidget *(QWidget *child, MyApp &root)> mainLayout{};
    };

    MyApp(ProviderTree &providers, Options options, QWidget *parent = nullptr);
    ~MyApp() override;

    AppRouter &router() const { return *m_router; }
    // The provider tree the root view was built around; screens read their providers from it.
    ProviderTree &providers() const { return m_providers; }
    RouterView &routerView() const { return *m_view; }
    AppQuitSequence &quitSequence() const { return *m_quit; }
    NavigationHistory &history() const;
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
    TitleBarServices titleBarServices();

    ProviderTree &m_providers;
    Options m_options;
    Clock *m_clock;
    AppRouter *m_router = nullptr;
    RouterView *m_view = nullptr;
    AppQuitSequence *m_quit;
    QPointer<GoalSettingProvider> m_goalSetting;
    QPointer<GsiSetupProvider> m_gsiSetup;
    QPointer<PerfMonitor> m_perf;
    ScreenRegistry m_screens; // the registry with the main layout, when one is given
    std::unique_ptr<WindowHibernationToolkit> m_hibernationToolkit;
    bool m_firstFrameMarked = false;
};

} // namespace kestrevan
