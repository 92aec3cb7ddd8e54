/*
 * Exercises the minutes-and-seconds field and the wheel picker behind its clock button. The path
 * runs from the field's text to two wheel positions, through a dialog, and back to text once Set
 * is pressed; cancelling breaks it before the last step. The picker is also opened directly,
 * without a field, to check turning by keys, mouse wheel, drag and click. Dialogs are found
 * through the shared window, and closing is awaited because it does not finish within the tap.
 */
#include "presentation/screens/settings/coach_callouts/widget/mmss_picker_field.h"
#include "presentation/screens/settings/coach_callouts/widget/mmss_wheel_picker.h"

#include "presentation/screens/settings/coach_callouts/widget/info_hint.h"
#include "presentation/screens/settings/widget/settings_dialog.h"
#include "presentation/screens/settings/widget/settings_field.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/styled_text.h"

#include "wait.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

class MmssPickerFieldTest : public ::testing::Test {
protected:
    MmssPickerFieldTest()
    {
        window.resize(900, 700);
        window.show();
    }
    // Members are destroyed after this body, so events still queued are delivered while `window`
    // exists.
    ~MmssPickerFieldTest() override { test::drainEvents(); }

    // Makes a field owned by `window`. No layout is involved, so the height is taken from the size
    // hint by hand. Fields land on the same spot, and the looping tests delete theirs before
    // making the next one.
    MmssPickerField *field(const QString &text, int maxMinutes = 90, bool enabled = true)
    {
        auto *f = new MmssPickerField({.label = "Game clock time", .text = text, .maxMinutes = maxMinutes,
                                       .enabled = enabled, .info = QString("When it speaks.")},
                                      &window);
        f->setGeometry(20, 20, 300, f->sizeHint().height());
        f->show();
        test::drainEvents();
        return f;
    }

    // A route that has closed may still be a child of the window for a while, so it counts as no
    // route.
    DialogRoute *route() const
    {
        DialogRoute *r = window.findChild<DialogRoute *>();
        return r && !r->isClosed() ? r : nullptr;
    }
    // This and the helpers below that look inside the dialog dereference `route()`, so they need
    // an open one; tests assert that first or have just opened the picker.
    MmssWheel *wheel(const char *name) const { return route()->findChild<MmssWheel *>(name); }
    // Both wheels start at 0 and step by one, so an index is also the number of minutes or
    // seconds.
    std::pair<int, int> wheels() const
    {
        return {wheel("mmss-minute-wheel")->index(), wheel("mmss-second-wheel")->index()};
    }
    void press(const char *button) const { route()->findChild<CustomButton *>(button)->activate(); }
    bool closed() const { return test::waitUntil([this] { return route() == nullptr; }); }

    QWidget window;
};

} // namespace

TEST_F(MmssPickerFieldTest, TheWheelsOpenAtTheFieldsTimeAndSetWritesItBack)
{
    struct Case {
        QString text;
        int maxMinutes;
        std::pair<int, int> opensAt;
        QString written;
    };
    // A bare number is read as seconds, so "90" opens at 1:30. Text that does not parse, including
    // "1:5" with its single seconds digit, opens at 0:00. "6000" would be 100:00 and is held at
    // the 90-minute limit. "-75" is -2 * 60 + 45, so the minutes are held at 0 and 45 seconds
    // remain.
    const Case cases[] = {
        {"12:30", 90, {12, 30}, "12:30"},
        {"90", 90, {1, 30}, "1:30"},
        {"", 90, {0, 0}, "0:00"},
        {"soon", 90, {0, 0}, "0:00"},
        {"1:5", 90, {0, 0}, "0:00"},
        {"5400", 90, {90, 0}, "90:00"},
        {"6000", 90, {90, 0}, "90:00"},
        {"-75", 90, {0, 45}, "0:45"},
    };
    for (const Case &c : cases) {
        MmssPickerField *f = field(c.text, c.maxMinutes);
        f->clockButton()->activate();
        ASSERT_NE(route(), nullptr) << c.text.toStdString();
        EXPECT_EQ(route()->findChild<SettingsDialog *>()->titleText()->text(), "Game clock time");
        EXPECT_EQ(wheels(), c.opensAt) << c.text.toStdString();
        press("mmss-set");
        ASSERT_TRUE(closed());
        // The text is awaited separately because the picked value may reach the field after the
        // route has closed.
        ASSERT_TRUE(test::waitUntil([&] { return f->text() == c.written; })) << c.text.toStdString();
        delete f;
    }
}

