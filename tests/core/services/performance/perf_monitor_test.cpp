#include "perf_test_fixture.h"

#include "core/utils/ordered_json.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

TEST_F(PerfMonitorTest, StallsStartAtThePhaseThresholdOverTheTickPeriod)
{
    struct Case {
        std::optional<LifecycleState> lifecycle;
        std::chrono::milliseconds gap;
        std::optional<double> stall;
    };
    const Case cases[] = {
        {std::nullopt, 1249ms, std::nullopt},
        {std::nullopt, 1250ms, 250},
        {LifecycleState::Hidden, 5999ms, std::nullopt},
        {LifecycleState::Hidden, 6000ms, 1000},
        {LifecycleState::Inactive, 6000ms, 1000},
        {std::nullopt, 30000ms, 29000}, // still a stall, not a sleep gap
    };
    for (const Case &c : cases) {
        appLifecycle.resetForTesting();
        if (c.lifecycle)
            appLifecycle.setState(*c.lifecycle);
        PerfMonitor m(options());
        m.start();
        clock.jump(c.gap); // the main thread was busy: the tick comes late
        SCOPED_TRACE(c.gap.count());
        const PerfSnapshot s = m.snapshot();
        if (c.stall) {
            EXPECT_EQ(s.stalls, 1);
            EXPECT_DOUBLE_EQ(s.worstStallMs, *c.stall);
            EXPECT_EQ(routeIn(s, "/")->stalls, 1);
        } else {
            EXPECT_EQ(s.stalls, 0);
        }
        EXPECT_EQ(s.alerts.contains("main_thread_stall"), c.stall && *c.stall >= 2000);
    }
}

TEST_F(PerfMonitorTest, StallEventNamesTheBlockAndThePhase)
{
    appLifecycle.setState(LifecycleState::Hidden);
    monitor().start();
    clock.jump(7400ms);
    const auto stalls = eventsOf(PerfEventKind::Stall);
    ASSERT_EQ(stalls.size(), 1);
    EXPECT_EQ(stalls[0].message, QStringLiteral("main thread blocked 2400 ms (hidden)"));
    EXPECT_EQ(stalls[0].value, 2400.0);
    EXPECT_EQ(stalls[0].route, QStringLiteral("/"));
}

TEST_F(PerfMonitorTest, ATickAfterMoreThanThirtySecondsIsASleepGap)
{
    monitor().start();
    clock.advance(12000ms);       // 2 s towards the next resource sample
    monitor().setRoute("/goals"); // entered at 12000
    clock.jump(30001ms);          // the next tick was due at 13000 and comes at 42001
    const PerfSnapshot s = monitor().snapshot();
    EXPECT_EQ(s.stalls, 0);
    const auto gaps = eventsOf(PerfEventKind::SleepGap);
    ASSERT_EQ(gaps.size(), 1);
    EXPECT_EQ(gaps[0].message, QStringLiteral("sleep_gap 30 s (machine asleep or process frozen)"));
    EXPECT_EQ(gaps[0].value, 30001.0);
    // The time asleep counts for no phase and no route: both start again at 42001.
    EXPECT_EQ(phaseIn(s, PerfPhase::Focused).wallMs, 12000);
    EXPECT_FALSE(routeIn(s, "/goals")); // no time was counted for it
    const qsizetype samples = s.resourceSamples.size();
    clock.advance(4000ms);
    monitor().setRoute("/profile");
    const PerfSnapshot later = monitor().snapshot();
    EXPECT_EQ(phaseIn(later, PerfPhase::Focused).wallMs, 16000);
    EXPECT_EQ(routeIn(later, "/goals")->timeOnRouteMs, 4000);
    // The wait for the next resource sample starts over too: 4.5 s after the gap.
    EXPECT_EQ(later.resourceSamples.size(), samples);
    clock.advance(1000ms);
    EXPECT_EQ(monitor().snapshot().resourceSamples.size(), samples + 1);
}

