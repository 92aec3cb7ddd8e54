#include "presentation/widgets/common/frame_probe.h"

#include "core/services/performance/perf_monitor.h"
#include "core/utils/app_lifecycle.h"
#include "core/utils/timer.h"
#include "manual_clock.h"
#include "presentation/widgets/motion/animation_value.h"
#include "temp_dir.h"
#include "wait.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// A window that animates: a timer on the project clock asks for a repaint every 16 ms. Its paint
// may be made slow by moving the manual clock while it draws.
class AnimatedWindow final : public QWidget {
public:
    explicit AnimatedWindow(ManualClock &clock) : m_clock(clock), m_timer(clock, this)
    {
        resize(320, 200);
        auto *child = new QWidget(this);
        child->setGeometry(20, 20, 80, 40);
        child->setAutoFillBackground(true);
        QObject::connect(&m_timer, &Timer::timeout, this, [this] { update(); });
    }

    void animate(bool on) { on ? m_timer.start(16ms) : m_timer.stop(); }

    std::chrono::milliseconds paintCost{0};
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromHsv((paints * 7) % 360, 200, 200));
        if (paintCost.count() > 0)
            m_clock.jump(paintCost); // the paint took this long
    }

private:
    ManualClock &m_clock;
    Timer m_timer;
};

class FrameProbeTest : public ::testing::Test {
protected:
    FrameProbeTest()
    {
        AppLifecycle::instance().resetForTesting();
        PerfMonitor::Options options;
        options.clock = &clock;
        options.lifecycle = &AppLifecycle::instance();
        options.residentMemoryMb = [] { return 100.0; };
        options.processTable = [](bool) { return std::nullopt; };
        options.supportDirectory = [this] { return dir.path(); };
        monitor = std::make_unique<PerfMonitor>(options);
        window = std::make_unique<AnimatedWindow>(clock);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        probe = std::make_unique<FrameProbe>(window.get(), *monitor);
        monitor->start();
        settle();
    }
    ~FrameProbeTest() override { AppLifecycle::instance().resetForTesting(); }

    // Paints what is pending and hands the finished frames over.
    void settle()
    {
        drainEvents();
        clock.advance(FrameProbe::kBatchDelay);
        drainEvents();
    }

    void runFrames(int count)
    {
        window->animate(true);
        for (int i = 0; i < count; ++i) {
            clock.advance(16ms); // the animation timer asks for a repaint
            drainEvents();       // the repaint happens
        }
        window->animate(false);
        settle();
    }

    ManualClock clock;
    ScopedClockOverride clockOverride{clock};
    TempDir dir;
    std::unique_ptr<PerfMonitor> monitor;
    std::unique_ptr<AnimatedWindow> window;
    std::unique_ptr<FrameProbe> probe;
};

} // namespace

TEST_F(FrameProbeTest, CountsTheFramesOfAnAnimatingWindow)
{
    const qint64 before = monitor->snapshot().totalFrames;
    const qint64 measuredBefore = probe->framesMeasured();
    runFrames(30);
    EXPECT_EQ(probe->framesMeasured() - measuredBefore, 30);
    const PerfSnapshot s = monitor->snapshot();
    EXPECT_EQ(s.totalFrames - before, 30);
    ASSERT_EQ(s.routes.size(), 1);
    EXPECT_EQ(s.routes.first().route, "/");
    EXPECT_EQ(s.routes.first().frames, s.totalFrames);

    // Every frame is bracketed in order on the monitor's clock.
    const FrameSample &last = s.frameSamples.last();
    EXPECT_GT(last.vsyncUs, 0);
    EXPECT_GE(last.buildMs, 0);
    EXPECT_GE(last.rasterMs, 0);
    EXPECT_DOUBLE_EQ(last.totalMs, last.buildMs + last.rasterMs);
    EXPECT_EQ(probe->currentFrameStartUs(), last.vsyncUs);
}

