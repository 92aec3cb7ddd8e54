#include "perf_test_fixture.h"

#include "core/services/performance/perf_alert.h"

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

PerfValueMap idleCoach()
{
    PerfValueMap context;
    context.insert("coach_state", QStringLiteral("idle"));
    context.insert("coach_ready", true);
    return context;
}

const QString kCoach = QStringLiteral("Kestrevan Coach");

} // namespace

// Every threshold: just below it nothing, at it the alert with its report name and message; the
// same kind never twice until reset.
TEST(PerfAlertPolicy, ThresholdsAndMessages)
{
    using Rule = std::function<std::optional<PerfAlert>(PerfAlertPolicy &, double)>;
    auto first = [](const QList<PerfAlert> &alerts) {
        return alerts.isEmpty() ? std::nullopt : std::optional<PerfAlert>(alerts.first());
    };
    struct Case {
        const char *name;
        Rule rule;
        double below;
        double at;
        QString report;
        QString message;
        double value;
    };
    const Case cases[] = {
        {"stall", [](PerfAlertPolicy &p, double v) { return p.onStall(PerfPhase::Focused, "/r", v); }, 1999,
         2000, "main_thread_stall", "main thread blocked for 2000 ms on /r", 2000},
        {"memory", [](PerfAlertPolicy &p, double v) { return p.onRss(PerfPhase::Focused, "/r", v); }, 1499.9,
         1500, "memory_high", "resident memory reached 1500 MB on /r", 1500},
        {"freeze frame",
         [](PerfAlertPolicy &p, double v) { return p.onFreezeFrame(PerfPhase::Hidden, "/r", v); }, 999.9,
         1000, "freeze_frame", "a single frame took 1000 ms on /r", 1000},
        {"unfocused frames",
         [](PerfAlertPolicy &p, double v) {
             return p.onUnfocusedFrames(
                 int(v), [] { return PerfValueMap(); }, PerfPhase::Hidden, "/r");
         },
         299, 300, "animation_leak",
         "300 frames rendered in one minute while unfocused on /r (something is still animating behind the "
         "game)",
         300},
        {"coach memory",
         [first](PerfAlertPolicy &p, double v) {
             return first(
                 p.onProcess(kCoach, idleCoach(), 8, std::nullopt, 0, true, PerfPhase::Focused, "/r", v));
         },
         2999.9, 3000, "coach_memory_high",
         "subprocess Kestrevan Coach reached 3000 MB resident (coach state: idle)", 3000},
        // 12.5 % of an 8-core machine is 100 % of one core; 6.24 % is 49.9 %.
        {"coach idle cpu",
         [first](PerfAlertPolicy &p, double v) {
             return first(
                 p.onProcess(kCoach, idleCoach(), 8, v, 24, true, PerfPhase::Focused, "/r", std::nullopt));
         },
         6.24, 12.5, "coach_cpu_idle_high",
         "subprocess Kestrevan Coach averaged 100 % of one core (12.5 % of 8 cores) while idle for 2 min on "
         "/r "
         "(coach state: idle)",
         100},
        {"coach idle samples",
         [first](PerfAlertPolicy &p, double v) {
             return first(
                 p.onProcess(kCoach, idleCoach(), 8, 12.5, int(v), true, PerfPhase::Focused, "/r", 10));
         },
         23, 24, "coach_cpu_idle_high",
         "subprocess Kestrevan Coach averaged 100 % of one core (12.5 % of 8 cores) while idle for 2 min on "
         "/r "
         "(coach state: idle)",
         100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PerfAlertPolicy policy;
        EXPECT_FALSE(c.rule(policy, c.below));
        const auto alert = c.rule(policy, c.at);
        ASSERT_TRUE(alert);
        EXPECT_EQ(perfAlertKindName(alert->kind), c.report);
        EXPECT_EQ(alert->message, c.message);
        EXPECT_DOUBLE_EQ(alert->value, c.value);
        EXPECT_EQ(alert->route, QStringLiteral("/r"));
        EXPECT_FALSE(c.rule(policy, c.at * 3)); // once per kind
        policy.reset();
        EXPECT_TRUE(c.rule(policy, c.at));
    }
}

TEST(PerfAlertPolicy, ProcessRulesOnlyConcernTheCoach)
{
    PerfAlertPolicy policy;
    EXPECT_TRUE(policy.onProcess("python3", idleCoach(), 8, 90.0, 100, false, PerfPhase::Focused, "/", 5000)
                    .isEmpty());
    // 6 % of 8 cores is 48 % of one core.
    EXPECT_TRUE(
        policy.onProcess(kCoach, idleCoach(), 8, 6.0, 100, true, PerfPhase::Focused, "/", 10).isEmpty());
    EXPECT_TRUE(
        policy.onProcess(kCoach, idleCoach(), 0, 90.0, 100, true, PerfPhase::Focused, "/", 10).isEmpty());

    const auto both = policy.onProcess(kCoach, idleCoach(), 8, 12.5, 24, true, PerfPhase::Hidden, "/", 3200);
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[0].kind, PerfAlertKind::CoachMemoryHigh);
    EXPECT_EQ(both[1].kind, PerfAlertKind::CoachCpuIdleHigh);
    EXPECT_EQ(both[0].extra, idleCoach());
    EXPECT_EQ(both[0].phase, PerfPhase::Hidden);
}

