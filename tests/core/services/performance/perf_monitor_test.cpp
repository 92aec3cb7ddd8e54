#include "perf_test_fixture.h"

#include "core/utils/ordered_json.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

qint64 phaseWall(const PerfMonitor &m, PerfPhase phase)
{
    return m.state().phaseWallMs[size_t(perfPhaseIndex(phase))];
}

} // namespace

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
        AppLifecycle::instance().resetForTesting();
        if (c.lifecycle)
            AppLifecycle::instance().setState(*c.lifecycle);
        PerfMonitor m(options());
        m.start();
        clock.jump(c.gap); // the main thread was busy: the tick comes late
        SCOPED_TRACE(c.gap.count());
        if (c.stall) {
            EXPECT_EQ(m.state().stalls, 1);
            EXPECT_DOUBLE_EQ(m.state().worstStallMs, *c.stall);
            EXPECT_EQ(m.state().routes.find("/")->stalls, 1);
        } else {
            EXPECT_EQ(m.state().stalls, 0);
        }
        EXPECT_EQ(m.state().alertNames.contains("main_thread_stall"), c.stall && *c.stall >= 2000);
    }
}

TEST_F(PerfMonitorTest, StallEventNamesTheBlockAndThePhase)
{
    AppLifecycle::instance().setState(LifecycleState::Hidden);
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
    clock.advance(10000ms);
    monitor().setRoute("/goals"); // entered at 10000
    clock.jump(30001ms);          // the next tick was due at 11000 and comes at 40001
    const PerfMonitorState &s = monitor().state();
    EXPECT_EQ(s.stalls, 0);
    const auto gaps = eventsOf(PerfEventKind::SleepGap);
    ASSERT_EQ(gaps.size(), 1);
    EXPECT_EQ(gaps[0].message, QStringLiteral("sleep_gap 30 s (machine asleep or process frozen)"));
    EXPECT_EQ(gaps[0].value, 30001.0);
    // The time asleep counts for no phase and no route.
    EXPECT_EQ(phaseWall(monitor(), PerfPhase::Focused), 10000);
    EXPECT_EQ(s.phaseEnteredMs, 40001);
    EXPECT_EQ(s.routes.find("/goals"), nullptr); // no time was counted for it
    EXPECT_EQ(s.routeEnteredMs, 40001);
    EXPECT_EQ(s.resourceAccumMs, 0);
}

TEST_F(PerfMonitorTest, TicksSampleResourcesEveryFiveSecondsAndFlushEveryMinute)
{
    QStringList sink;
    monitor().setDiagnosticSink([&](const QString &line) { sink.append(line); });
    monitor().setForegroundGateLine([] { return QStringLiteral("gate ok"); });
    monitor().start();

    clock.advance(59000ms);
    EXPECT_EQ(monitor().state().resources.length(), 11);
    EXPECT_EQ(throttledCalls, QList<bool>(11, false));
    EXPECT_TRUE(sink.isEmpty());

    clock.advance(1000ms);
    EXPECT_EQ(monitor().state().resources.length(), 12);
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
    EXPECT_DOUBLE_EQ(monitor().state().residentMb, 120);
    EXPECT_DOUBLE_EQ(monitor().state().residentMaxMb, 250);

    // A failed reading skips the tick: nothing is accumulated.
    residentMb.reset();
    monitor().start();
    clock.advance(3000ms);
    EXPECT_EQ(monitor().state().resourceAccumMs, 0);
    residentMb = 100;
    clock.advance(4000ms);
    EXPECT_EQ(monitor().state().resourceAccumMs, 4000);
    EXPECT_EQ(monitor().state().resources.length(), 0);
    clock.advance(1000ms);
    EXPECT_EQ(monitor().state().resources.length(), 1);
}

TEST_F(PerfMonitorTest, PhaseChangesCloseWallTimeAndReArmTheTimer)
{
    monitor().start();
    EXPECT_EQ(monitor().state().tickPeriodMs, 1000);
    clock.advance(2700ms);
    AppLifecycle::instance().setState(LifecycleState::Inactive);
    const PerfMonitorState &s = monitor().state();
    EXPECT_EQ(s.phase, PerfPhase::UnfocusedVisible);
    EXPECT_EQ(s.tickPeriodMs, 5000);
    EXPECT_EQ(phaseWall(monitor(), PerfPhase::Focused), 2700);
    EXPECT_EQ(s.resourceAccumMs, 2700); // the 700 ms since the last tick are carried over
    EXPECT_EQ(eventsOf(PerfEventKind::Phase).last().message, QStringLiteral("focused \u2192 unfocused"));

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
        AppLifecycle::instance().setState(step.state);
        EXPECT_EQ(s.phase, step.phase) << qPrintable(lifecycleStateName(step.state));
    }
}

TEST_F(PerfMonitorTest, StartingLateInAnotherPhaseRecordsTheSleepGapFirst)
{
    monitor().start();
    clock.advance(2000ms);
    monitor().stop().waitForFinished();
    EXPECT_EQ(monitor().state().tickPeriodMs, 0);
    clock.advance(40000ms);
    EXPECT_EQ(monitor().state().resources.length(), 0); // no ticks while stopped

    AppLifecycle::instance().setState(LifecycleState::Inactive);
    monitor().start();
    const PerfMonitorState &s = monitor().state();
    ASSERT_GE(s.events.length(), 2);
    EXPECT_EQ(s.events.at(s.events.length() - 2).kind, PerfEventKind::SleepGap);
    EXPECT_EQ(s.events.at(s.events.length() - 2).message,
              QStringLiteral("sleep_gap 40 s (machine asleep or process frozen)"));
    EXPECT_EQ(s.events.last().kind, PerfEventKind::Phase);
    EXPECT_EQ(s.tickPeriodMs, 5000);
}

