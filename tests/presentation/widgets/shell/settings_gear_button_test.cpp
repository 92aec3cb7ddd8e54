/*
 * Checks how far the settings gear turns on hover and press, and which input counts as a press.
 * The target angle changes at once with the state, while the visible angle follows over the motion
 * fixture's time, so tests let the animation settle before comparing exact values.
 */
#include "presentation/widgets/shell/settings_gear_button.h"

#include "../motion/motion_test_fixture.h"

#include <QEnterEvent>
#include <QTest>

using namespace kestrevan;

namespace {

class SettingsGearButtonTest : public test::MotionTest {
protected:
    void enter(QWidget &w)
    {
        QEnterEvent event(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
        QCoreApplication::sendEvent(&w, &event);
    }
    void leave(QWidget &w)
    {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(&w, &event);
    }
    // One animation length plus 16 ms, so the turn has surely ended and exact comparison is
    // possible.
    void settle() { advance(int(SettingsGearButton::kDuration.count()) + 16); }
};

} // namespace

TEST_F(SettingsGearButtonTest, HoverAndPressTurnTheGear)
{
    int presses = 0;
    SettingsGearButton gear([&] { ++presses; });
    gear.resize(gear.sizeHint());
    gear.show();
    EXPECT_EQ(gear.objectName(), SettingsGearButton::kRotationKey);

    enter(gear);
    EXPECT_DOUBLE_EQ(gear.targetTurns(), 0.25);
    advance(150);
    EXPECT_GT(gear.turns(), 0.0);
    settle();
    EXPECT_DOUBLE_EQ(gear.turns(), 0.25);

    // The pointer is still over the gear, so pressing adds an eighth of a turn to the hover angle:
    // 0.25 plus 0.125 is 0.375. Releasing falls back to 0.25, not to zero.
    QTest::mousePress(&gear, Qt::LeftButton, {}, QPoint(4, 4));
    settle();
    EXPECT_DOUBLE_EQ(gear.turns(), 0.375);
    QTest::mouseRelease(&gear, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(presses, 1);
    settle();
    EXPECT_DOUBLE_EQ(gear.turns(), 0.25);

    leave(gear);
    settle();
    EXPECT_DOUBLE_EQ(gear.turns(), 0.0);
}

TEST_F(SettingsGearButtonTest, TheCurveOvershootsOnTheWayIn)
{
    SettingsGearButton gear({});
    gear.show();
    enter(gear);
    // The overshoot lies between start and end, so it is found by sampling every 10 ms and keeping
    // the highest angle.
    double peak = 0;
    for (int ms = 0; ms <= 320; ms += 10) {
        advance(10);
        peak = std::max(peak, gear.turns());
    }
    EXPECT_GT(peak, 0.25);
    EXPECT_DOUBLE_EQ(gear.turns(), 0.25);
}

TEST_F(SettingsGearButtonTest, ReducedMotionNeverTurns)
{
    // Reduced motion stops the turning only; the press must still reach the callback.
    MotionEnvironment::setReducedOverride(true);
    int presses = 0;
    SettingsGearButton gear([&] { ++presses; });
    gear.resize(gear.sizeHint());
    gear.show();
    enter(gear);
    QTest::mousePress(&gear, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_DOUBLE_EQ(gear.turns(), 0.0);
    QTest::mouseRelease(&gear, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(presses, 1);
    EXPECT_DOUBLE_EQ(gear.turns(), 0.0);
}

TEST_F(SettingsGearButtonTest, TheKeyboardPressesTooAndAReleaseOutsideDoesNot)
{
    int presses = 0;
    SettingsGearButton gear([&] { ++presses; });
    gear.resize(gear.sizeHint());
    gear.show();
    QTest::keyClick(&gear, Qt::Key_Return);
    QTest::keyClick(&gear, Qt::Key_Space);
    EXPECT_EQ(presses, 2);
    QTest::mousePress(&gear, Qt::LeftButton, {}, QPoint(4, 4));
    // Releasing away from the button cancels the press: the count stays at 2 and the pressed state
    // is cleared.
    QTest::mouseRelease(&gear, Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_EQ(presses, 2);
    EXPECT_FALSE(gear.pressed());
}
