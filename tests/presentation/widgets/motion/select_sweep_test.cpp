#include "presentation/widgets/motion/motion_curves.h"
#include "presentation/widgets/motion/select_sweep.h"
#include "presentation/widgets/motion/sweep_relay.h"

#include "motion_test_fixture.h"

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

class SelectSweepTest : public test::MotionTest {};

constexpr double kTravelMs = 320.0;

} // namespace

TEST_F(SelectSweepTest, SweepRectGrowsFromItsEdge)
{
    const QSizeF size(100, 40);
    struct Row {
        EdgeDirection direction;
        double t;
        QRectF rect;
    };
    const Row rows[] = {
        {EdgeDirection::Left, 0.25, QRectF(0, 0, 25, 40)},   {EdgeDirection::Right, 0.25, QRectF(75, 0, 25, 40)},
        {EdgeDirection::Up, 0.5, QRectF(0, 0, 100, 20)},     {EdgeDirection::Down, 0.5, QRectF(0, 20, 100, 20)},
        {EdgeDirection::Left, 1.7, QRectF(0, 0, 100, 40)},   {EdgeDirection::Right, -0.3, QRectF(100, 0, 0, 40)},
    };
    for (const Row &r : rows)
        EXPECT_EQ(SelectSweep::sweepRect(size, r.direction, r.t), r.rect)
            << qPrintable(edgeDirectionName(r.direction)) << ' ' << r.t;
}

TEST_F(SelectSweepTest, TheNewSegmentGrowsFromTheOldOneAndTheOldDrainsTowardIt)
{
    using E = EdgeDirection;
    struct Row {
        int selected, segment;
        std::optional<int> previous;
        E edge;
    };
    const Row rows[] = {
        {1, 1, std::nullopt, E::Left}, // first selection
        {1, 1, 1, E::Left},            // no change
        {2, 0, 1, E::Left},            // not involved
        {2, 2, 1, E::Left},            // moved right: the new one grows from its left
        {2, 1, 1, E::Right},           // ... and the old one drains to its right
        {0, 0, 1, E::Right},           // moved left: the new one grows from its right
        {0, 1, 1, E::Left},            // ... and the old one drains to its left
    };
    for (const Row &r : rows)
        EXPECT_EQ(SelectSweepDirection::forSegment(r.selected, r.segment, r.previous), r.edge)
            << r.selected << ' ' << r.segment;

    SelectSweepTravel travel;
    travel.select(2); // first: records only
    EXPECT_TRUE(travel.forward());
    travel.select(0);
    EXPECT_FALSE(travel.forward());
    EXPECT_EQ(travel.edgeFor(true), E::Right);
    travel.select(-1); // invalid: recorded, direction kept
    travel.select(1);  // from -1: no direction change
    EXPECT_FALSE(travel.forward());
    EXPECT_EQ(travel.lastIndex(), 1);
}

TEST_F(SelectSweepTest, HopShareAndItsTimings)
{
    struct Row {
        int jump;
        double share;
        double hopMs;  // s × 320
        double stepMs; // 0.6 s × 320
    };
    const Row rows[] = {
        {2, 1 / 2.2, 145.45, 87.27},
        {3, 1 / 2.8, 114.29, 68.57},
        {5, 0.25, 80.0, 48.0},
    };
    for (const Row &r : rows) {
        const double s = SweepRelay::hopShare(r.jump);
        EXPECT_NEAR(s, r.share, 1e-12) << r.jump;
        EXPECT_NEAR(s * kTravelMs, r.hopMs, 0.01) << r.jump;
        EXPECT_NEAR(0.6 * s * kTravelMs, r.stepMs, 0.01) << r.jump;
        // The destination's fill takes exactly the last hop share: d·e + s = 1.
        EXPECT_NEAR(r.jump * 0.6 * s + s, 1.0, 1e-12) << r.jump;
    }
}

