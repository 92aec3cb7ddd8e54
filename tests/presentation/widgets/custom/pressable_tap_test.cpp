/*
 * Sends synthetic key, mouse, enter and leave events to a tappable widget and checks the results
 * in its tap callback, its state set, its surface and its painted pixels. The fixture places a
 * plain focusable widget and the target in one window, so that focus can move between them. The
 * target's callbacks write into fixture members, which the tests read back after sending events.
 * Whether the focus ring shows depends on the target's own focus and also on an input mode shared
 * by the whole process.
 */
#include "presentation/widgets/custom/focus_highlight.h"
#include "presentation/widgets/custom/interaction_states.h"
#include "presentation/widgets/custom/pressable_tap.h"

#include "../motion/motion_test_fixture.h"

#include <QPainter>
#include <QTest>

using namespace kestrevan;
using S = WidgetState;

namespace {

class PressableTapTest : public test::MotionTest {
protected:
    PressableTapTest()
    {
        // The mode lives in a singleton, so one left by an earlier test would otherwise carry over
        // into this one.
        FocusHighlight::instance().resetForTesting();
        window.resize(400, 200);
        other = new QWidget(&window);
        other->setFocusPolicy(Qt::StrongFocus);
        other->setGeometry(0, 0, 50, 50);
        tap = new PressableTap({.onTap = [this] { ++taps; },
                                .builder = [this](QPainter &, const QRectF &, WidgetStates s) { built = s; },
                                .shape = CutShapeBorder(CutShapeBorder::kCutSmall),
                                .contentSize = QSize(120, 40)},
                               &window);
        tap->setGeometry(100, 80, 120, 40);
        // Latches: a press that has already ended when the test looks still counts.
        QObject::connect(&tap->states(), &InteractionStates::changed, [this](WidgetStates s) {
            if (s.testFlag(S::Pressed))
                pressedSeen = true;
        });
        window.show();
        window.activateWindow();
        // Keyboard focus needs an active window, and hasFocus() stays false without one.
        QApplication::setActiveWindow(&window);
    }

    // Owns the two widgets below as their parent, so nothing else may delete them.
    QWidget window;
    QWidget *other;
    PressableTap *tap;
    int taps = 0;
    bool pressedSeen = false;
    WidgetStates built;
};

} // namespace

TEST_F(PressableTapTest, EnterSpaceAndKeypadEnterActivateOnceWithoutAPress)
{
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        QTest::keyClick(tap, key);
    }
    QTest::keyClick(tap, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(taps, 3);
    EXPECT_FALSE(pressedSeen); // keyboard activation skips the pressed state: no press animation
    EXPECT_FALSE(tap->surface().isTransforming());

    // Held keys repeat; only the first press activates. Other keys do nothing.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    // Sent by hand because keyClick cannot mark a key event as an auto-repeat.
    QApplication::sendEvent(tap, &repeat);
    QTest::keyClick(tap, Qt::Key_A);
    QTest::keyClick(tap, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(taps, 3);
}

TEST_F(PressableTapTest, AClickPressesReleasesAndActivatesUnlessReleasedOutside)
{
    QTest::mousePress(tap, Qt::LeftButton, {}, QPoint(60, 20));
    EXPECT_TRUE(tap->states().has(S::Pressed));
    EXPECT_TRUE(tap->surface().isPressed());
    // Activation waits for the release.
    EXPECT_EQ(taps, 0);
    QTest::mouseRelease(tap, Qt::LeftButton, {}, QPoint(60, 20));
    EXPECT_FALSE(tap->states().has(S::Pressed));
    EXPECT_EQ(taps, 1);

    QTest::mousePress(tap, Qt::LeftButton, {}, QPoint(60, 20));
    // The target is 120 wide, so a local x of 300 lies well outside it.
    QTest::mouseRelease(tap, Qt::LeftButton, {}, QPoint(300, 20)); // dragged away: cancelled
    EXPECT_FALSE(tap->states().has(S::Pressed));
    EXPECT_EQ(taps, 1);

    QTest::mouseClick(tap, Qt::RightButton, {}, QPoint(60, 20));
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(tap->cursor().shape() == Qt::PointingHandCursor);
}

TEST_F(PressableTapTest, HoverAndFocusReachTheStatesAndTheContent)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(105, 85));
    QApplication::sendEvent(tap, &enter);
    EXPECT_TRUE(tap->states().has(S::Hovered));
    // The builder runs only while painting, so `built` is stale until this grab.
    tap->grab();                             // paints
    EXPECT_TRUE(built.testFlag(S::Hovered)); // the builder restyles for the state
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(tap, &leave);
    EXPECT_FALSE(tap->states().has(S::Hovered));
}