TEST_F(PerfMonitorTest, TicksSampleResourcesEveryFiveSecondsAndFlushEveryMinute)
{
    QStringList sink;
    monitor().setDiagnosticSink([&](const QString &line) { sink.append(line); });
    monitor().setForegroundGateLine([] { return QStringLiteral("gate ok"); });
    monitor().start();

    clock.advance(59000ms);
    EXPECT_EQ(monitor().snapshot().resourceSamples.size(), 11);
    EXPECT_EQ(throttledCalls, QList<bool>(11, false));
    EXPECT_TRUE(sink.isEmpty());

    clock.advance(1000ms);
    EXPECT_EQ(monitor().snapshot().resourceSamples.size(), 12);
    ASSERT_EQ(sink.size(), 1);
    ASSERT_TRUE(sink[0].startsWith("[perf] {"));
    const QByteArray json = sink[0].mid(7).toUtf8();
    const QStringList keys = jsonObjectKeysInOrder(json);
    EXPECT_EQ(keys.first(), QStringLiteral("uptime_ms"));
    EXPECT_EQ(keys.last(), QStringLiteral("fg_gate"));
    EXPECT_EQ(QJsonDocument::fromJson(json).object().value("fg_gate").toString(), QStringLiteral("gate ok"));
    EXPECT_EQ(QJsonDocument::fromJson(json).object().value("uptime_ms").toInteger(), 60000);
}

TEST_F(PerfMonitorTest, MemoryReadingsKeepTheMaximumAndIgnoreNonPositiveOnes)
{
    monitor().handleTick(1000, 1000, 250);
    monitor().handleTick(1000, 1000, 120);
    monitor().handleTick(1000, 1000, 0);
    EXPECT_DOUBLE_EQ(monitor().snapshot().rssMb, 120);
    EXPECT_DOUBLE_EQ(monitor().snapshot().rssMaxMb, 250);

    // A failed reading skips the tick: nothing is accumulated, so the first resource sample comes
    // 4.5 s into good readings, not 1.5 s.
    residentMb.reset();
    monitor().start();
    clock.advance(3000ms);
    residentMb = 100;
    clock.advance(4000ms);
    EXPECT_EQ(monitor().snapshot().resourceSamples.size(), 0);
    clock.advance(1000ms);
    EXPECT_EQ(monitor().snapshot().resourceSamples.size(), 1);
}

TEST_F(PerfMonitorTest, PhaseChangesCloseWallTimeAndReArmTheTimer)
{
    monitor().start();
    clock.advance(2700ms);
    EXPECT_EQ(memoryReads, 2); // a tick every second while focused
    appLifecycle.setState(LifecycleState::Inactive);
    const PerfSnapshot s = monitor().snapshot();
    EXPECT_EQ(s.phase, PerfPhase::UnfocusedVisible);
    EXPECT_EQ(phaseIn(s, PerfPhase::Focused).wallMs, 2700);
    EXPECT_EQ(eventsOf(PerfEventKind::Phase).last().message, QStringLiteral("focused \u2192 unfocused"));
    clock.advance(4999ms);
    EXPECT_EQ(memoryReads, 2); // every five seconds while not
    clock.advance(1ms);
    EXPECT_EQ(memoryReads, 3);

    // The time since the last tick is carried over: 4.4 s unfocused and one focused second take
    // the resource sample.
    clock.advance(4400ms);
    appLifecycle.setState(LifecycleState::Resumed);
    const qsizetype samples = monitor().snapshot().resourceSamples.size();
    clock.advance(1000ms);
    EXPECT_EQ(monitor().snapshot().resourceSamples.size(), samples + 1);

    struct Step {
        LifecycleState state;
        PerfPhase phase;
    };
    const Step steps[] = {
        {LifecycleState::Resumed, PerfPhase::Focused},
        {LifecycleState::Hidden, PerfPhase::Hidden},
        {LifecycleState::Resumed, PerfPhase::Focused},
        {LifecycleState::Paused, PerfPhase::Hidden},
        {LifecycleState::Resumed, PerfPhase::Focused},
        {LifecycleState::Detached, PerfPhase::Hidden},
        {LifecycleState::Inactive, PerfPhase::UnfocusedVisible},
    };
    for (const Step &step : steps) {
        appLifecycle.setState(step.state);
        EXPECT_EQ(monitor().snapshot(false).phase, step.phase) << qPrintable(lifecycleStateName(step.state));
    }
}

