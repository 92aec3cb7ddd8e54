#pragma once

#include "core/theme/color_tokens.h"
#include "core/utils/app_lifecycle.h"
#include "presentation/screens/root/app_quit_sequence.h"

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
class Clock;
class GameAnalysisProvider;
class GoalSettingProvider;
class GsiSetupProvider;
class PerfMonitor;
class ProviderTree;
class WindowHibernationToolkit;

// The root view: it owns the router, shows the current route's page, opens the session recap
// when the coached-session controller asks, reacts to the application lifecycle, wires the
// performance monitor and hibernation, and runs the quit sequence when the window closes.
class MyApp final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kResumeNavigationDelay{300};
    static constexpr QRgb kSnackBarActionColor = tokens::accent;
    static inline const QString kSessionRoute = QStringLiteral("/session");

    struct Options {
        AppQuitSequence::Hooks quit{};
        platform::WindowManager *window = nullptr;
        PerfMonitor *perf = nullptr;                              // default: the process's monitor
        std::function<void(const QString &event)> logEvent{};     // default: analytics
        std::function<void(const QString &line)> coachLog{};      // the monitor's diagnostic sink
        Clock *clock = nullptr;                                   // default: the process clock
    };

    MyApp(ProviderTree &providers, Options options, QWidget *parent = nullptr);
    ~MyApp() override;

    AppRouter &router() const { return *m_router; }
    AppQuitSequence &quitSequence() const { return *m_quit; }
    QWidget *currentPage() const { return m_page; }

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
    void showLocation();

    ProviderTree &m_providers;
    Options m_options;
    Clock *m_clock;
    AppRouter *m_router;
    AppQuitSequence *m_quit;
    QPointer<GoalSettingProvider> m_goalSetting;
    QPointer<GsiSetupProvider> m_gsiSetup;
    QPointer<PerfMonitor> m_perf;
    QWidget *m_page = nullptr;
    std::unique_ptr<WindowHibernationToolkit> m_hibernationToolkit;
    bool m_firstFrameMarked = false;
};

} // namespace kestrevan
