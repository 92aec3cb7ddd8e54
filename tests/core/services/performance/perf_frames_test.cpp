#include "perf_test_fixture.h"

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

// The toolkit reports frames after the fact: a batch that arrives after a change holds frames that
// began before it. Each frame counts for what was current when it began; a frame that began at
// the very moment of the change still counts for the old state.
TEST_F(PerfMonitorTest, ABatchSplitAcrossAChangeIsAttributedByFrameStart)
{
    struct Case {
        const char *change;
        std::function<void(PerfMonitor &)> apply;
        std::function<void(const PerfSnapshot &)> check;
    };
    const Case cases[] = {
        {"route", [](PerfMonitor &m) { m.setRoute("/goals"); },
         [](const PerfSnapshot &s) {
             EXPECT_EQ(routeIn(s, "/")->frames, 4);
             EXPECT_EQ(routeIn(s, "/goals")->frames, 1);
         }},
        {"phase", [](PerfMonitor &m) { m.didChangeAppLifecycleState(LifecycleState::Inactive); },
         [](const PerfSnapshot &s) {
             EXPECT_EQ(phaseIn(s, PerfPhase::Focused).frames, 4);
             EXPECT_EQ(phaseIn(s, PerfPhase::UnfocusedVisible).frames, 1);
             EXPECT_EQ(s.unfocusedFrames, 1);
             EXPECT_EQ(s.unfocusedFramesLastMinute, 1);
         }},
        {"hibernation", [](PerfMonitor &m) { m.setHibernating(true); },
         [](const PerfSnapshot &s) { EXPECT_EQ(s.hibernatingFrames, 1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        PerfMonitor m(options());
        FakeFrameSource source;
        source.attach(m);
        m.handleFrameTimings({frameAt(1000), frameAt(2000)});
        source.frameStartUs = 5000; // the toolkit's latest frame began here when the change came
        c.apply(m);
        m.handleFrameTimings({frameAt(4000), frameAt(5000), frameAt(6000)});
        const PerfSnapshot s = m.snapshot();
        EXPECT_EQ(s.totalFrames, 5);
        c.check(s);
    }
}

TEST_F(PerfMonitorTest, WithoutAFrameSourceChangesAreStampedAtTheNewestFrameSeen)
{
    PerfMonitor &m = monitor();
    m.handleFrameTimings({frameAt(1000), frameAt(2000)});
    m.setRoute("/profile");
    // A frame that began at the stamp still counts for the old route; one just after, for the new.
    m.handleFrameTimings({frameAt(2000), frameAt(2001)});
    const PerfSnapshot s = m.snapshot();
    EXPECT_EQ(routeIn(s, "/")->frames, 3);
    EXPECT_EQ(routeIn(s, "/profile")->frames, 1);
}

TEST_F(PerfMonitorTest, FramesAreClassifiedCountedAndFreezesRaiseOnce)
{
    PerfMonitor &m = monitor();
    m.setRoute("/match/7");
    m.handleFrameTimings({
        frameAt(1000, 10, 5),         // smooth
        frameAt(2000, 20, 5),         // jank
        frameAt(3000, 5, 40),         // severe
        frameAt(4000, 10, 10, 999.9), // freeze by span, no alert
        frameAt(5000, 120, 10),       // freeze by work
        frameAt(6000, 10, 10, 1000),  // freeze, alert
        frameAt(7000, 10, 10, 4000),  // another, no second alert
    });
    const PerfSnapshot s = m.snapshot();
    EXPECT_EQ(s.totalFrames, 7);
    EXPECT_EQ(s.jank, 1);
    EXPECT_EQ(s.severe, 1);
    EXPECT_EQ(s.freeze, 4);
    EXPECT_EQ(routeIn(s, "/match/:id")->freeze, 4);
    EXPECT_EQ(s.alerts, QStringList{"freeze_frame"});
    const auto freezes = eventsOf(PerfEventKind::Freeze);
    ASSERT_EQ(freezes.size(), 4);
    EXPECT_EQ(freezes[0].message, QStringLiteral("frame work 10 ms, span 1000 ms"));
    EXPECT_EQ(freezes[0].route, QStringLiteral("/match/:id"));
    const auto alerts = eventsOf(PerfEventKind::Alert);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].message, QStringLiteral("a single frame took 1000 ms on /match/:id"));
}

TEST_F(PerfMonitorTest, RouteStatisticsPoolPastSixtyFourKeys)
{
    PerfMonitor &m = monitor();
    for (int i = 1; i <= 70; ++i) {
        m.setRoute(QStringLiteral("/r/page%1").arg(i));
        m.handleFrameTimings({frameAt(i * 1000)});
    }
    const PerfSnapshot s = m.snapshot();
    EXPECT_EQ(s.routes.size(), 65); // "/", 63 pages and "(other)"
    ASSERT_TRUE(routeIn(s, "(other)"));
    EXPECT_EQ(routeIn(s, "(other)")->frames, 7);
    EXPECT_EQ(s.route, QStringLiteral("/r/page70")); // the route itself is never replaced
}

TEST_F(PerfMonitorTest, RecentFrameRateLooksAtTheNewestTwoSeconds)
{
    auto frames = [](int count, qint64 timeMs, qint64 vsyncStepUs) {
        QList<FrameSample> out;
        for (int i = 0; i < count; ++i)
            out.append(FrameSample{timeMs, i * vsyncStepUs, 1, 1, 2});
        return out;
    };
    EXPECT_EQ(PerfMonitor::recentFps(QList<FrameSample>{}, 10000), 0);
    EXPECT_EQ(PerfMonitor::recentFps(frames(120, 10000, 16000), 10000), 60);
    EXPECT_EQ(PerfMonitor::recentFps(frames(120, 10000, 16000), 12000), 60);
    EXPECT_EQ(PerfMonitor::recentFps(frames(120, 10000, 16000), 12001), 0);
    EXPECT_EQ(PerfMonitor::recentFps(frames(300, 10000, 16000), 10000), 63); // 126 within 2 s of the newest
    // Without frame-clock times, the batch times decide.
    QList<FrameSample> timed{{7000, 0, 1, 1, 2}, {8500, 0, 1, 1, 2}, {9000, 0, 1, 1, 2}};
    EXPECT_EQ(PerfMonitor::recentFps(timed, 10000), 1);
}

TEST_F(PerfMonitorTest, UnfocusedFramesAreAttributedToWhatDroveThem)
{
    struct Case {
        int ticker;
        int rebuild;
        QStringList notes;
        QStringList keys;
        QString driver;
        QString sources;
    };
    const Case cases[] = {
        {10, 10, {}, {"ticker_frames", "rebuild_frames", "driver"}, "ticker", {}},
        {3, 4, {}, {"ticker_frames", "rebuild_frames", "driver"}, "rebuild", {}},
        {0, 0, {}, {"ticker_frames", "rebuild_frames"}, {}, {}},
        {0,
         2,
         {"clock", "poll", "poll", "poll"},
         {"ticker_frames", "rebuild_frames", "driver", "sources"},
         "rebuild",
         "poll x3, clock x1"},
    };
    for (const Case &c : cases) {
        PerfMonitor m(options());
        FakeFrameSource source;
        source.attach(m);
        m.start();
        m.didChangeAppLifecycleState(LifecycleState::Inactive);
        ASSERT_TRUE(source.driver);
        source.animating = true;
        for (int i = 0; i < c.ticker; ++i)
            source.driver();
        source.animating = false;
        for (int i = 0; i < c.rebuild; ++i)
            source.driver();
        for (const QString &note : c.notes)
            m.noteFrameSource(note);
        const PerfValueMap map = m.unfocusedAttribution(m.nowMs());
        EXPECT_EQ(map.keys(), c.keys);
        EXPECT_EQ(map.value("ticker_frames").toInt(), c.ticker);
        EXPECT_EQ(map.value("rebuild_frames").toInt(), c.rebuild);
        EXPECT_EQ(map.value("driver").toString(), c.driver);
        EXPECT_EQ(map.value("sources").toString(), c.sources);
    }
}

TEST_F(PerfMonitorTest, FrameDriversAreOnlyRecordedWhileRunningAndUnfocused)
{
    PerfMonitor &m = monitor();
    FakeFrameSource source;
    source.attach(m);
    EXPECT_FALSE(source.driver); // installed by start
    m.start();
    source.driver(); // focused: nothing
    m.didChangeAppLifecycleState(LifecycleState::Hidden);
    source.driver();
    m.stop().waitForFinished();
    ASSERT_TRUE(source.driver); // stays installed
    EXPECT_FALSE(source.timings);
    source.driver();
    EXPECT_EQ(m.unfocusedAttribution(m.nowMs()).value("rebuild_frames").toInt(), 1);

    // Older than a minute: trimmed when the attribution is built.
    clock.advance(60001ms);
    EXPECT_EQ(m.unfocusedAttribution(m.nowMs()).value("rebuild_frames").toInt(), 0);
}

// The animation-leak rule counts the unfocused frames of the last minute, the frame that
// completes it included.
TEST_F(PerfMonitorTest, TheUnfocusedWindowIsOneMinute)
{
    for (const auto &[gap, raised] : {std::pair{60000ms, true}, std::pair{60001ms, false}}) {
        PerfMonitor m(options());
        m.didChangeAppLifecycleState(LifecycleState::Inactive);
        m.handleFrameTimings({frameAt(1000)});
        clock.advance(gap);
        QList<FrameTiming> batch;
        for (int i = 1; i <= 299; ++i)
            batch.append(frameAt(1000 + i * 16000));
        m.handleFrameTimings(batch);
        const PerfSnapshot s = m.snapshot();
        EXPECT_EQ(s.alerts.contains("animation_leak"), raised) << gap.count();
        EXPECT_EQ(s.unfocusedFramesLastMinute, raised ? 300 : 299) << gap.count();
    }
}

TEST_F(PerfMonitorTest, ThreeHundredUnfocusedFramesInAMinuteRaiseAnAnimationLeak)
{
    PerfMonitor &m = monitor();
    FakeFrameSource source;
    source.attach(m);
    m.start();
    m.setRoute("/goals");
    m.didChangeAppLifecycleState(LifecycleState::Hidden);
    source.animating = true;
    for (int i = 0; i < 5; ++i)
        source.driver();
    m.noteFrameSource("coach_poll");

    QList<FrameTiming> batch;
    for (int i = 1; i <= 299; ++i)
        batch.append(frameAt(i * 16000));
    m.handleFrameTimings(batch);
    EXPECT_TRUE(m.snapshot().alerts.isEmpty());
    m.handleFrameTimings({frameAt(300 * 16000)});
    ASSERT_EQ(m.snapshot().alerts, QStringList{"animation_leak"});
    EXPECT_EQ(m.snapshot().hiddenFrames, 300);
    EXPECT_EQ(
        eventsOf(PerfEventKind::Alert).last().message,
        QStringLiteral("300 frames rendered in one minute while unfocused on /goals (something is still "
                       "animating behind the game); driven by ticker frames (ticker 5, rebuild 0); pollers: "
                       "coach_poll x1"));
}

TEST_F(PerfMonitorTest, FramePercentilesAreCachedPerFrameCount)
{
    PerfMonitor &m = monitor();
    QList<FrameTiming> batch;
    for (int i = 1; i <= 20; ++i)
        batch.append(frameAt(i * 1000, i, 1));
    m.handleFrameTimings(batch);
    const FramePercentiles first = m.framePercentiles();
    EXPECT_DOUBLE_EQ(first.buildP95, 19); // index round(0.95 × 19) = 18
    EXPECT_DOUBLE_EQ(first.totalP50, 12); // index round(9.5) = 10 → 11 + 1
    EXPECT_DOUBLE_EQ(first.workP95, 19);
    EXPECT_DOUBLE_EQ(first.rasterP95, 1);

    m.handleFrameTimings({frameAt(30000, 200, 1)});
    EXPECT_DOUBLE_EQ(m.framePercentiles().buildP95, 20);
    m.reset();
    EXPECT_DOUBLE_EQ(m.framePercentiles().buildP95, 0);
}
