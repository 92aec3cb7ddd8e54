#include "core/services/performance/perf_phase_clock.h"

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

// A clock with a route change at 1000 µs, a phase change at 2000 µs and hibernation from 3000 µs.
PerfPhaseClock withThreeChanges()
{
    PerfPhaseClock clock;
    clock.setRoute("/a", 10, 1000);
    clock.setPhase(PerfPhase::Hidden, 20, 2000);
    clock.setHibernating(true, 3000);
    return clock;
}

} // namespace

TEST(PerfPhaseClock, AFrameCountsForWhatWasCurrentWhenItBegan)
{
    struct Row {
        qint64 vsyncUs;
        const char *route;
        PerfPhase phase;
        bool hibernating;
    };
    const Row rows[] = {
        {500, "/", PerfPhase::Focused, false},
        {1000, "/", PerfPhase::Focused, false}, // begun at the very moment of the change: the old value
        {1001, "/a", PerfPhase::Focused, false},
        {2001, "/a", PerfPhase::Hidden, false},
        {3001, "/a", PerfPhase::Hidden, true},
    };
    const PerfPhaseClock clock = withThreeChanges();
    for (const Row &row : rows) {
        const PerfPlace place = clock.at(row.vsyncUs);
        EXPECT_EQ(place.route, QString::fromLatin1(row.route)) << row.vsyncUs;
        EXPECT_EQ(place.phase, row.phase) << row.vsyncUs;
        EXPECT_EQ(place.hibernating, row.hibernating) << row.vsyncUs;
    }
}

TEST(PerfPhaseClock, ChangesThatNoLaterFrameCanPrecedeAreForgotten)
{
    PerfPhaseClock clock = withThreeChanges();
    clock.noteFrame(2000);
    clock.noteFrame(1500); // an older frame does not move the newest back
    EXPECT_EQ(clock.newestFrameUs(), 2000);
    clock.prune();
    // The route and phase changes are gone; hibernation, stamped later, still reaches back.
    const PerfPlace place = clock.at(500);
    EXPECT_EQ(place.route, QStringLiteral("/a"));
    EXPECT_EQ(place.phase, PerfPhase::Hidden);
    EXPECT_FALSE(place.hibernating);
    EXPECT_TRUE(clock.at(3001).hibernating);
}

TEST(PerfPhaseClock, OnlyTheNewestEightChangesOfAKindAreKept)
{
    PerfPhaseClock clock;
    for (int i = 1; i <= 9; ++i)
        clock.setRoute(QStringLiteral("/r%1").arg(i), i, i * 100);
    EXPECT_EQ(clock.at(50).route, QStringLiteral("/r1")); // the change from "/" was dropped
    EXPECT_EQ(clock.at(901).route, QStringLiteral("/r9"));
}

TEST(PerfPhaseClock, ARouteChangeGivesTheTimeSpentOnTheRouteLeft)
{
    PerfPhaseClock clock;
    EXPECT_FALSE(clock.setRoute("/", 100, 1000)); // no change
    EXPECT_EQ(clock.setRoute("/goals", 250, 1000), 250);
    EXPECT_EQ(clock.setRoute("/x", 400, 1000), 150);
    EXPECT_EQ(clock.routeEnteredMs(), 400);
}