TEST_F(PressableTapTest, TheRingShowsAfterKeyboardFocusAndHidesAfterAPointerPress)
{
    // Tab follows creation order here, so focus has to start on the widget created just before the
    // target.
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Tab); // keyboard navigation into the tap target
    ASSERT_TRUE(tap->hasFocus());
    EXPECT_TRUE(tap->states().has(S::Focused));
    EXPECT_EQ(FocusHighlight::instance().mode(), FocusHighlightMode::Keyboard);
    EXPECT_TRUE(tap->surface().isRingVisible());

    QTest::mouseClick(tap, Qt::LeftButton, {}, QPoint(60, 20)); // the pointer takes over
    EXPECT_TRUE(tap->hasFocus());
    EXPECT_EQ(FocusHighlight::instance().mode(), FocusHighlightMode::Pointer);
    EXPECT_FALSE(tap->surface().isRingVisible());

    // Shift moves no focus and activates nothing, so only the change of mode can show the ring
    // again.
    QTest::keyClick(tap, Qt::Key_Shift); // any key brings the rings back
    EXPECT_TRUE(tap->surface().isRingVisible());

    other->setFocus();
    EXPECT_FALSE(tap->states().has(S::Focused));
    EXPECT_FALSE(tap->surface().isRingVisible());
}

TEST_F(PressableTapTest, NewOptionsKeepTheTargetEnabled)
{
    tap->setEnabled(false);
    EXPECT_TRUE(tap->states().has(S::Disabled));
    EXPECT_TRUE(tap->cursor().shape() == Qt::ArrowCursor);
    QTest::keyClick(tap, Qt::Key_Return);
    EXPECT_EQ(taps, 0);

    PressableTapOptions options = tap->options();
    options.hoverLift = 1;
    // Setting options enables the target again even though only hoverLift changed. Code that wants
    // it to stay disabled must disable it after this call.
    tap->setOptions(options);
    EXPECT_FALSE(tap->states().has(S::Disabled));
    EXPECT_TRUE(tap->surface().params().enabled);
    EXPECT_EQ(tap->surface().params().hoverLift, 1);
    QTest::keyClick(tap, Qt::Key_Return);
    EXPECT_EQ(taps, 1);
}

TEST_F(PressableTapTest, AGrownOrLiftedTargetIsNotCutAtItsOwnEdges)
{
    PressableTap *solid = new PressableTap(
        {.builder = [](QPainter &p, const QRectF &r, WidgetStates) { p.fillRect(r, Qt::red); },
         .hoverLift = 1,
         .contentSize = QSize(100, 40)},
        &window);
    solid->setGeometry(200, 140, 100, 40);
    solid->show();
    // Grabs the window, not the target, because the pixels of interest lie outside the target's
    // own rectangle.
    const auto redAt = [&](QPoint at) {
        const QColor c = window.grab().toImage().pixelColor(at);
        return c.red() > 200 && c.green() < 60;
    };
    // At rest nothing shows outside the target.
    EXPECT_FALSE(redAt({199, 160}));
    EXPECT_FALSE(redAt({250, 139}));

    solid->states().set(S::Hovered, true);
    advance(200);
    // The pixel checks rely on this scale. A width of 100 grows to 102, 1 px a side, but a height
    // of 40 grows only to 40.8, 0.4 px a side, so row 139 is fully covered only with the lift
    // added.
    ASSERT_DOUBLE_EQ(solid->surface().scale(), 1.02);
    // Grown by 1 px on each side and lifted by 1: the rim beyond the widget is painted too.
    EXPECT_TRUE(redAt({199, 160}));
    EXPECT_TRUE(redAt({300, 160}));
    EXPECT_TRUE(redAt({250, 139}));
}