TEST_F(SelectSweepTest, TravelSpansOfAJumpOverThreeSegments)
{
    const TravelPlan plan{3, SweepRelay::hopShare(3)};
    const MotionCurve enter = MotionCurves::enter();
    const MotionCurve accelerate = MotionCurves::standardAccelerate();
    const auto at = [](double ms) { return ms / kTravelMs; };
    struct Row {
        int hop;
        double ms;
        double start;
        double end;
    };
    const Row rows[] = {
        // The origin drains toward the destination during the first 114 ms.
        {0, 0, 0, 1},
        {0, 57.14, accelerate.transform(0.5), 1},
        {0, 114.29, 1, 1},
        // Segment 1: the leading edge crosses during 68.6–182.9 ms, the trailing edge 182.9–251.4 ms.
        {1, 68.57, 0, 0},
        {1, 125.71, 0, enter.transform(0.5)},
        {1, 182.86, 0, 1},
        {1, 217.14, accelerate.transform(0.5), 1},
        {1, 251.43, 1, 1},
        // Segment 2 follows one step later.
        {2, 137.14, 0, 0},
        {2, 320, 1, 1},
        // The destination fills from its near edge during the last 114 ms.
        {3, 205.71, 0, 0},
        {3, 262.86, 0, enter.transform(0.5)},
        {3, 320, 0, 1},
    };
    for (const Row &r : rows) {
        const TravelSpan span = SweepRelay::spanAt(plan, r.hop, at(r.ms));
        EXPECT_NEAR(span.start, r.start, 1e-3) << "hop " << r.hop << " at " << r.ms << " ms";
        EXPECT_NEAR(span.end, r.end, 1e-3) << "hop " << r.hop << " at " << r.ms << " ms";
    }
    // A travel that began from a partly drained origin and a destination already filling.
    const TravelPlan resumed{2, SweepRelay::hopShare(2), 0.25, 0.75, 0.4};
    EXPECT_NEAR(SweepRelay::spanAt(resumed, 0, 0).start, 0.25, 1e-12);
    EXPECT_NEAR(SweepRelay::spanAt(resumed, 0, 0).end, 0.75, 1e-12);
    EXPECT_NEAR(SweepRelay::spanAt(resumed, 2, 0).end, 0.4, 1e-12);
    EXPECT_NEAR(SweepRelay::spanAt(resumed, 2, 1).end, 1.0, 1e-12);
}

TEST_F(SelectSweepTest, AJumpOfThreeTravelsAcrossTheSegmentsOnTheClock)
{
    SweepRelay relay;
    int notifications = 0;
    QObject::connect(&relay, &SweepRelay::changed, [&] { ++notifications; });
    relay.select(0);
    EXPECT_FALSE(relay.isTravelling()) << "the first select only records";
    relay.select(3);
    ASSERT_TRUE(relay.isTravelling());
    EXPECT_TRUE(relay.forward());
    EXPECT_EQ(notifications, 0) << "nothing is announced from inside the host's build";
    EXPECT_EQ(relay.cueFor(3), (SweepCue{false, true}));
    EXPECT_EQ(relay.edgeFor(true), EdgeDirection::Left);

    const QSizeF size(100, 30);
    bool coveredSeen = false;
    int coveredFrom = -1;
    int coveredUntil = -1;
    for (int ms = 16; ms <= 320; ms += 16) {
        advance(16);
        if (!relay.isTravelling())
            break;
        const SweepCue cue = relay.cueFor(1);
        if (cue.covered && !coveredSeen) {
            coveredSeen = true;
            coveredFrom = ms;
        }
        if (!cue.covered && coveredSeen && coveredUntil < 0)
            coveredUntil = ms;
        EXPECT_TRUE(relay.cueFor(3).landing) << ms;
        EXPECT_EQ(relay.cueFor(0), SweepCue{}) << "the origin has no cue";
    }
    // Segment 1's middle is covered from its leading edge's half-way until its trailing edge's.
    EXPECT_TRUE(coveredSeen);
    EXPECT_GT(coveredFrom, 69);
    EXPECT_LT(coveredFrom, 183);
    EXPECT_GT(coveredUntil, 183);
    EXPECT_LE(coveredUntil, 256);
    EXPECT_GT(notifications, 10) << "every tick notifies";

    advance(32);
    EXPECT_FALSE(relay.isTravelling());
    EXPECT_EQ(relay.cueFor(3), SweepCue{}) << "the glow lights up once the fill lands";
    EXPECT_EQ(relay.fillRect(3, size), std::nullopt);
    EXPECT_EQ(relay.generation(), 2) << "started, then ended";
}