TEST_F(MmssPickerFieldTest, TheWheelsOfferTheRangeAndTurnByWheelKeysAndDrag)
{
    // Starts at 0 seconds with a limit of one minute, which leaves two minute items and makes the
    // end stop quick to reach.
    QFuture<std::optional<int>> picked = showMmssWheelPicker(&window, 0, "Pick a duration", 1);
    MmssWheel *minutes = wheel("mmss-minute-wheel");
    MmssWheel *seconds = wheel("mmss-second-wheel");
    EXPECT_EQ(minutes->labels(), (QStringList{"0", "1"}));
    EXPECT_EQ(seconds->count(), 60);
    EXPECT_EQ(seconds->labels().first(), "00");
    EXPECT_EQ(seconds->labels().last(), "59");
    EXPECT_EQ(minutes->unitText()->text(), "min");
    EXPECT_EQ(seconds->unitText()->text(), "sec");
    EXPECT_EQ(route()->findChild<QWidget *>("mmss-wheel-box")->size(), QSize(260, 180));
    EXPECT_EQ(minutes->band().height(), 34);
    // One pixel of slack allows for an odd width that cannot be halved evenly.
    EXPECT_NEAR(minutes->width(), seconds->width(), 1) << "the wheels share the width";

    QTest::keyClick(minutes, Qt::Key_Down);
    QTest::keyClick(minutes, Qt::Key_Down); // held at the last minute
    EXPECT_EQ(minutes->index(), 1);
    QTest::keyClick(seconds, Qt::Key_End);
    EXPECT_EQ(seconds->index(), 59);
    QTest::keyClick(seconds, Qt::Key_Up);
    EXPECT_EQ(seconds->index(), 58);

    // One notch turns one item; scrolling up brings earlier items.
    const QPointF centre = seconds->band().center();
    // An angle delta of 120 is one notch of an ordinary mouse wheel, and positive means away from
    // the user, so 58 goes back to 57.
    QWheelEvent up(centre, seconds->mapToGlobal(centre), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(seconds, &up);
    EXPECT_EQ(seconds->index(), 57);

    // A drag of two items and a bit comes to rest on an item.
    const QPoint from = centre.toPoint();
    QTest::mousePress(seconds, Qt::LeftButton, {}, from);
    // Built by hand so that the event carries the left button as held, which is what makes the
    // move a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(0, 80)), seconds->mapToGlobal(QPointF(from + QPoint(0, 80))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(seconds, &move);
    // Offsets are counted in items, not pixels: 80 px over a 34 px band is about 2.35. On release
    // that settles to 2, and dragging down goes to earlier items, so 57 becomes 55.
    EXPECT_NEAR(seconds->dragOffset(), 80.0 / 34, 1e-9);
    QTest::mouseRelease(seconds, Qt::LeftButton, {}, from + QPoint(0, 80));
    EXPECT_EQ(seconds->index(), 55);
    EXPECT_EQ(seconds->dragOffset(), 0);
    // A click on the item under the band turns to it.
    QTest::mouseClick(seconds, Qt::LeftButton, {}, (centre + QPointF(0, 34)).toPoint());
    // The click was 34 px below the centre, exactly one item further down, so 55 becomes 56.
    EXPECT_EQ(seconds->index(), 56);

    press("mmss-set");
    ASSERT_TRUE(test::waitUntil([&] { return picked.isFinished(); }));
    // The result is total seconds: 1 * 60 + 56 = 116. The limit caps the minutes and leaves the
    // seconds free, hence a maximum of 119.
    EXPECT_EQ(picked.result(), 116) << "1:56; at most 1:59 with one minute";
}

TEST_F(MmssPickerFieldTest, CancelAClickOutsideAndEscapeLeaveTheText)
{
    for (const char *how : {"cancel", "outside", "escape"}) {
        MmssPickerField *f = field("12:30");
        f->clockButton()->activate();
        ASSERT_NE(route(), nullptr);
        // Turning a wheel first matters: the unchanged text below then shows that a real pick was
        // thrown away.
        QTest::keyClick(wheel("mmss-minute-wheel"), Qt::Key_Down);
        if (QString(how) == "cancel")
            press("mmss-cancel");
        else if (QString(how) == "outside")
            QTest::mouseClick(route(), Qt::LeftButton, {}, QPoint(5, 5));
        else
            QTest::keyClick(route(), Qt::Key_Escape);
        ASSERT_TRUE(closed()) << how;
        // Gives a late write the chance to arrive, so the text check would catch it.
        test::drainEvents();
        EXPECT_EQ(f->text(), "12:30") << how;
        delete f;
    }
}

TEST_F(MmssPickerFieldTest, AFieldShowsItsPartsAndADisabledOneIsInert)
{
    MmssPickerField *f = field("3:00");
    EXPECT_EQ(f->field()->labelText()->text(), "GAME CLOCK TIME");
    EXPECT_EQ(f->field()->lineEdit()->placeholderText(), "m:ss");
    EXPECT_EQ(f->clockButton()->toolTip(), "Pick time");
    ASSERT_NE(f->infoHint(), nullptr);
    EXPECT_EQ(f->infoHint()->message(), "When it speaks.");
    EXPECT_GT(f->infoHint()->x(), f->field()->labelText()->x()) << "the hint follows the label";
    // `QRect::right()` is the last pixel inside the rectangle, x + width - 1, so it is compared
    // with the box width less one.
    const QRect clock = f->clockButton()->geometry();
    EXPECT_EQ(clock.right(), f->field()->lineEdit()->width() - 1) << "the clock sits at the box's right end";
    EXPECT_EQ(f->contentOpacity(), 1.0);
    // There is no filtering while typing; text that does not parse is dealt with when the picker
    // opens.
    QTest::keyClicks(f->field()->lineEdit(), "x");
    EXPECT_EQ(f->text(), "3:00x") << "the field keeps whatever is typed";

    MmssPickerField *off = field("3:00", 90, false);
    EXPECT_EQ(off->contentOpacity(), 0.45);
    EXPECT_FALSE(off->field()->lineEdit()->isEnabled());
    QTest::keyClicks(off->field()->lineEdit(), "9");
    EXPECT_EQ(off->text(), "3:00");
    // Activated directly, without a mouse event, so the button itself has to refuse when the field
    // is disabled.
    off->clockButton()->activate();
    test::drainEvents();
    EXPECT_EQ(route(), nullptr) << "the clock does nothing";
}