TEST_F(PerfMonitorTest, StartingLateInAnotherPhaseRecordsTheSleepGapFirst)
{
    monitor().start();
    clock.advance(2000ms);
    monitor().stop().waitForFinished();
    const int reads = memoryReads;
    clock.advance(40000ms);
    EXPECT_EQ(memoryReads, reads); // no ticks while stopped
    EXPECT_EQ(monitor().snapshot().resourceSamples.size(), 0);

    appLifecycle.setState(LifecycleState::Inactive);
    monitor().start();
    const QList<PerfEvent> events = monitor().snapshot().events;
    ASSERT_GE(events.size(), 2);
    EXPECT_EQ(events.at(events.size() - 2).kind, PerfEventKind::SleepGap);
    EXPECT_EQ(events.at(events.size() - 2).message,
              QStringLiteral("sleep_gap 40 s (machine asleep or process frozen)"));
    EXPECT_EQ(events.last().kind, PerfEventKind::Phase);
    clock.advance(4999ms);
    EXPECT_EQ(memoryReads, reads);
    clock.advance(1ms);
    EXPECT_EQ(memoryReads, reads + 1); // the unfocused period
}

TEST_F(PerfMonitorTest, StartAndStopRunOnce)
{
    int flushes = 0;
    monitor().setDiagnosticSink([&](const QString &) { ++flushes; });
    EXPECT_TRUE(monitor().stop().isFinished());
    EXPECT_EQ(flushes, 0);

    monitor().start();
    clock.advance(900ms);
    monitor().start(); // neither re-arms the timer nor restarts the count towards a resource sample
    clock.advance(100ms);
    EXPECT_EQ(memoryReads, 1);
    clock.advance(4000ms);
    EXPECT_EQ(monitor().snapshot().resourceSamples.size(), 1);

    monitor().stop().waitForFinished();
    EXPECT_EQ(flushes, 1);
    const int reads = memoryReads;
    clock.advance(5000ms);
    EXPECT_EQ(memoryReads, reads); // stopped: no more ticks
    monitor().stop().waitForFinished();
    EXPECT_EQ(flushes, 1);
}

TEST_F(PerfMonitorTest, MarksAreCappedButAlwaysLeaveAnEvent)
{
    monitor();
    for (int i = 0; i < 65; ++i) {
        clock.advance(1ms);
        monitor().mark(QStringLiteral("m%1").arg(i));
    }
    const QList<PerfMark> kept = monitor().snapshot().marks;
    EXPECT_EQ(kept.size(), 64);
    EXPECT_EQ(kept.last().name, QStringLiteral("m63"));
    const auto marks = eventsOf(PerfEventKind::Mark);
    ASSERT_EQ(marks.size(), 65);
    EXPECT_EQ(marks.last().message, QStringLiteral("m64"));
    EXPECT_EQ(marks.last().value, 65.0);
}

