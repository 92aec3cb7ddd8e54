// Hibernation of the real main window, driven through the host's window manager, with the root
// view, the performance monitor, the frame probe and the motion kit running on the manual clock.
#include "app/host.h"
#include "app/main_host_window.h"
#include "core/auth/auth_source.h"
#include "core/di/process_instance.h"
#include "core/services/hibernation_service.h"
#include "core/services/performance/perf_monitor.h"
#include "core/utils/timer.h"
#include "manual_clock.h"
#include "platform/platform_registry.h"
#include "platform/window_manager.h"
#include "presentation/widgets/motion/animation_ticker.h"
#include "presentation/widgets/motion/animation_value.h"
#include "presentation/widgets/motion/focus_gated_periodic.h"
#include "presentation/widgets/motion/lifecycle_hub.h"
#include "presentation/widgets/motion/tickers_enabled.h"
#include "root/views/app_root.h"
#include "root/views/app_view_services.h"
#include "temp_dir.h"
#include "wait.h"

#include <QPointer>
#include <QWindow>

#include <gtest/gtest.h>

#include <map>

using namespace kestrevan;
using namespace std::chrono_literals;
using platform::PlatformRegistry;
using platform::ServiceKind;

namespace {

// A fixed signed-out state for the root view, with no token or identity behind it.
class SignedOut final : public AuthSource {
public:
    AuthState state() const override { return AuthState::Unauthenticated; }
    QString token() const override { return {}; }
    QString steamId() const override { return {}; }
    bool isNewSignup() const override { return false; }
};

// Options that replace the machine's readings with constants: 100 MB of memory, two cores and no
// process table. The clock is kept as a pointer and must outlive the monitor; the folder is copied
// into the lambda.
PerfMonitor::Options quietPerf(Clock &clock, const QString &dir)
{
    PerfMonitor::Options o;
    o.clock = &clock;
    o.lifecycle = &AppLifecycle::instance();
    o.residentMemoryMb = [] { return 100.0; };
    o.processTable = [](bool) { return std::optional<QList<ProcessInfoSample>>(); };
    o.supportDirectory = [dir] { return dir; };
    o.cores = 2;
    return o;
}

// Puts the real window, the root view and the services on one manual clock. The members are built
// first, then the constructor body registers the platform services, shows the window, starts the
// lifecycle hub and installs the root view. Tests move time with run() and judge timers by the
// firings that countFirings() records.
class HibernationHostTest : public ::testing::Test {
protected:
    HibernationHostTest()
    {
        // These states are shared by the whole process, so they are reset before and after each
        // test to keep one test from affecting the next.
        AppLifecycle::instance().resetForTesting();
        TickersEnabled::resetAppForTesting();
        window = new host::MainHostWindow;
        // Must come before windowManager(), which dereferences what the registry finds.
        host::registerPlatformServices(PlatformRegistry::instance(), *window);
        window->resize(1440, 900);
        window->show();
        // Set before the hub starts, so that it begins as active whatever the test platform
        // reports.
        views.lifecycleHub().overrideApplicationStateForTesting(Qt::ApplicationActive);
        views.lifecycleHub().start(window);
        AppRootInputs inputs;
        // The root view gets plain pointers to the fixture's members, so it must be gone before
        // they are.
        inputs.services.perf = &perf;
        inputs.services.hibernation = &hibernation;
        inputs.views = &views;
        inputs.window = &windowManager();
        installAppRoot(window->view(), auth, std::move(inputs));
    }
    ~HibernationHostTest() override
    {
        // The hub is stopped while its window still exists. The window then goes before the
        // members its view points to, as those are destroyed only after this body.
        views.lifecycleHub().stop();
        delete window.data();
        PlatformRegistry::instance().clear();
        TickersEnabled::resetAppForTesting();
        AppLifecycle::instance().resetForTesting();
    }

    platform::WindowManager &windowManager()
    {
        return *PlatformRegistry::instance().find<platform::WindowManager>(ServiceKind::WindowManager);
    }

    // Runs what is queued, then moves the clock timer by timer, running what each one starts.
    void run(std::chrono::milliseconds d)
    {
        test::advanceSettling(clock, d);
    }
    // Runs queued events without moving the clock. It takes several rounds because handling one
    // event can queue another.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            test::drainEvents();
    }

    // Every firing of a project timer from now on, by timer.
    void countFirings()
    {
        // Starts a new count, so firings from an earlier phase do not leak into the next one.
        // Timers are recorded by address and must still exist when the result is read, because
        // their owner is looked up then.
        firings.clear();
        clock.setFiringObserver([this](const Timer &timer, Clock::TimePoint at) { firings[&timer].push_back(at); });
    }
    // The timers that fired more often than once a second, with what owns them.
    std::vector<std::string> fasterThanOncePerSecond() const
    {
        std::vector<std::string> fast;
        for (const auto &[timer, times] : firings) {
            // Compares each firing with the one before it, so a timer that fired once is never
            // listed. Firings at 0 s, 1 s and 1.4 s are listed for the 0.4 s gap, while gaps of
            // exactly 1 s pass. The break lists a timer once however many short gaps it has.
            for (std::size_t i = 1; i < times.size(); ++i) {
                if (times[i] - times[i - 1] < 1s) {
                    const QObject *owner = timer->parent();
                    fast.push_back(owner ? owner->metaObject()->className() : "(no owner)");
                    break;
                }
            }
        }
        return fast;
    }

