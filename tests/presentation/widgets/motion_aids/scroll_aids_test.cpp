/*
 * Tests the scrolling and hover helpers: the hint that more content lies below, the animated mouse
 * wheel, and hover changes that are held back until the event loop turns. The scroll tests share a
 * fixture with a real scroll area inside the application's ticker mode, so a lifecycle change
 * mutes their animations just as it would in the layout. Animations advance only when a test moves
 * the clock, in frames of 16 ms, which is why many waits are multiples of 16. The hover tests need
 * no scroll area and drain the event queue instead.
 */
#include "presentation/widgets/motion_aids/hover_intent.h"
#include "presentation/widgets/motion_aids/scroll_animator.h"
#include "presentation/widgets/motion_aids/scroll_more_indicator.h"
#include "presentation/widgets/motion_aids/smooth_wheel_scroll.h"

#include "presentation/widgets/motion/lifecycle_ticker_mode.h"

#include "../motion/motion_test_fixture.h"
#include "wait.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

using L = LifecycleState;

constexpr int kViewport = 800;

// A scroll area whose viewport is exactly 800 high, over content of a chosen height, under the
// application's ticker mode as the main layout places it.
class ScrollFixture : public test::MotionTest {
protected:
    // With no frame and no scroll bars, the viewport takes the whole 800 pixels of the area. The
    // scroll range is therefore the content height minus 800, or 3200 for the default content.
    explicit ScrollFixture(int contentHeight = 4000)
    {
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        content = new QWidget;
        content->setFixedSize(400, contentHeight);
        scroll->setWidget(content);
        mode.reset(LifecycleTickerMode::app(scroll));
        mode->resize(400, kViewport);
        // The widget counts as shown and is laid out, but no window appears on the screen.
        mode->setAttribute(Qt::WA_DontShowOnScreen);
        mode->show();
        area = scroll;
        EXPECT_EQ(area->viewport()->height(), kViewport);
    }

    QScrollBar *bar() { return area->verticalScrollBar(); }
    void setContentHeight(int height)
    {
        content->setFixedHeight(height);
        // Lets posted layout work finish, so that the scroll range and whatever follows it are up
        // to date before the caller reads them.
        test::drainEvents();
    }

    // Sends a wheel event straight to the viewport and returns once it has been handled. Qt
    // reports a downward turn as negative, hence the changed sign. Only the pixel delta is set, so
    // a distance of 100 means exactly 100 pixels whatever the desktop's line setting is.
    void wheel(double pixelsDown)
    {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(0, -static_cast<int>(pixelsDown)), QPoint(0, 0),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false, Qt::MouseEventNotSynthesized,
                          QPointingDevice::primaryPointingDevice());
        QCoreApplication::sendEvent(area->viewport(), &event);
    }

    std::unique_ptr<LifecycleTickerMode> mode;
    QScrollArea *area = nullptr;
    QWidget *content = nullptr;
};

class ScrollMoreIndicatorTest : public ScrollFixture {};
class SmoothWheelScrollTest : public ScrollFixture {};

} // namespace

TEST_F(ScrollMoreIndicatorTest, ShowsOnlyWhileMoreThan96PixelsLieBelow)
{
    ScrollMoreIndicator hint(area);
    // What counts is the distance left, not the offset: with 500 pixels of range, offset 403
    // leaves 97 and shows the hint, while 404 leaves 96 and hides it. Content shorter than the
    // viewport has no range at all.
    const struct {
        int contentHeight;
        int offset;
        bool visible;
    } rows[] = {
        {kViewport, 0, false},      {kViewport + 96, 0, false}, {kViewport + 97, 0, true},
        {kViewport + 500, 403, true}, {kViewport + 500, 404, false}, {kViewport + 500, 500, false},
        {kViewport - 100, 0, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.contentHeight << " at " << row.offset);
        setContentHeight(row.contentHeight);
        bar()->setValue(row.offset);
        EXPECT_EQ(hint.isHintVisible(), row.visible);
    }
    // No area, no hint.
    hint.setController(nullptr);
    EXPECT_FALSE(hint.isHintVisible());
}

