/*
 * Tests a wrapper that draws the eye to a launch button: on a request it scrolls the enclosing
 * area to the top, then plays one pulse of scale and glow. The curves are first sampled as plain
 * functions of time. The other tests steer a cue, a changeable location and two separate kinds of
 * progress: event loop turns, which carry the wait for the goals screen, and the test clock, which
 * carries scrolling, delay and pulse.
 */
#include "presentation/widgets/goals/launch_game_emphasis.h"

#include "presentation/providers/coached_session_cue.h"
#include "presentation/widgets/goals/goal_kit.h"

#include "../motion/motion_test_fixture.h"
#include "wait.h"

#include <QCoreApplication>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>

using namespace kestrevan;
using namespace std::chrono_literals;

TEST(LaunchGameEmphasisSequences, ScaleAndGlowOverTheRun)
{
    // A value of -1 means that column is not checked at that time. Scale peaks at 1.04 after 100
    // ms and is back at 1.0 by 200 ms, while the glow is full from 180 to 600 ms and gone at 780
    // ms.
    const struct {
        int ms;
        double scale;
        double glow;
    } rows[] = {
        {0, 1.0, 0.0}, {100, 1.04, -1}, {180, -1, 1.0}, {200, 1.0, 1.0},
        {400, 1.0, 1.0}, {600, 1.0, 1.0}, {780, 1.0, 0.0}, {900, 1.0, 0.0},
    };
    for (const auto &row : rows) {
        const auto t = std::chrono::milliseconds(row.ms);
        if (row.scale >= 0) {
            EXPECT_NEAR(LaunchGameEmphasis::scaleAt(t), row.scale, 1e-9) << row.ms;
        }
        if (row.glow >= 0) {
            EXPECT_NEAR(LaunchGameEmphasis::glowAt(t), row.glow, 1e-9) << row.ms;
        }
    }
    // The house curve starts fast: half-way up is well past half the rise.
    EXPECT_GT(LaunchGameEmphasis::scaleAt(50ms), 1.03);
    // 90 ms is half of the 180 ms rise, where a linear curve would give 0.5. The next line does
    // the same for the fade, half-way between 600 and 780 ms.
    EXPECT_GT(LaunchGameEmphasis::glowAt(90ms), 0.8);
    EXPECT_LT(LaunchGameEmphasis::glowAt(690ms), 0.2);
}

namespace {

// A goals page in a scroll area, scrolled down, with the emphasis on its launch button.
class LaunchGameEmphasisTest : public test::MotionTest {
protected:
    LaunchGameEmphasisTest()
    {
        area.resize(600, 400);
        page = new QWidget;
        // Far taller than the 400-pixel viewport, so the scroll bar can reach the 500 that
        // scrollDown() asks for.
        page->setMinimumSize(560, 2000);
        column = new QVBoxLayout(page);
        area.setWidget(page);
        area.show();
    }

    LaunchGameEmphasis *build()
    {
        // The location is read through the fixture on each call, so a test can change screens
        // after building.
        auto *emphasis = new LaunchGameEmphasis(
            new GoalPrimaryButton(QStringLiteral("Launch Game"), [] {}),
            CutShapeBorder(CutShapeBorder::kCutDefault), 0xFFC5DCFF, [this] { return location; }, &cue);
        column->addWidget(emphasis, 0, Qt::AlignLeft | Qt::AlignTop);
        column->addStretch(1);
        page->adjustSize();
        return emphasis;
    }
    // Pending layout events run first because setValue() clamps to the current range; before
    // layout the range could be too short. The assertion catches that case.
    void scrollDown()
    {
        QCoreApplication::processEvents();
        area.verticalScrollBar()->setValue(500);
        ASSERT_EQ(offset(), 500);
    }
    int offset() const { return area.verticalScrollBar()->value(); }
    // One turn of the event loop: what is posted meanwhile waits for the next.
    static void turn() { QCoreApplication::sendPostedEvents(); }

    // Declared before area so that it is destroyed after the widgets that hold a pointer to it.
    CoachedSessionCue cue;
    QScrollArea area;
    QWidget *page;
    QVBoxLayout *column;
    std::optional<QString> location = QStringLiteral("/goals");
};

} // namespace

TEST_F(LaunchGameEmphasisTest, BuiltAfterTheRequestItJumpsToTheTopAndPulses320msLater)
{
    location = std::nullopt; // no router: counts as on the goals screen
    scrollDown();
    // Requested before the widget exists, so the cue has to keep the request until the constructor
    // picks it up.
    cue.request();
    LaunchGameEmphasis *e = build();
    // Building alone must not scroll; the jump waits for the event loop.
    ASSERT_EQ(offset(), 500);
    EXPECT_EQ(e->generation(), 1);
    test::drainEvents();
    EXPECT_EQ(offset(), 0);
    EXPECT_TRUE(e->isLandTimerActive());
    advance(319);
    EXPECT_FALSE(e->isPulsing());
    EXPECT_DOUBLE_EQ(e->scale(), 1.0);
    EXPECT_DOUBLE_EQ(e->glow(), 0.0);
    advance(1);
    EXPECT_TRUE(e->isPulsing());
    // 300 ms into the pulse is on the glow's plateau, well after the scale has settled.
    advance(300);
    EXPECT_GT(e->glow(), 0.9);
    ASSERT_TRUE(e->glowLayer());
    EXPECT_EQ(e->glowLayer()->objectName(), QStringLiteral("launch-emphasis-glow"));
    EXPECT_TRUE(e->glowLayer()->isVisible());
    EXPECT_EQ(e->scaleLayer()->objectName(), QStringLiteral("launch-emphasis-scale"));
    // The glow shows just under the button, outside the wrapper.
    const QRect below(e->geometry().left(), e->geometry().bottom() + 4, e->width(), 6);
    const QImage glowing = page->grab(below).toImage();
    advance(500);
    EXPECT_FALSE(e->isPulsing());
    EXPECT_DOUBLE_EQ(e->glow(), 0.0);
    EXPECT_FALSE(e->glowLayer()->isVisible());
    EXPECT_NE(glowing, page->grab(below).toImage());
    // The request was used up, so a widget built later would not replay it.
    EXPECT_FALSE(cue.take());
}