    // The order matters. The views come first because they install the AppLifecycle that the
    // monitor and the hibernation service fetch through instance(). The clock precedes its
    // override and both services that use it, and the monitor precedes the hibernation service
    // that points to it.
    AppViewServices views;
    test::ManualClock clock;
    test::ScopedClockOverride useClock{clock};
    test::TempDir dir;
    PerfMonitor perf{quietPerf(clock, dir.path())};
    ProcessInstance<PerfMonitor>::Scope perfInstalled{perf};
    HibernationService hibernation{{AppLifecycle::instance(), [] { return true; }, &perf, &clock}};
    ProcessInstance<HibernationService>::Scope hibernationInstalled{hibernation};
    SignedOut auth;
    QPointer<host::MainHostWindow> window;
    std::map<const Timer *, std::vector<Clock::TimePoint>> firings;
};

} // namespace

TEST_F(HibernationHostTest, WhileHibernatingNoProjectTimerFiresFasterThanOnceASecond)
{
    // The window handle is null until the native window exists, so it is tested first.
    ASSERT_TRUE(test::waitUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
    // Periodic work and a looping animation, as the screens run them.
    FocusGatedPeriodic refresh(QStringLiteral("game_analysis_refresh"), 60s, [] {});
    refresh.start();
    FocusGatedPeriodic poll(QStringLiteral("pga_poll"), 30s, [] {});
    poll.start();
    AnimationValue breathing([] {});
    // The loop has no end of its own, so it falls silent below only if hibernation stops it.
    ASSERT_TRUE(breathing.repeat(0.0, 1.0, 1400ms, Easing::linear(), AnimationValue::RepeatMode::Reverse));

    // Awake, the animation ticks at about 60 Hz: the count sees fast timers.
    countFirings();
    run(2s);
    // Without this check, the empty list expected during hibernation could also mean that nothing
    // was being recorded.
    EXPECT_FALSE(fasterThanOncePerSecond().empty());

    hibernation.hibernate(QStringLiteral("match started"));
    run(1s);
    ASSERT_EQ(hibernation.state(), HibernationState::Hibernating);
    EXPECT_TRUE(window->isMinimized());
    EXPECT_EQ(AppLifecycle::instance().state(), LifecycleState::Hidden);

    // Counting starts again only once hibernation is reached, so timers that ran on the way there
    // are left out.
    countFirings();
    run(60s);
    EXPECT_EQ(fasterThanOncePerSecond(), std::vector<std::string>{});
    // A second limit on the total: one firing per second over 60 s gives 60.
    for (const auto &[timer, times] : firings)
        EXPECT_LE(times.size(), 60u) << (timer->parent() ? timer->parent()->metaObject()->className() : "");

    // The match ends: the window and its animations come back.
    hibernation.wake(QStringLiteral("match ended"));
    run(1s);
    EXPECT_EQ(hibernation.state(), HibernationState::Awake);
    EXPECT_FALSE(window->isMinimized());
    // The looping animation was never stopped by the test, so the ticker has to resume for it.
    EXPECT_TRUE(AnimationTicker::instance().isTicking());
}

TEST_F(HibernationHostTest, TheUserRestoringTheMinimisedWindowEndsTheHibernation)
{
    hibernation.hibernate(QStringLiteral("match started"));
    run(1s);
    ASSERT_EQ(hibernation.state(), HibernationState::Hibernating);

    // As the window system reports a restore from the task bar.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    // Only events are run, so waking must not depend on the clock moving.
    settle();
    EXPECT_EQ(hibernation.state(), HibernationState::Awake);
    // The match ends after the user has already woken the application, and this second wake must
    // change nothing.
    hibernation.wake(QStringLiteral("match ended"));
    run(1s);
    EXPECT_EQ(hibernation.state(), HibernationState::Awake);
}

TEST(WindowManagerImplTest, WindowRequestsFailOnceTheWindowIsGone)
{
    auto *window = new host::MainHostWindow;
    host::registerPlatformServices(PlatformRegistry::instance(), *window);
    auto &wm = *PlatformRegistry::instance().find<platform::WindowManager>(ServiceKind::WindowManager);
    window->show();
    QFuture<bool> focused = wm.queryFocused();
    // The result has to be there at once, since result() on an unfinished future would block the
    // test.
    ASSERT_TRUE(focused.isFinished());
    EXPECT_EQ(focused.result(), wm.isFocused());
    EXPECT_NO_THROW(wm.minimize());
    EXPECT_TRUE(wm.isMinimized());
    EXPECT_NO_THROW(wm.restore());
    EXPECT_FALSE(wm.isMinimized());

    // The registry keeps the window manager after its window is deleted, so wm stays valid until
    // clear() below.
    delete window;
    EXPECT_THROW(wm.minimize(), platform::WindowManagerError);
    EXPECT_THROW(wm.restore(), platform::WindowManagerError);
    EXPECT_THROW(wm.setAlwaysOnTop(true), platform::WindowManagerError);
    EXPECT_THROW(wm.focus(), platform::WindowManagerError);
    EXPECT_NO_THROW(wm.show()); // start-up's late show of a window already gone is no failure
    // Questions about the lost window answer false instead of throwing, unlike the requests above.
    EXPECT_FALSE(wm.isMinimized());
    EXPECT_FALSE(wm.queryFocused().result());
    PlatformRegistry::instance().clear();
}