TEST_F(SelectSweepTest, ABackwardJumpMirrorsTheFills)
{
    SweepRelay relay;
    relay.select(3);
    relay.select(0);
    ASSERT_TRUE(relay.isTravelling());
    EXPECT_FALSE(relay.forward());
    EXPECT_EQ(relay.edgeFor(true), EdgeDirection::Right);
    const QSizeF size(100, 30);
    advance(144); // segment 1's leading edge is on its way
    const std::optional<TravelSpan> span = relay.travelSpan(1);
    ASSERT_TRUE(span);
    const std::optional<QRectF> fill = relay.fillRect(1, size);
    ASSERT_TRUE(fill);
    // It enters from the right: in the segment's own coordinates the span is mirrored.
    EXPECT_NEAR(fill->right(), 100.0 * (1 - span->start), 1e-9);
    EXPECT_NEAR(fill->left(), 100.0 * (1 - span->end), 1e-9);
    EXPECT_GT(fill->left(), 0.0);
    EXPECT_EQ(relay.fillRect(5, size), std::nullopt) << "outside the travel";
}

TEST_F(SelectSweepTest, ShortJumpsReducedMotionAndTheBackgroundStartNoTravel)
{
    struct Row {
        const char *name;
        int from, to;
        bool reduced;
        std::optional<LifecycleState> state;
    };
    const Row rows[] = {
        {"neighbour", 1, 2, false, std::nullopt},
        {"reduced", 0, 4, true, std::nullopt},
        {"background", 0, 4, false, LifecycleState::Inactive},
        {"same index", 2, 2, false, std::nullopt},
    };
    for (const Row &r : rows) {
        MotionEnvironment::setReducedOverride(r.reduced);
        if (r.state)
            setLifecycle(*r.state);
        SweepRelay relay;
        relay.select(r.from);
        relay.select(r.to);
        EXPECT_FALSE(relay.isTravelling()) << r.name;
        EXPECT_EQ(relay.lastIndex(), r.to) << r.name;
        MotionEnvironment::setReducedOverride(false);
        setLifecycle(LifecycleState::Resumed);
    }
}

TEST_F(SelectSweepTest, MinusOneClearsARunningTravelAndTheNextIndexStartsNothing)
{
    SweepRelay relay;
    relay.select(0);
    relay.select(4);
    ASSERT_TRUE(relay.isTravelling());
    const int generation = relay.generation();
    relay.select(-1);
    EXPECT_FALSE(relay.isTravelling());
    EXPECT_EQ(relay.generation(), generation + 1);
    relay.select(3);
    EXPECT_FALSE(relay.isTravelling());
    EXPECT_EQ(relay.lastIndex(), 3);
}

TEST_F(SelectSweepTest, ANewJumpContinuesFromWhatTheFillsShowNow)
{
    SweepRelay relay;
    relay.select(0);
    relay.select(3);
    advance(240); // the destination (3) is filling from its left edge
    const TravelSpan landing = *relay.travelSpan(3);
    ASSERT_GT(landing.end, 0.0);
    ASSERT_LT(landing.end, 1.0);
    relay.select(5);
    ASSERT_TRUE(relay.isTravelling());
    const TravelPlan plan = relay.plan();
    // The new origin (3) drains from the span it shows.
    EXPECT_NEAR(plan.originStart, landing.start, 1e-9);
    EXPECT_NEAR(plan.originEnd, landing.end, 1e-9);
    EXPECT_EQ(plan.distance, 2);

    // Going back to a destination that touches its near edge continues its fill.
    SweepRelay back;
    back.select(5);
    back.select(2); // backward travel: 2 fills from its right edge
    advance(240);
    const TravelSpan partial = *back.travelSpan(2);
    back.select(0); // still backward: 2 is now the origin; 0 takes no part yet
    EXPECT_NEAR(back.plan().originEnd, partial.end, 1e-9);
    EXPECT_DOUBLE_EQ(back.plan().landingStart, 0.0);

    // A destination whose fill already touches the edge facing the new origin continues from it.
    SweepRelay turn;
    turn.select(0);
    turn.select(4);
    advance(160); // segment 1 is covered up to its right edge, its trailing edge just leaving
    const TravelSpan covered = *turn.travelSpan(1);
    ASSERT_DOUBLE_EQ(covered.end, 1.0);
    turn.select(1); // back from 4: segment 1's right edge faces the new origin
    ASSERT_TRUE(turn.isTravelling());
    EXPECT_NEAR(turn.plan().landingStart, 1.0 - covered.start, 1e-9);
    EXPECT_GT(turn.plan().landingStart, 0.5);
}