TEST_F(LaunchGameEmphasisTest, OnAnotherScreenItWaitsFrameByFrameForTheGoalsScreen)
{
    location = QStringLiteral("/performance-profile");
    LaunchGameEmphasis *e = build();
    scrollDown();
    test::drainEvents();
    cue.request();
    // Five turns stay below kMaxArrivalRetries, so the widget is still waiting when the location
    // changes.
    for (int i = 0; i < 5; ++i)
        turn();
    EXPECT_EQ(offset(), 500);
    EXPECT_FALSE(e->isLandTimerActive());
    location = QStringLiteral("/goals");
    turn();
    // It arrived from elsewhere: a jump, then the pulse after 320 ms.
    EXPECT_EQ(offset(), 0);
    EXPECT_TRUE(e->isLandTimerActive());
    advance(319);
    EXPECT_FALSE(e->isPulsing());
    advance(1);
    EXPECT_TRUE(e->isPulsing());
}

TEST_F(LaunchGameEmphasisTest, AfterTenRetriesItLandsAnyway)
{
    location = QStringLiteral("/settings");
    LaunchGameEmphasis *e = build();
    scrollDown();
    cue.request();
    for (int i = 0; i < LaunchGameEmphasis::kMaxArrivalRetries; ++i)
        turn();
    EXPECT_EQ(offset(), 500);
    // One turn past the limit ends the wait, although the location never became the goals screen.
    turn();
    EXPECT_EQ(offset(), 0);
    EXPECT_TRUE(e->isLandTimerActive());
}

TEST_F(LaunchGameEmphasisTest, OnTheGoalsScreenItScrollsUpOver220msThenPulsesAtOnce)
{
    LaunchGameEmphasis *e = build();
    scrollDown();
    cue.request();
    test::drainEvents();
    EXPECT_GT(offset(), 0);
    test::advanceSettling(clock, 110ms);
    EXPECT_GT(offset(), 0);
    EXPECT_LT(offset(), 500);
    EXPECT_FALSE(e->isPulsing());
    // 110 + 130 = 240 ms, which leaves room for the frame that completes the 220 ms scroll.
    test::advanceSettling(clock, 130ms); // 220 ms and the last frame
    EXPECT_EQ(offset(), 0);
    test::advanceSettling(clock, 1ms);
    EXPECT_TRUE(e->isPulsing());
}

TEST_F(LaunchGameEmphasisTest, TwoRequestsBeforeTheScreenTakesOnePlayOnce)
{
    cue.request();
    cue.request();
    LaunchGameEmphasis *e = build();
    test::drainEvents();
    EXPECT_EQ(e->generation(), 1);
    advance(320);
    EXPECT_TRUE(e->isPulsing());
    advance(800);
    EXPECT_FALSE(e->isPulsing());
    // Long enough for a queued second pulse to show itself, had the two requests not been merged.
    advance(2000);
    EXPECT_FALSE(e->isPulsing());
}

TEST_F(LaunchGameEmphasisTest, ANewerRequestReplacesAPendingRun)
{
    LaunchGameEmphasis *e = build();
    location = QStringLiteral("/profile");
    // Made on another screen, so this run is still retrying when the second request replaces it.
    cue.request();
    turn();
    location = QStringLiteral("/goals");
    cue.request(); // arrives on the goals screen: no delay
    EXPECT_EQ(e->generation(), 2);
    test::drainEvents();
    test::advanceSettling(clock, 1ms);
    EXPECT_TRUE(e->isPulsing());
    // The first run (which would have waited 320 ms) never starts a second pulse.
    test::advanceSettling(clock, 800ms);
    // A pulse started by the first run at 320 ms would still be going at this point, about 800 ms
    // in.
    EXPECT_FALSE(e->isPulsing());
    EXPECT_FALSE(e->isLandTimerActive());
}

TEST_F(LaunchGameEmphasisTest, ReducedMotionOnlyScrollsToTheTop)
{
    MotionEnvironment::setReducedOverride(true);
    LaunchGameEmphasis *e = build();
    scrollDown();
    cue.request();
    test::drainEvents();
    EXPECT_EQ(offset(), 0);
    EXPECT_FALSE(e->isLandTimerActive());
    // Covers 1000 ms in 50 ms steps, past the 320 ms delay and far into any pulse that might
    // follow it.
    for (int i = 0; i < 20; ++i) {
        advance(50);
        EXPECT_FALSE(e->isPulsing());
        EXPECT_DOUBLE_EQ(e->scale(), 1.0);
        EXPECT_DOUBLE_EQ(e->glow(), 0.0);
    }
}