TEST_F(PerfMonitorTest, OperationsPoolPastTheNameLimitAndSlowOnesLeaveEvents)
{
    for (int i = 0; i < 128; ++i)
        monitor().recordOperation(QStringLiteral("op%1").arg(i), 10);
    monitor().recordOperation("late", 800, true);
    monitor().recordOperation("op3", 499.9);
    monitor().recordOperation("op3", 500);

    const PerfSnapshot s = monitor().snapshot();
    EXPECT_EQ(s.operations.size(), 129);
    EXPECT_FALSE(operationIn(s, "late"));
    ASSERT_TRUE(operationIn(s, "(other)"));
    EXPECT_EQ(operationIn(s, "(other)")->failures, 1);
    EXPECT_EQ(operationIn(s, "op3")->count, 3);
    const auto ops = eventsOf(PerfEventKind::Operation);
    ASSERT_EQ(ops.size(), 2);
    EXPECT_EQ(ops[0].message, QStringLiteral("(other) (failed)"));
    EXPECT_EQ(ops[1].message, QStringLiteral("op3"));
    EXPECT_EQ(ops[1].value, 500.0);
}

TEST_F(PerfMonitorTest, CoachNotesChangeStateOnlyOnChange)
{
    PerfMonitor &m = monitor();
    EXPECT_EQ(m.coachAlertContext().value("coach_state").toString(), QStringLiteral("not_ready"));
    EXPECT_EQ(m.coachAlertContext().keys(), (QStringList{"coach_state", "coach_ready"}));

    m.setCoachReady(true, QStringLiteral("ready"));
    m.setCoachReady(true, QStringLiteral("ready"));
    EXPECT_EQ(m.coachAlertContext().value("coach_state").toString(), QStringLiteral("unknown"));

    m.setCoachState(QStringLiteral("DOTA_GAMERULES_STATE_GAME_IN_PROGRESS"));
    m.setCoachState(QStringLiteral("DOTA_GAMERULES_STATE_PRE_GAME"));
    m.setCoachState(QStringLiteral("DOTA_GAMERULES_STATE_POST_GAME"));
    m.setCoachState(QStringLiteral("DOTA_GAMERULES_STATE_POST_GAME"));
    m.setCoachVersion(QString());
    EXPECT_FALSE(m.snapshot().coachVersion);
    m.setCoachVersion(QStringLiteral("1.8.0+4"));

    QStringList phaseMessages;
    for (const PerfEvent &e : eventsOf(PerfEventKind::Phase))
        phaseMessages.append(e.message);
    EXPECT_EQ(phaseMessages, (QStringList{"coach ready", "coach live: DOTA_GAMERULES_STATE_GAME_IN_PROGRESS",
                                          "coach idle"}));
    EXPECT_FALSE(m.snapshot().coachLive);

    const PerfValueMap context = m.coachAlertContext();
    EXPECT_EQ(context.keys(),
              (QStringList{"coach_state", "coach_ready", "coach_lifecycle", "coach_version"}));
    EXPECT_EQ(context.value("coach_state").toString(), QStringLiteral("DOTA_GAMERULES_STATE_POST_GAME"));
    EXPECT_EQ(context.value("coach_version").toString(), QStringLiteral("1.8.0+4"));
}

TEST_F(PerfMonitorTest, HibernationAndFrameSourceNotes)
{
    PerfMonitor &m = monitor();
    m.setHibernating(true);
    m.setHibernating(true);
    EXPECT_EQ(eventsOf(PerfEventKind::Phase).size(), 1);
    EXPECT_TRUE(m.snapshot().hibernating);
    m.setHibernating(false);
    EXPECT_EQ(eventsOf(PerfEventKind::Phase).last().message, QStringLiteral("awake from hibernation"));

    m.noteFrameSource("poll"); // focused: ignored
    EXPECT_FALSE(m.unfocusedAttribution(m.nowMs()).contains("sources"));
    m.didChangeAppLifecycleState(LifecycleState::Hidden);
    for (int i = 0; i < 70; ++i)
        m.noteFrameSource(QStringLiteral("poll%1").arg(i));
    const QStringList sources = m.unfocusedAttribution(m.nowMs()).value("sources").toString().split(", ");
    EXPECT_EQ(sources.size(), 64); // the newest notes
    EXPECT_EQ(sources.first(), QStringLiteral("poll6 x1"));
}