TEST_F(ScrollMoreIndicatorTest, FadesInOver260MsAndIgnoresThePointerWhileHidden)
{
    // Starting exactly at the threshold keeps the hint hidden, so the fade below begins from
    // opacity 0 when one more pixel is added.
    setContentHeight(kViewport + 96);
    ScrollMoreIndicator hint(area);
    EXPECT_TRUE(hint.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(hint.opacity(), 0.0);
    EXPECT_EQ(hint.toolTip(), QStringLiteral("More below"));

    setContentHeight(kViewport + 97);
    EXPECT_TRUE(hint.isHintVisible());
    EXPECT_FALSE(hint.testAttribute(Qt::WA_TransparentForMouseEvents));
    // Frames come every 16 ms: the last one before 260 ms is at 256.
    advance(128);
    EXPECT_GT(hint.opacity(), 0.0);
    EXPECT_LT(hint.opacity(), 1.0);
    advance(128);
    EXPECT_LT(hint.opacity(), 1.0);
    // The next frame falls at 272 ms, the first one past 260, and brings full opacity.
    advance(16);
    EXPECT_EQ(hint.opacity(), 1.0);
}

TEST_F(ScrollMoreIndicatorTest, ClickTargets)
{
    // A click moves 85 % of the viewport height, 680 of 800 pixels, and the result is held between
    // 0 and the maximum. From -500 that gives 180, from -1000 it gives -320 and so 0. With a
    // viewport of 0 the step is 0 too.
    const struct {
        double offset, viewport, max, target;
    } rows[] = {
        {0, 800, 100, 100},        // 100 above the end: exactly to the end
        {0, 800, 2000, 680},       // 2,000 above the end: 680 further
        {1000, 800, 3000, 1680},   // from the middle
        {-500, 800, 2000, 180},    // an overscrolled offset
        {-1000, 800, 2000, 0},     // never above the top
        {0, 0, 2000, 0},           // no viewport yet
    };
    for (const auto &row : rows)
        EXPECT_DOUBLE_EQ(ScrollMoreIndicator::clickTarget(row.offset, row.viewport, row.max), row.target)
            << row.offset << " " << row.max;
}

TEST_F(ScrollMoreIndicatorTest, AClickScrollsMostOfAPageOver420Ms)
{
    const struct {
        int aboveEnd;
        int expected;
    } rows[] = {{100, 100}, {2000, 680}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.aboveEnd);
        // The content is 800 pixels plus the row's value, so that value is also the maximum of the
        // scroll bar.
        setContentHeight(kViewport + row.aboveEnd);
        bar()->setValue(0);
        ScrollMoreIndicator hint(area);
        hint.resize(hint.sizeHint());
        hint.show();
        QTest::mouseClick(hint.button(), Qt::LeftButton, {}, hint.button()->rect().center());
        // 13 frames, about half of the animation: the bar has left 0 but has not arrived.
        advance(208);
        EXPECT_GT(bar()->value(), 0);
        EXPECT_LT(bar()->value(), row.expected);
        // The total is now 432 ms, or 27 frames. Frame 26 falls at 416 ms, still short of the end.
        advance(224); // the first frame at or after 420 ms
        EXPECT_EQ(bar()->value(), row.expected);
    }
}

TEST_F(ScrollMoreIndicatorTest, BobsSixPassesOnlyInTheForeground)
{
    // 50 pixels below are too few for a hint, so it is created hidden and becomes visible only
    // after the application has gone to the background.
    setContentHeight(kViewport + 50);
    setLifecycle(L::Hidden);
    ScrollMoreIndicator hint(area);
    setContentHeight(kViewport + 2000);
    // Visible in the background, but still.
    EXPECT_TRUE(hint.isHintVisible());
    EXPECT_FALSE(hint.isBobbing());

    setLifecycle(L::Resumed);
    EXPECT_TRUE(hint.isBobbing());
    // Up and down between −3 and +3.
    advance(704);
    EXPECT_NEAR(hint.bobOffset(), 0.0, 0.1);
    advance(688);
    EXPECT_NEAR(hint.bobOffset(), 3.0, 0.1);
    advance(1408);
    EXPECT_NEAR(hint.bobOffset(), -3.0, 0.1);
    // 2800 ms have gone by, so this stops at 8399 ms, one short of 6 times 1400.
    advance(4 * 1400 - 1);
    EXPECT_TRUE(hint.isBobbing());
    advance(1);
    EXPECT_FALSE(hint.isBobbing()) << "6 passes of 1400 ms, then it rests";

    // Leaving the foreground stops a running bob; returning plays 6 passes again.
    setLifecycle(L::Hidden);
    setLifecycle(L::Resumed);
    EXPECT_TRUE(hint.isBobbing());
    setLifecycle(L::Hidden);
    EXPECT_FALSE(hint.isBobbing());

    // Not visible: the return does nothing.
    bar()->setValue(bar()->maximum());
    setLifecycle(L::Resumed);
    EXPECT_FALSE(hint.isHintVisible());
    EXPECT_FALSE(hint.isBobbing());
}

TEST_F(SmoothWheelScrollTest, QuickStepsAddUpOnThePendingTarget)
{
    // The scroll area becomes the parent, so the object can be found as its child and is deleted
    // along with it.
    new SmoothWheelScroll(area);
    auto *smooth = area->findChild<SmoothWheelScroll *>();
    wheel(100);
    advance(30);
    wheel(100);
    advance(30);
    wheel(100);
    // Each step adds to the target still pending, not to the current position. Otherwise the
    // second and third steps, sent 30 ms apart, would lose the distance not yet covered.
    EXPECT_EQ(smooth->pendingTarget(), 300.0);
    EXPECT_LT(bar()->value(), 300) << "still on its way";
    // The animation is done 160 ms after the last step, and the target is cleared on arrival so
    // that the next step starts from the real position.
    advance(160);
    EXPECT_EQ(bar()->value(), 300);
    EXPECT_FALSE(smooth->pendingTarget().has_value());

    // Up again, past the top: clamped.
    wheel(-500);
    advance(160);
    EXPECT_EQ(bar()->value(), 0);
}