TEST_F(PerfMonitorTest, StartAndStopRunOnce)
{
    int flushes = 0;
    monitor().setDiagnosticSink([&](const QString &) { ++flushes; });
    EXPECT_TRUE(monitor().stop().isFinished());
    EXPECT_EQ(flushes, 0);

    monitor().start();
    clock.advance(500ms);
    monitor().start(); // does not re-arm the timer
    clock.advance(500ms);
    EXPECT_EQ(monitor().state().resourceAccumMs, 1000);

    monitor().stop().waitForFinished();
    EXPECT_EQ(flushes, 1);
    EXPECT_FALSE(monitor().state().running);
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
    EXPECT_EQ(monitor().state().marks.size(), 64);
    EXPECT_EQ(monitor().state().marks.last().name, QStringLiteral("m63"));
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

    const PerfMonitorState &s = monitor().state();
    EXPECT_EQ(s.operations.size(), 129);
    EXPECT_FALSE(s.operations.contains("late"));
    ASSERT_NE(s.operations.find("(other)"), nullptr);
    EXPECT_EQ(s.operations.find("(other)")->failures(), 1);
    EXPECT_EQ(s.operations.find("op3")->count(), 3);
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
    EXPECT_FALSE(m.state().coachVersion);
    m.setCoachVersion(QStringLiteral("1.8.0+4"));

    QStringList phaseMessages;
    for (const PerfEvent &e : eventsOf(PerfEventKind::Phase))
        phaseMessages.append(e.message);
    EXPECT_EQ(phaseMessages, (QStringList{"coach ready", "coach live: DOTA_GAMERULES_STATE_GAME_IN_PROGRESS",
                                          "coach idle"}));
    EXPECT_FALSE(m.state().coachLive);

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
    EXPECT_EQ(m.state().hibernationBoundaries.size(), 1u);
    EXPECT_EQ(eventsOf(PerfEventKind::Phase).size(), 1);
    m.setHibernating(false);
    EXPECT_EQ(eventsOf(PerfEventKind::Phase).last().message, QStringLiteral("awake from hibernation"));

    m.noteFrameSource("poll"); // focused: ignored
    EXPECT_TRUE(m.state().frameSourceNotes.empty());
    m.didChangeAppLifecycleState(LifecycleState::Hidden);
    for (int i = 0; i < 70; ++i)
        m.noteFrameSource(QStringLiteral("poll%1").arg(i));
    EXPECT_EQ(m.state().frameSourceNotes.size(), 64u);
    EXPECT_EQ(m.state().frameSourceNotes.front().second, QStringLiteral("poll6"));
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
    AppLifecycle::instance().setState(LifecycleState::Inactive);
    m.setCoachVersion(QStringLiteral("1.0.0"));
    clock.advance(1000ms);

    m.reset();
    const PerfMonitorState &s = m.state();
    EXPECT_TRUE(s.marks.isEmpty());
    EXPECT_TRUE(s.events.isEmpty());
    EXPECT_TRUE(s.operations.isEmpty());
    EXPECT_TRUE(s.routes.isEmpty());
    EXPECT_TRUE(s.alertNames.isEmpty());
    EXPECT_TRUE(s.phaseBoundaries.empty());
    EXPECT_EQ(s.stalls, 0);
    EXPECT_EQ(s.worstStallMs, 0);
    EXPECT_DOUBLE_EQ(s.residentMaxMb, 200);
    EXPECT_EQ(s.phase, PerfPhase::UnfocusedVisible);
    EXPECT_EQ(s.route, QStringLiteral("/goals"));
    EXPECT_EQ(s.coachVersion, QStringLiteral("1.0.0"));
    EXPECT_TRUE(s.running);
    EXPECT_EQ(s.phaseWallMs, (std::array<qint64, 3>{0, 0, 0}));
    EXPECT_EQ(s.phaseEnteredMs, m.nowMs());
    EXPECT_EQ(s.routeEnteredMs, m.nowMs());

    // A kind raised before the reset can be raised again.
    m.handleTick(3000, 1000, 100);
    EXPECT_EQ(s.alertNames, QStringList{"main_thread_stall"});
}

TEST_F(PerfMonitorTest, FollowsTheAttachedRouterOnlyWhileListening)
{
    FakeRouter router;
    router.path = QStringLiteral("/match/42?tab=scorecard");
    monitor().attachRouter(&router); // listens at once, even when not running
    EXPECT_EQ(monitor().state().route, QStringLiteral("/match/:id"));
    router.go("/goals");
    EXPECT_EQ(monitor().state().route, QStringLiteral("/goals"));
    EXPECT_EQ(eventsOf(PerfEventKind::Route).last().message, QStringLiteral("/match/:id \u2192 /goals"));
    EXPECT_EQ(eventsOf(PerfEventKind::Route).last().route, QStringLiteral("/goals"));

    monitor().start();
    monitor().stop().waitForFinished();
    router.go("/profile");
    EXPECT_EQ(monitor().state().route, QStringLiteral("/goals"));
    monitor().start(); // listens again and reads the current location
    EXPECT_EQ(monitor().state().route, QStringLiteral("/profile"));

    FakeRouter other;
    monitor().attachRouter(&other); // no location yet: the route stays
    router.go("/settings");
    EXPECT_EQ(monitor().state().route, QStringLiteral("/profile"));
    other.go("/lessons");
    EXPECT_EQ(monitor().state().route, QStringLiteral("/lessons"));
}