TEST(PerfAlertPolicy, UnfocusedRuleBuildsItsAttributionOnlyWhenRaising)
{
    PerfAlertPolicy policy;
    int built = 0;
    auto attribution = [&] {
        ++built;
        PerfValueMap map;
        map.insert("ticker_frames", 0);
        map.insert("rebuild_frames", 250);
        map.insert("driver", QStringLiteral("rebuild"));
        map.insert("sources", QStringLiteral("poll x3, clock x1"));
        return map;
    };
    EXPECT_FALSE(policy.onUnfocusedFrames(299, attribution, PerfPhase::Hidden, "/goals"));
    EXPECT_EQ(built, 0);
    const auto alert = policy.onUnfocusedFrames(310, attribution, PerfPhase::Hidden, "/goals");
    ASSERT_TRUE(alert);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(alert->message,
              QStringLiteral("310 frames rendered in one minute while unfocused on /goals (something is "
                             "still animating behind the game); driven by rebuild frames (ticker 0, "
                             "rebuild 250); pollers: poll x3, clock x1"));
    EXPECT_EQ(alert->extra, attribution());
    EXPECT_FALSE(policy.onUnfocusedFrames(400, attribution, PerfPhase::Hidden, "/goals"));
    EXPECT_EQ(built, 2); // only the direct call above
}

TEST(PerfAlertPolicy, CoachContextIsAppendedAndMergedIntoExtra)
{
    PerfAlert alert;
    alert.message = QStringLiteral("m");
    alert.extra.insert("coach_ready", false).insert("driver", QStringLiteral("ticker"));
    PerfValueMap context;
    context.insert("coach_state", QStringLiteral("not_ready")).insert("coach_ready", true);
    const PerfAlert merged = PerfAlertPolicy::withCoachContext(alert, context);
    EXPECT_EQ(merged.message, QStringLiteral("m (coach state: not_ready)"));
    EXPECT_EQ(merged.extra.keys(), (QStringList{"coach_ready", "driver", "coach_state"}));
    EXPECT_EQ(merged.extra.value("coach_ready"), QJsonValue(true));
    EXPECT_EQ(PerfAlertPolicy::withCoachContext(alert, PerfValueMap()).message, QStringLiteral("m"));
}

TEST_F(PerfMonitorTest, RaisedAlertsAreRecordedEvenWhenTheSinkFails)
{
    QList<PerfAlert> delivered;
    monitor().setAlertSink([&](const PerfAlert &alert) {
        delivered.append(alert);
        throw std::runtime_error("report failed");
    });
    monitor().setRoute("/goals");
    monitor().handleTick(3000, 1000, 1600);
    EXPECT_EQ(monitor().snapshot().alerts, (QStringList{"main_thread_stall", "memory_high"}));
    ASSERT_EQ(delivered.size(), 2);
    EXPECT_EQ(delivered[0].route, QStringLiteral("/goals"));
    const auto alerts = eventsOf(PerfEventKind::Alert);
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts[1].message, QStringLiteral("resident memory reached 1600 MB on /goals"));
    EXPECT_EQ(alerts[1].value, 1600.0);
}

TEST_F(PerfMonitorTest, CoachProcessAlertsCarryTheCoachContext)
{
    PerfMonitor &m = monitor();
    m.setCoachReady(true, QStringLiteral("ready"));
    m.setCoachState(QStringLiteral("DOTA_GAMERULES_STATE_POST_GAME"));
    QList<PerfAlert> delivered;
    m.setAlertSink([&](const PerfAlert &alert) { delivered.append(alert); });

    ProcessInfoSample coach{42, 1, kCoach, 3100.0, 0.0, std::nullopt, 12, std::nullopt};
    m.recordProcessRows(5000, {coach});
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered[0].message, QStringLiteral("subprocess Kestrevan Coach reached 3100 MB resident "
                                                   "(coach state: DOTA_GAMERULES_STATE_POST_GAME)"));
    EXPECT_EQ(delivered[0].extra.keys(), (QStringList{"coach_state", "coach_ready", "coach_lifecycle"}));
}