TEST_F(SmoothWheelScrollTest, AStepAtTheEndDoesNothingAndMutedTickersJump)
{
    auto *smooth = new SmoothWheelScroll(area);
    // The bar is already at 3200, so a target beyond it is clamped to the current value and no
    // animation starts.
    bar()->setValue(bar()->maximum());
    wheel(100);
    EXPECT_FALSE(smooth->pendingTarget().has_value());
    EXPECT_FALSE(ScrollAnimator::of(area)->isAnimating());
    EXPECT_EQ(bar()->value(), bar()->maximum());

    bar()->setValue(0);
    // Hidden mutes the tickers, and an animation without ticks would never arrive. The step is
    // therefore applied at once and leaves no target pending.
    setLifecycle(L::Hidden);
    EXPECT_FALSE(LifecycleTickerMode::tickerModeOf(area->viewport()));
    wheel(100);
    EXPECT_EQ(bar()->value(), 100) << "a jump, no animation";
    EXPECT_FALSE(smooth->pendingTarget().has_value());
}

TEST_F(SmoothWheelScrollTest, NotchesUseTheDesktopsLinesAndTouchpadsAreLeftAlone)
{
    // An angle of 120 is one notch of a wheel. It becomes the desktop's line count times the line
    // height given here, so 3 lines of 20 pixels would make 60. Turning down yields a positive
    // distance.
    QWheelEvent notch(QPointF(), QPointF(), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    EXPECT_DOUBLE_EQ(SmoothWheelScroll::wheelDelta(notch, 20), QApplication::wheelScrollLines() * 20.0);
    // Both deltas are set and point the same way, but the pixel value wins: 37 pixels up become
    // -37.
    QWheelEvent pixels(QPointF(), QPointF(), QPoint(0, 37), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
    EXPECT_DOUBLE_EQ(SmoothWheelScroll::wheelDelta(pixels, 20), -37.0);

    new SmoothWheelScroll(area);
    // The device is declared before the event because the event only points to it and must not
    // outlive it.
    const QPointingDevice touchpad(QStringLiteral("touchpad"), 99, QInputDevice::DeviceType::TouchPad,
                                   QPointingDevice::PointerType::Finger, QInputDevice::Capability::Scroll, 1, 0);
    QWheelEvent gesture(QPointF(10, 10), QPointF(10, 10), QPoint(0, -100), QPoint(0, -120), Qt::NoButton,
                        Qt::NoModifier, Qt::ScrollUpdate, false, Qt::MouseEventNotSynthesized, &touchpad);
    QCoreApplication::sendEvent(area->viewport(), &gesture);
    EXPECT_FALSE(ScrollAnimator::of(area)->isAnimating()) << "the area's own scrolling handles it";
}

namespace {

// The smallest possible host: a widget that is also a HoverIntent and registers itself in the
// constructor, so that hover changes have a widget to act on.
class HoverHost final : public QWidget, public HoverIntent {
public:
    HoverHost() { setHoverIntentHost(this); }
};

} // namespace

TEST(HoverIntentTest, AppliesAfterTheTurnAndOnlyRealChanges)
{
    HoverHost host;
    host.setHovered(true);
    EXPECT_FALSE(host.hovered()) << "not before the turn ends";
    // The wish is stored apart from the applied state until the queue is drained, so the two can
    // differ for the rest of the turn.
    EXPECT_EQ(host.pendingHover(), true);
    test::drainEvents();
    EXPECT_TRUE(host.hovered());
    EXPECT_EQ(host.hoverRebuilds(), 1);

    // In and out within one turn: nothing changes, no restyle.
    host.setHovered(false);
    host.setHovered(true);
    test::drainEvents();
    EXPECT_TRUE(host.hovered());
    EXPECT_EQ(host.hoverRebuilds(), 1);

    // The same value again is ignored.
    host.setHovered(true);
    // The value matches the applied state, so nothing is queued and no turn has to pass before the
    // check.
    EXPECT_FALSE(host.pendingHover().has_value());

    host.setHovered(false);
    test::drainEvents();
    EXPECT_FALSE(host.hovered());
    EXPECT_EQ(host.hoverRebuilds(), 2);
}

TEST(HoverIntentTest, EnterAndLeaveInOneTurnLeaveItUnhoveredWithoutARestyle)
{
    // The same cancelling as above, but for a host that was never hovered: the last wish of the
    // turn equals the starting state, so the rebuild count stays at 0.
    HoverHost host;
    host.setHovered(true);
    host.setHovered(false);
    test::drainEvents();
    EXPECT_FALSE(host.hovered());
    EXPECT_EQ(host.hoverRebuilds(), 0);
}
