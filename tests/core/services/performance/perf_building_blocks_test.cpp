#include "core/services/coach/status/coach_persisted_state.h"
#include "core/services/performance/frame_sample.h"
#include "core/services/performance/normalize_route.h"
#include "core/services/performance/operation_stats.h"
#include "core/services/performance/perf_math.h"
#include "core/services/performance/ring_buffer.h"
#include "core/services/performance/route_stats.h"

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

QList<int> items(const RingBuffer<int> &ring)
{
    QList<int> out;
    for (int v : ring)
        out.append(v);
    return out;
}

} // namespace

TEST(RingBuffer, DropsTheOldestWhenFullAndIteratesOldestFirst)
{
    RingBuffer<int> ring(3);
    EXPECT_TRUE(ring.isEmpty());
    EXPECT_THROW(ring.last(), std::logic_error);
    EXPECT_TRUE(ring.tail(600).isEmpty());

    for (int v = 1; v <= 5; ++v)
        ring.add(v);
    EXPECT_EQ(ring.length(), 3);
    EXPECT_EQ(items(ring), (QList<int>{3, 4, 5}));
    EXPECT_EQ(ring.last(), 5);
    EXPECT_EQ(ring.tail(2), (QList<int>{4, 5}));
    EXPECT_EQ(ring.tail(600), (QList<int>{3, 4, 5}));

    ring.clear();
    EXPECT_TRUE(ring.isEmpty());
    ring.add(9);
    EXPECT_EQ(items(ring), (QList<int>{9}));
}

TEST(Percentile, PicksTheRoundedIndexOfASortedList)
{
    struct Case {
        QList<double> sorted;
        double p;
        double expected;
    };
    const Case cases[] = {
        {{}, 50, 0},
        {{7}, 0, 7},
        {{7}, 95, 7},
        {{10, 20, 30, 40}, 50, 30}, // index round(1.5) = 2
        {{10, 20, 30, 40}, 150, 40},
        {{10, 20, 30, 40}, -5, 10},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 95, 11}, // index round(9.5) = 10
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(percentile(c.sorted, c.p), c.expected) << c.sorted.size() << " p=" << c.p;
}

TEST(RoundOneDecimal, RoundsHalvesAwayFromZero)
{
    EXPECT_DOUBLE_EQ(roundOneDecimal(12.25), 12.3);
    EXPECT_DOUBLE_EQ(roundOneDecimal(12.35), 12.4);
    EXPECT_DOUBLE_EQ(roundOneDecimal(-0.25), -0.3);
    EXPECT_EQ(roundedText(2.5), QStringLiteral("3"));
    EXPECT_EQ(roundedText(1999.4), QStringLiteral("1999"));
}

TEST(OperationStats, KeepsTotalsAndTheLast64DurationsForPercentiles)
{
    OperationStats stats(QStringLiteral("GET /x"));
    for (int i = 1; i <= 70; ++i)
        stats.add(i, i % 10 == 0);
    EXPECT_EQ(stats.count(), 70);
    EXPECT_EQ(stats.failures(), 7);
    EXPECT_DOUBLE_EQ(stats.totalMs(), 70 * 71 / 2);
    EXPECT_DOUBLE_EQ(stats.maxMs(), 70);
    EXPECT_DOUBLE_EQ(stats.lastMs(), 70);
    const QList<double> &recent = stats.recentSorted();
    ASSERT_EQ(recent.size(), 64);
    EXPECT_DOUBLE_EQ(recent.first(), 7); // 1..6 were overwritten
    EXPECT_DOUBLE_EQ(recent.last(), 70);

    OperationStats four;
    for (double ms : {40.0, 10.0, 30.0, 20.0})
        four.add(ms);
    EXPECT_DOUBLE_EQ(four.p50(), 30);
    four.add(5); // the cached order is dropped by every addition
    EXPECT_DOUBLE_EQ(four.recentSorted().first(), 5);
}