TEST_F(FrameProbeTest, EachWayOfAskingForAFrameIsCountedOnce)
{
    struct Case {
        const char *name;
        std::function<void(QWidget &)> ask;
    };
    const Case cases[] = {
        {"update", [](QWidget &w) { w.update(); }},
        {"repaint", [](QWidget &w) { w.repaint(); }},
        {"child update", [](QWidget &w) { w.findChild<QWidget *>()->update(); }},
        {"expose after show",
         [](QWidget &w) {
             w.hide();
             w.show();
         }},
        {"window update request",
         [](QWidget &w) {
             QEvent request(QEvent::UpdateRequest);
             QCoreApplication::sendEvent(w.windowHandle(), &request);
         }},
    };
    for (const Case &c : cases) {
        const qint64 before = probe->framesMeasured();
        c.ask(*window);
        settle();
        EXPECT_EQ(probe->framesMeasured() - before, 1) << c.name;
    }
    EXPECT_EQ(monitor->snapshot().totalFrames, probe->framesMeasured());
}

TEST_F(FrameProbeTest, ASlowPaintIsAnOverBudgetFrame)
{
    window->paintCost = 40ms;
    window->update();
    settle();
    const PerfSnapshot s = monitor->snapshot();
    ASSERT_GE(s.frameSamples.size(), 1);
    const FrameSample &frame = s.frameSamples.last();
    EXPECT_GE(frame.rasterMs, 40);
    EXPECT_LT(frame.buildMs, 40);
    EXPECT_EQ(classifyFrame(frame), FrameClass::Severe);
    EXPECT_EQ(s.severe, 1);
}

TEST_F(FrameProbeTest, FramesWhileUnfocusedAreAttributedToWhatDroveThem)
{
    struct Case {
        int runningAnimations;
        int ticker;
        int rebuild;
    };
    for (const Case c : {Case{0, 0, 5}, Case{2, 5, 0}}) {
        monitor->reset();
        probe->setRunningAnimationsHook([c] { return c.runningAnimations; });
        AppLifecycle::instance().setState(LifecycleState::Inactive);
        runFrames(5);
        const PerfValueMap drivers = monitor->unfocusedAttribution(monitor->nowMs());
        EXPECT_EQ(drivers.value("ticker_frames").toInt(), c.ticker) << c.runningAnimations;
        EXPECT_EQ(drivers.value("rebuild_frames").toInt(), c.rebuild) << c.runningAnimations;
        EXPECT_EQ(monitor->snapshot().unfocusedFrames, 5);
        AppLifecycle::instance().setState(LifecycleState::Resumed);
    }
}

// Without a hook of its own the probe asks the motion kit: a loop left running behind an unfocused
// window is what makes its frames ticker-driven.
TEST_F(FrameProbeTest, AnAnimationOfTheMotionKitLeftRunningDrivesTickerFrames)
{
    EXPECT_FALSE(probe->animationFrameScheduled());
    AnimationValue spinner;
    ASSERT_TRUE(spinner.repeat(0, 1, 1000ms));
    EXPECT_TRUE(probe->animationFrameScheduled());

    AppLifecycle::instance().setState(LifecycleState::Inactive);
    runFrames(3);
    const PerfValueMap drivers = monitor->unfocusedAttribution(monitor->nowMs());
    EXPECT_EQ(drivers.value("ticker_frames").toInt(), 3);
    EXPECT_EQ(drivers.value("rebuild_frames").toInt(), 0);

    spinner.stop();
    EXPECT_FALSE(probe->animationFrameScheduled());
}

TEST_F(FrameProbeTest, NothingIsReportedWhileTheMonitorIsStoppedOrGone)
{
    monitor->stop().waitForFinished();
    const qint64 before = monitor->snapshot().totalFrames;
    runFrames(3);
    EXPECT_EQ(monitor->snapshot().totalFrames, before);

    monitor.reset(); // the probe outlives its monitor
    window->update();
    settle();
    EXPECT_GT(probe->framesMeasured(), 0);
}