TEST_F(PerfMonitorTest, ResetClearsFiguresButKeepsWhereTheAppIs)
{
    PerfMonitor &m = monitor();
    m.start();
    m.mark("main_start");
    m.recordOperation("GET /x", 900);
    m.setRoute("/goals");
    clock.jump(3500ms); // a stall
    m.handleTick(1000, 1000, 300);
    m.handleTick(1000, 1000, 200);
    appLifecycle.setState(LifecycleState::Inactive);
    m.setCoachVersion(QStringLiteral("1.0.0"));
    clock.advance(1000ms);

    m.reset();
    const PerfSnapshot s = m.snapshot();
    EXPECT_TRUE(s.marks.isEmpty());
    EXPECT_TRUE(s.events.isEmpty());
    EXPECT_TRUE(s.operations.isEmpty());
    EXPECT_TRUE(s.routes.isEmpty());
    EXPECT_TRUE(s.alerts.isEmpty());
    EXPECT_EQ(s.stalls, 0);
    EXPECT_EQ(s.worstStallMs, 0);
    EXPECT_DOUBLE_EQ(s.rssMaxMb, 200);
    EXPECT_EQ(s.phase, PerfPhase::UnfocusedVisible);
    EXPECT_EQ(s.route, QStringLiteral("/goals"));
    EXPECT_EQ(s.coachVersion, QStringLiteral("1.0.0"));
    for (const PhaseSnapshot &phase : s.phases)
        EXPECT_EQ(phase.wallMs, 0) << qPrintable(perfPhaseName(phase.phase));

    // Still running, and the phase and the route count again from the reset.
    const int reads = memoryReads;
    clock.advance(5000ms);
    EXPECT_EQ(memoryReads, reads + 1);
    m.setRoute("/profile");
    const PerfSnapshot later = m.snapshot();
    EXPECT_EQ(phaseIn(later, PerfPhase::UnfocusedVisible).wallMs, 5000);
    EXPECT_EQ(routeIn(later, "/goals")->timeOnRouteMs, 5000);

    // The changes before the reset no longer reach back: a frame from before them counts for now.
    m.handleFrameTimings({frameAt(0)});
    EXPECT_EQ(m.snapshot().unfocusedFrames, 1);

    // A kind raised before the reset can be raised again.
    m.handleTick(3000, 1000, 100);
    EXPECT_EQ(m.snapshot().alerts, QStringList{"main_thread_stall"});
}

TEST_F(PerfMonitorTest, FollowsTheAttachedRouterOnlyWhileListening)
{
    FakeRouter router;
    router.path = QStringLiteral("/match/42?tab=scorecard");
    monitor().attachRouter(&router); // listens at once, even when not running
    EXPECT_EQ(monitor().snapshot().route, QStringLiteral("/match/:id"));
    router.go("/goals");
    EXPECT_EQ(monitor().snapshot().route, QStringLiteral("/goals"));
    EXPECT_EQ(eventsOf(PerfEventKind::Route).last().message, QStringLiteral("/match/:id \u2192 /goals"));
    EXPECT_EQ(eventsOf(PerfEventKind::Route).last().route, QStringLiteral("/goals"));

    monitor().start();
    monitor().stop().waitForFinished();
    router.go("/profile");
    EXPECT_EQ(monitor().snapshot().route, QStringLiteral("/goals"));
    monitor().start(); // listens again and reads the current location
    EXPECT_EQ(monitor().snapshot().route, QStringLiteral("/profile"));

    FakeRouter other;
    monitor().attachRouter(&other); // no location yet: the route stays
    router.go("/settings");
    EXPECT_EQ(monitor().snapshot().route, QStringLiteral("/profile"));
    other.go("/lessons");
    EXPECT_EQ(monitor().snapshot().route, QStringLiteral("/lessons"));
}