TEST(NormalizeRoute, TurnsPathsIntoStableKeys)
{
    const std::pair<QString, QString> cases[] = {
        {"", "/"},
        {"?tab=1", "/"},
        {"/match/42?x=1#top", "/match/:id"},
        {"/a//b", "/a//b"},
        {"/u/123e4567-e89b-12d3-a456-426614174000", "/u/:id"},
        {"/h/abcdefabcdefabcdefa", "/h/abcdefabcdefabcdefa"}, // 19 hexadecimal letters
        {"/h/ABCDEFabcdef0123456789", "/h/:id"},              // 24, either case
        {"/items/list", "/items/list"},
        {"/", "/"},
        {"/steam/76561198000000000/games", "/steam/:id/games"},
    };
    for (const auto &[path, key] : cases)
        EXPECT_EQ(normalizeRoute(path), key) << qPrintable(path);
}

TEST(FrameClass, ClassifiesByWorkAndSpan)
{
    struct Case {
        double work;
        double total;
        FrameClass expected;
    };
    const Case cases[] = {
        {16.7, 20, FrameClass::Smooth},  {16.71, 20, FrameClass::Jank},   {33.39, 40, FrameClass::Jank},
        {33.4, 40, FrameClass::Severe},  {99.9, 120, FrameClass::Severe}, {100, 120, FrameClass::Freeze},
        {10, 499.9, FrameClass::Smooth}, {10, 500, FrameClass::Freeze},
    };
    for (const Case &c : cases)
        EXPECT_EQ(classifyFrame(c.work, c.total), c.expected) << c.work << " / " << c.total;
}

TEST(RouteStats, SortsBySeverityThenWorstWork)
{
    auto route = [](qint64 jank, qint64 freeze, double worstWork) {
        RouteStats r;
        r.jank = jank;
        r.freeze = freeze;
        r.worstWorkMs = worstWork;
        return r;
    };
    EXPECT_LT(RouteStats::compareBySeverity(route(0, 1, 10), route(3, 0, 90)), 0); // 4 beats 3
    EXPECT_LT(RouteStats::compareBySeverity(route(2, 0, 50), route(2, 0, 20)), 0); // tie: worse work first
    EXPECT_EQ(RouteStats::compareBySeverity(route(2, 0, 20), route(2, 0, 20)), 0);

    RouteStats stats;
    stats.addFrame(FrameSample{0, 0, 40, 2, 45}); // severe
    stats.addFrame(FrameSample{0, 0, 5, 3, 600}); // freeze by span
    stats.addStall(300);
    stats.addStall(120);
    EXPECT_EQ(stats.frames, 2);
    EXPECT_EQ(stats.severe, 1);
    EXPECT_EQ(stats.freeze, 1);
    EXPECT_DOUBLE_EQ(stats.worstFrameMs, 600);
    EXPECT_DOUBLE_EQ(stats.worstWorkMs, 40);
    EXPECT_DOUBLE_EQ(stats.buildMsSum, 45);
    EXPECT_EQ(stats.stalls, 2);
    EXPECT_DOUBLE_EQ(stats.worstStallMs, 300);
    EXPECT_EQ(stats.severityScore(), 2 + 4 + 8);
}

TEST(CoachPersistedState, OnlyTheInMatchStatesAreLive)
{
    for (const char *live : {"DOTA_GAMERULES_STATE_HERO_SELECTION", "DOTA_GAMERULES_STATE_STRATEGY_TIME",
                             "DOTA_GAMERULES_STATE_PRE_GAME", "DOTA_GAMERULES_STATE_GAME_IN_PROGRESS"})
        EXPECT_TRUE(CoachPersistedState::isLive(QString::fromLatin1(live))) << live;
    for (const char *idle :
         {"DOTA_GAMERULES_STATE_POST_GAME", "DOTA_GAMERULES_STATE_WAIT_FOR_PLAYERS_TO_LOAD",
          "dota_gamerules_state_game_in_progress", ""})
        EXPECT_FALSE(CoachPersistedState::isLive(QString::fromLatin1(idle))) << idle;
    EXPECT_FALSE(CoachPersistedState::isLive(std::nullopt));
}