TEST_F(SelectSweepTest, TheFillGrowsOnTheEntranceCurveAndDrainsFasterOnTheFlippedOne)
{
    SelectSweepFill fill(false, EdgeDirection::Left);
    fill.setSelected(true);
    advance(96);
    const double t = fill.controllerValue();
    EXPECT_NEAR(t, 96.0 / 180.0, 1e-9);
    EXPECT_NEAR(fill.sweepValue(), MotionCurves::enter().transform(t), 1e-12);
    EXPECT_EQ(fill.clipRect({100, 20}), SelectSweep::sweepRect({100, 20}, EdgeDirection::Left, fill.sweepValue()));
    advance(96);
    EXPECT_DOUBLE_EQ(fill.controllerValue(), 1.0);

    fill.setSelected(false);
    advance(48);
    EXPECT_NEAR(fill.controllerValue(), 1.0 - 48.0 / 120.0, 1e-9);
    EXPECT_NEAR(fill.sweepValue(), MotionCurves::exitReverse().transform(fill.controllerValue()), 1e-12);
    advance(80);
    EXPECT_DOUBLE_EQ(fill.controllerValue(), 0.0);
    EXPECT_EQ(fill.clipRect({100, 20}).width(), 0.0);
}

TEST_F(SelectSweepTest, ReducedMotionFadesAtFullSizeAndTheBackgroundSwitchesAtOnce)
{
    MotionEnvironment::setReducedOverride(true);
    SelectSweepFill fill(false);
    fill.setSelected(true);
    advance(64);
    EXPECT_EQ(fill.clipRect({100, 20}), QRectF(0, 0, 100, 20));
    EXPECT_NEAR(fill.opacity(), 64.0 / 120.0, 1e-9);
    advance(64);
    EXPECT_DOUBLE_EQ(fill.opacity(), 1.0);

    MotionEnvironment::setReducedOverride(false);
    setLifecycle(LifecycleState::Hidden);
    fill.setSelected(false);
    EXPECT_DOUBLE_EQ(fill.controllerValue(), 0.0);
    EXPECT_FALSE(fill.isAnimating());

    SelectSweepFill created(true);
    EXPECT_DOUBLE_EQ(created.controllerValue(), 1.0) << "a segment created selected is full at once";
}

TEST_F(SelectSweepTest, ARelayFillReplacesTheSegmentsOwnClipAndLabelsRebuildOnlyOnCueChanges)
{
    SweepRelay relay;
    relay.select(0);
    SelectSweepFill middle(false, relay.edgeFor(false), relay.slot(1));
    int builds = 0;
    SweepCueBuilder label(relay.slot(1), [&](const SweepCue &) { ++builds; });
    relay.select(3);
    advance(144);
    const QSizeF size(100, 30);
    EXPECT_EQ(middle.clipRect(size), *relay.fillRect(1, size));
    advance(320);
    EXPECT_FALSE(relay.isTravelling());
    EXPECT_EQ(middle.clipRect(size).width(), 0.0) << "back to its own (empty) sweep";
    // Covered once, uncovered once: two rebuilds for a whole travel.
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(label.cue(), SweepCue{});
    EXPECT_EQ(relay.slot(1), (SweepSlot{&relay, 1}));
    EXPECT_NE(qHash(relay.slot(1)), qHash(relay.slot(2)));
}
