/*
 * Tests the rules by which reported dot positions become a published set. The first frame commits
 * on the next turn of the clock, later moves wait for 150 ms of quiet, and an announced animation
 * holds everything back for 170 ms. Time comes from a manual clock, so nothing happens until a
 * test advances it, and the limits can be checked to the millisecond. Between commits,
 * positionsFor() scales the committed positions to the current plot size.
 */
#include "core/trend_chart/dot_position_settler.h"

#include "manual_clock.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kestrevan;
using namespace kestrevan::test;
using namespace std::chrono_literals;

namespace {

// A settler on the manual clock that records every publication.
class DotPositionSettlerTest : public ::testing::Test {
protected:
    DotPositionSettlerTest()
        : settler([this](const DotPositionSettler::Positions &accepted) { published.push_back(accepted); }, clock)
    {
        // The size comes before any report, since a commit stores it with the positions as the
        // base for later scaling.
        settler.setSize({600, 300});
    }

    // The first frame: dots at (10, 20) and (100, 200), committed on the next turn.
    void settleFirstFrame()
    {
        settler.report(0, {10, 20});
        settler.report(1, {100, 200});
        clock.advance(0ms);
        // Forgets the first publication, so the tests count only their own.
        published.clear();
    }

    // The order matters: members are built from top to bottom and destroyed in reverse. The
    // settler uses the clock and writes to the list, so both must exist before it and outlive it.
    ManualClock clock;
    std::vector<DotPositionSettler::Positions> published;
    DotPositionSettler settler;
};

TEST_F(DotPositionSettlerTest, TheFirstFrameCommitsOnTheNextTurnWithoutTheDebounce)
{
    settler.report(0, {10, 20});
    settler.report(1, {100, 200});
    // Within a batch the last report for a dot wins, so dot 0 is published at x = 12 and not at
    // 10.
    settler.report(0, {12, 20}); // joins the same batch
    EXPECT_TRUE(published.empty()) << "nothing inside the burst of paints";

    clock.advance(0ms);
    ASSERT_EQ(published.size(), 1u);
    const DotPositionSettler::Positions expected{{0, {12, 20}}, {1, {100, 200}}};
    EXPECT_EQ(published[0], expected);
    EXPECT_EQ(settler.committed(), expected);
    EXPECT_EQ(settler.committedSize(), QSizeF(600, 300));
}

TEST_F(DotPositionSettlerTest, SettledReportsWaitForAQuietDebounce)
{
    settleFirstFrame();
    settler.report(0, {20, 20});
    clock.advance(100ms);
    settler.report(0, {30, 20}); // restarts the wait
    // The second report came at 100 ms, so the commit is due at 250 ms. This reaches 249 ms, and
    // the next step completes the wait.
    clock.advance(149ms);
    EXPECT_TRUE(published.empty());
    clock.advance(1ms);
    ASSERT_EQ(published.size(), 1u);
    // Only dot 0 moved, so only it is published; dot 1 is not repeated.
    EXPECT_EQ(published[0], (DotPositionSettler::Positions{{0, {30, 20}}}));
}

TEST_F(DotPositionSettlerTest, NothingCommitsInsideTheAnimationWindowHoweverManyFrames)
{
    settleFirstFrame();
    settler.expectAnimation();
    // The 150 ms transition paints a frame every 10 ms.
    for (int frame = 1; frame <= 16; ++frame) {
        settler.report(0, {10.0 + frame * 5, 20});
        settler.report(1, {100, 200.0 - frame * 5});
        clock.advance(10ms);
    }
    EXPECT_TRUE(published.empty()) << "160 ms in";
    // The window runs for 170 ms from the announcement, however often dots are reported inside it.
    clock.advance(9ms);
    EXPECT_TRUE(published.empty()) << "169 ms in";
    clock.advance(1ms);
    ASSERT_EQ(published.size(), 1u) << "one commit when the window ends";
    // The positions of the last frame: 10 + 16 × 5 = 90 and 200 − 16 × 5 = 120. That frame was
    // reported at 150 ms, so an ordinary debounce would have waited until 300 ms.
    EXPECT_EQ(published[0], (DotPositionSettler::Positions{{0, {90, 20}}, {1, {100, 120}}}));
    // Long enough for a leftover debounce to fire; the commit at the window's end must be the only
    // one.
    clock.advance(1s);
    EXPECT_EQ(published.size(), 1u);
}

TEST_F(DotPositionSettlerTest, AnotherAnnouncedAnimationRestartsTheWindow)
{
    settleFirstFrame();
    settler.expectAnimation();
    settler.report(0, {50, 20});
    clock.advance(100ms);
    settler.expectAnimation();
    // The second window started at 100 ms and ends at 270 ms. This stops at 269 ms, well past the
    // 170 ms at which the first would have ended.
    clock.advance(169ms);
    EXPECT_TRUE(published.empty());
    clock.advance(1ms);
    EXPECT_EQ(published.size(), 1u);
}

TEST_F(DotPositionSettlerTest, MovesUnderHalfAPixelAreIgnored)
{
    settleFirstFrame();
    // The distance is measured in a straight line from the settled place, (10, 20), and exactly
    // 0.5 px already counts as a move.
    const struct {
        QPointF to;
        bool accepted;
    } cases[] = {
        {{10.4, 20}, false},
        {{10, 20.4}, false},
        {{10.3, 20.3}, false}, // 0.42 px diagonally
        {{10.5, 20}, true},
        {{10, 19.5}, true},
        {{10.4, 20.4}, true}, // 0.57 px diagonally
    };
    for (const auto &c : cases) {
        published.clear();
        settler.report(0, c.to);
        EXPECT_EQ(settler.isCommitScheduled(), c.accepted) << c.to.x() << ", " << c.to.y();
        clock.advance(150ms);
        EXPECT_EQ(published.size(), c.accepted ? 1u : 0u) << c.to.x() << ", " << c.to.y();
        // An accepted row has moved the settled place, and the next row is measured from (10, 20).
        // Ignored rows leave it where it was.
        if (c.accepted)
            settler.report(0, {10, 20}), clock.advance(150ms); // back to the start for the next row
    }
}

TEST_F(DotPositionSettlerTest, ADotThatMovesAwayAndBackWithinABurstPublishesNothing)
{
    settleFirstFrame();
    settler.report(0, {40, 20});
    // Only 0.2 px from the settled place, so the earlier move to x = 40 is dropped, and the
    // settled place stays at exactly 10 rather than 10.2.
    settler.report(0, {10.2, 20}); // back near its settled place
    clock.advance(150ms);
    EXPECT_TRUE(published.empty());
    EXPECT_EQ(settler.committed().at(0), QPointF(10, 20));
}

TEST_F(DotPositionSettlerTest, PositionsScaleWithThePlotBetweenCommits)
{
    settleFirstFrame();
    // Each axis scales on its own by new size over committed size, 600 × 300. For 300 × 150 both
    // factors are 0.5, so (100, 200) becomes (50, 100).
    const struct {
        QSizeF size;
        QPointF dot1;
    } cases[] = {
        {{600, 300}, {100, 200}},
        {{900, 300}, {150, 200}}, // x × 1.5, heights unchanged
        {{300, 150}, {50, 100}},
        {{0, 300}, {100, 200}}, // an empty plot keeps them unscaled
        {{900, -1}, {100, 200}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(settler.positionsFor(c.size).at(1), c.dot1) << c.size.width() << " × " << c.size.height();
}

TEST_F(DotPositionSettlerTest, AZeroSizedCommitLeavesPositionsUnscaled)
{
    // Replaces the fixture's size before the first commit. With a committed width of 0 there is no
    // ratio to scale by, so the positions come back as reported.
    settler.setSize({0, 0});
    settler.report(0, {10, 20});
    clock.advance(0ms);
    EXPECT_EQ(settler.committedSize(), QSizeF(0, 0));
    EXPECT_EQ(settler.positionsFor({900, 300}).at(0), QPointF(10, 20));
}

TEST_F(DotPositionSettlerTest, NothingIsPublishedAfterDispose)
{
    settler.report(0, {10, 20});
    settler.dispose();
    clock.advance(1s);
    EXPECT_TRUE(published.empty()) << "the first commit was cancelled";

    // A second settler on the same clock, disposed in the middle of an animation window instead of
    // before its first commit.
    DotPositionSettler animating([this](const DotPositionSettler::Positions &p) { published.push_back(p); }, clock);
    animating.report(0, {10, 20});
    clock.advance(0ms);
    published.clear();
    animating.expectAnimation();
    animating.report(0, {60, 20});
    animating.dispose();
    // Calls after dispose() must be harmless: neither the report nor the announcement may start a
    // timer, which the count of pending timers confirms.
    animating.report(1, {5, 5});
    animating.expectAnimation();
    clock.advance(1s);
    EXPECT_TRUE(published.empty());
    EXPECT_EQ(clock.pendingTimers(), 0);
}

} // namespace
