/*
 * Exercises the building blocks of the settings screens: groups, rows, fields, result lines,
 * confirmations, chips, tags, headers and sliders. Tests either read a widget's state and geometry
 * directly or paint it and inspect the pixels. The shared fixture puts a widget into a fresh
 * window, and tests of timed behaviour move the project clock by hand with advance(), then drain
 * events where widgets still have to be laid out or removed. Since the fixture keeps one window at
 * a time, showing a second widget destroys the first.
 */
#include "presentation/screens/settings/widget/accent_caret.h"
#include "presentation/screens/settings/widget/settings_kit.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/utils/timer.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/motion/reveal.h"
#include "presentation/widgets/motion/shake.h"

#include "../../widgets/motion/motion_test_fixture.h"
#include "wait.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QStyle>
#include <QStyleHints>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

// A child with a known size hint and no height-for-width, so that positions in a layout can be
// worked out exactly.
class Box final : public QWidget {
public:
    explicit Box(QSize size = {200, 30}) : m_size(size) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

// Reveal remembers which keys have already played beyond a single widget. Forgetting them before
// and after each test keeps an entrance from being skipped because of an earlier test.
class SettingsKitTest : public test::MotionTest {
protected:
    SettingsKitTest() { Reveal::resetSeenKeysForTesting(); }
    ~SettingsKitTest() override { Reveal::resetSeenKeysForTesting(); }

    // Takes ownership of `widget` through the new window. Assigning that window deletes the
    // previous one with its children, so pointers from an earlier call must not be used
    // afterwards. The widget is parented before the window is shown, because a child added to a
    // visible window would stay hidden.
    template <typename W> W *show(W *widget, QSize size = {600, 400})
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        widget->setParent(window.get());
        widget->setGeometry(QRect(QPoint(0, 0), size));
        window->show();
        return widget;
    }

    // Gives `w` the height its layout wants at its width.
    static void fitHeight(QWidget *w)
    {
        // heightForWidth gives -1 for a widget without such a layout, in which case the size hint
        // decides. The events are drained so that child positions are settled before they are
        // read.
        const int h = w->heightForWidth(w->width());
        w->resize(w->width(), h > 0 ? h : w->sizeHint().height());
        test::drainEvents();
    }

    std::unique_ptr<QWidget> window;
};

} // namespace

TEST_F(SettingsKitTest, AGroupPutsHairlinesOnlyBetweenItsRows)
{
    struct Row {
        int rows;
        int hairlines;
    };
    // Lines stand between neighbours: three rows need two, a single row none, and an empty group
    // must not arrive at -1.
    for (const Row r : {Row{3, 2}, Row{1, 0}, Row{0, 0}}) {
        QList<QWidget *> children;
        for (int i = 0; i < r.rows; ++i)
            children.append(new Box);
        SettingsGroup group(QStringLiteral("HOTKEYS"), children);
        EXPECT_EQ(group.hairlines().size(), r.hairlines) << r.rows;
        EXPECT_EQ(group.rows().size(), r.rows);
    }

    auto *first = new Box;
    auto *second = new Box;
    auto *group = show(new SettingsGroup(std::nullopt, {first, second}));
    fitHeight(group);
    EXPECT_EQ(group->titleText(), nullptr);
    EXPECT_EQ(first->y(), SettingsGroup::kPaddingVertical) << "without a title the first row comes first";
    EXPECT_EQ(first->x(), SettingsGroup::kPaddingHorizontal);
    EXPECT_EQ(first->width(), group->width() - 2 * SettingsGroup::kPaddingHorizontal) << "rows stretch";
    const SettingsHairline *line = group->hairlines().first();
    // QRect::bottom() is the last row of pixels inside the rectangle, so bottom() + 1 is the first
    // free one: the hairline touches the row without a gap.
    EXPECT_EQ(line->y(), first->geometry().bottom() + 1);
    EXPECT_EQ(second->y(), line->geometry().bottom() + 1);

    // This call deletes the untitled group, so `group`, `first`, `second` and `line` are dead from
    // here on.
    auto *titled = show(new SettingsGroup(QStringLiteral("APP UPDATES"), {new Box}));
    fitHeight(titled);
    EXPECT_EQ(titled->titleText()->y(), SettingsGroup::kPaddingVertical + SettingsGroup::kTitleTopGap);
    EXPECT_EQ(titled->rows().first()->y(), titled->titleText()->geometry().bottom() + 1 + SettingsGroup::kTitleGap);
}

TEST_F(SettingsKitTest, ARowShowsTheSubtitleViewOverTheTextAndNothingForAnEmptyText)
{
    // Given both a text and a view, the row uses the view and leaves the text out.
    auto *view = new Box({80, 12});
    SettingsRow both({.title = QStringLiteral("Volume"), .subtitle = QStringLiteral("ignored"), .subtitleView = view});
    EXPECT_EQ(both.subtitle(), view);
    // The optional is set but its text is empty, which counts as no subtitle, so the row does not
    // reserve a blank line.
    SettingsRow empty({.title = QStringLiteral("Volume"), .subtitle = QString()});
    EXPECT_EQ(empty.subtitle(), nullptr);
    SettingsRow text({.title = QStringLiteral("Volume"), .subtitle = QStringLiteral("How loud the coach speaks")});
    auto *subtitle = qobject_cast<StyledText *>(text.subtitle());
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(subtitle->style(), AppTextStyles::small());
    EXPECT_EQ(text.titleText()->style(), AppTextStyles::title());
    SettingsRow dense({.title = QStringLiteral("Volume"), .dense = true});
    EXPECT_EQ(dense.titleText()->style(), AppTextStyles::control());

    // Leading, title column, trailing; padded 16 above and below.
    auto *leading = new Box({20, 20});
    auto *trailing = new Box({60, 24});
    auto *row = show(new SettingsRow({.title = QStringLiteral("Launch at login"), .trailing = trailing, .leading = leading}));
    // The height fit below depends on the width, so the width is set first. At 500 wide the last
    // column inside the row is 499.
    row->resize(500, row->height());
    fitHeight(row);
    EXPECT_EQ(leading->x(), 0);
    // The 20 is the width of the leading box, followed by the gap.
    EXPECT_EQ(row->titleText()->x(), 20 + SettingsRow::kLeadingGap);
    EXPECT_EQ(trailing->geometry().right(), 499);
    // The title column takes the space left over and reaches up to the trailing gap.
    EXPECT_EQ(trailing->x(), row->titleText()->geometry().right() + 1 + SettingsRow::kTrailingGap);
    EXPECT_EQ(row->titleText()->y() >= SettingsRow::kPadding, true);
}

TEST_F(SettingsKitTest, ALinkRowWithoutAnActionIsInertAndAnnouncedDisabled)
{
    int taps = 0;
    // Owns both rows until show() takes the column over through release().
    auto column = std::make_unique<QWidget>();
    auto *live = new SettingsLinkRow({.icon = QStringLiteral(":/assets/icons/person.svg"),
                                      .title = QStringLiteral("Performance monitor"),
                                      .onTap = [&] { ++taps; }},
                                     column.get());
    auto *inert = new SettingsLinkRow({.title = QStringLiteral("Coming soon")}, column.get());
    live->setGeometry(0, 0, 400, 60);
    inert->setGeometry(0, 80, 400, 60);
    show(column.release());

    EXPECT_EQ(live->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(inert->testAttribute(Qt::WA_SetCursor)) << "the cursor of what lies beneath";
    // Switching enabled off and on would bring back a pointing hand if the row set its cursor on
    // each enable change without looking at the missing action.
    inert->setEnabled(false);
    inert->setEnabled(true);
    EXPECT_FALSE(inert->testAttribute(Qt::WA_SetCursor)) << "not even after an enable change";
    EXPECT_EQ(inert->focusPolicy(), Qt::NoFocus);

    // The hover state is set directly, so the check does not depend on where the real pointer is.
    // Both rows count as hovered, but the box is drawn for the one with an action.
    for (SettingsLinkRow *row : {live, inert})
        row->states().set(WidgetState::Hovered, true);
    EXPECT_TRUE(live->showsHoverBox());
    EXPECT_TRUE(inert->isHovered());
    EXPECT_FALSE(inert->showsHoverBox());

    // The whole box takes the click, empty parts included.
    QTest::mouseClick(live, Qt::LeftButton, {}, QPoint(398, 30));
    // The inert row receives a click as well, and the count stays at 1.
    QTest::mouseClick(inert, Qt::LeftButton, {}, QPoint(200, 30));
    EXPECT_EQ(taps, 1);
    // A key press reaches the row through the focus, which the inert row refuses by its policy.
    live->setFocus();
    QTest::keyClick(live, Qt::Key_Return);
    EXPECT_EQ(taps, 2);

    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(live);
    QAccessibleInterface *b = QAccessible::queryAccessibleInterface(inert);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_FALSE(a->state().disabled);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Performance monitor"));
    EXPECT_EQ(b->role(), QAccessible::Button);
    // The widget itself is enabled at this point, so the announced state comes from the missing
    // action.
    EXPECT_TRUE(b->state().disabled);

    // The default trailing view is the chevron.
    auto *chevron = qobject_cast<SettingsIcon *>(inert->row()->trailing());
    ASSERT_NE(chevron, nullptr);
    EXPECT_EQ(chevron->path(), SettingsLinkRow::kChevronPath);
    EXPECT_EQ(chevron->sizeHint(), QSize(20, 20));
}

TEST_F(SettingsKitTest, AFieldShakesOncePerNewErrorMessage)
{
    QString changed;
    auto *field = show(new SettingsField({.label = QStringLiteral("API KEY"),
                                          .helper = QStringLiteral("From your account page"),
                                          .onChanged = [&](const QString &t) { changed = t; }}));
    // Steps run in order on one field, and `shakes` is the running total, not the count for that
    // step.
    struct Step {
        std::optional<QString> error;
        int shakes;
        bool helperShown;
    };
    const Step steps[] = {
        {QStringLiteral("Key is too short"), 1, false},
        {QStringLiteral("Key is too short"), 1, false}, // the same error stays: no shake
        {QStringLiteral("Key is not valid"), 2, false},
        {std::nullopt, 2, true},                        // cleared: no shake, the helper returns
        {QString(), 2, true},                           // empty counts as no error
        {QStringLiteral("Key is not valid"), 3, false},
    };
    // The count goes 1, 1, 2, 2, 2, 3. The last message had been shown before, but the field was
    // cleared in between, so it is new again and shakes.
    for (const Step &s : steps) {
        field->setError(s.error);
        EXPECT_EQ(field->shakeCount(), s.shakes) << qPrintable(s.error.value_or(QStringLiteral("<none>")));
        // The trigger handed to the shake widget equals the count, so a repeated message leaves it
        // unchanged and starts nothing.
        EXPECT_EQ(field->shake()->trigger(), s.shakes);
        ASSERT_NE(field->messageText(), nullptr);
        // The error is dereferenced in steps that show it; for nullopt the helper text is chosen
        // instead.
        EXPECT_EQ(field->messageText()->text(), s.helperShown ? QStringLiteral("From your account page") : *s.error);
        EXPECT_EQ(field->isInError(), !s.helperShown);
        EXPECT_EQ(field->labelText()->style().color,
                  field->isInError() ? field->style().error : field->style().label);
        EXPECT_EQ(field->inputStates().testFlag(WidgetState::Error), field->isInError());
    }
    // The clock has not been advanced since the last new error, so its shake is still running.
    EXPECT_TRUE(field->shake()->isShaking());

    field->lineEdit()->setText(QStringLiteral("abc"));
    EXPECT_EQ(changed, QStringLiteral("abc"));
    // Passing the field its own options imitates a rebuild by the host, which must not reset the
    // editor.
    field->setOptions(field->options()); // a rebuild keeps what the user typed
    EXPECT_EQ(field->text(), QStringLiteral("abc"));
}

TEST_F(SettingsKitTest, AFieldPicksItsKeyboardAndEditorFromItsLines)
{
    SettingsField single({.label = QStringLiteral("NAME")});
    EXPECT_NE(single.lineEdit(), nullptr);
    EXPECT_EQ(single.keyboardType(), Qt::ImhNone);
    EXPECT_EQ(single.editor()->inputMethodHints(), Qt::ImhNone);

    // More than one line switches from a line edit to a text edit, and the multi-line hint follows
    // without being asked for.
    SettingsField twoLines({.label = QStringLiteral("NOTE"), .maxLines = 2, .maxLength = 5});
    EXPECT_NE(twoLines.textEdit(), nullptr);
    EXPECT_EQ(twoLines.keyboardType(), Qt::ImhMultiLine);
    // Of the twelve characters the first five are kept, "far t", with the space counted.
    twoLines.textEdit()->setPlainText(QStringLiteral("far too long"));
    EXPECT_EQ(twoLines.text(), QStringLiteral("far t")) << "the limit holds without a counter";

    // A keyboard type that is given explicitly is kept, and the length limit is handed to the line
    // edit itself.
    SettingsField digits({.label = QStringLiteral("PORT"), .maxLength = 5, .keyboardType = Qt::ImhDigitsOnly, .mono = true});
    EXPECT_EQ(digits.keyboardType(), Qt::ImhDigitsOnly);
    EXPECT_EQ(digits.lineEdit()->maxLength(), 5);
    EXPECT_EQ(digits.lineEdit()->font().family(), AppTextStyles::code().font().family());

    SettingsField off({.label = QStringLiteral("LOCKED"), .enabled = false});
    EXPECT_FALSE(off.editor()->isEnabled());
    EXPECT_TRUE(off.inputStates().testFlag(WidgetState::Disabled));
}

namespace {

// Columns of `image` that hold a pixel of `rgb`, and the last column that holds any other
// visible pixel (the text), -1 when there is none.
struct Columns {
    QList<int> of;
    int lastOther = -1;
};
// One column can count for both results: `of` records that it holds the wanted colour, `lastOther`
// that it also holds another visible pixel.
Columns columnsOf(const QImage &picture, QRgb rgb)
{
    // Converts to a format with plain 8-bit alpha, so the tests on pixel values do not depend on
    // what the grab produced.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    Columns c;
    for (int x = 0; x < image.width(); ++x) {
        bool found = false;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb p = image.pixel(x, y);
            // The colour is compared without alpha and opacity is required separately, so a
            // half-transparent pixel of the caret colour counts as other content.
            if ((p & 0xFFFFFF) == (rgb & 0xFFFFFF) && qAlpha(p) == 255)
                found = true;
            else if (qAlpha(p) > 0)
                c.lastOther = x;
        }
        if (found)
            c.of.append(x);
    }
    return c;
}

// Focuses `w` in its active window and waits until it has the focus.
bool focus(QWidget *w)
{
    // A widget can hold the keyboard focus once its window is active, so activation comes first.
    // The focus may arrive later, hence the wait, and the result is false if it does not come.
    w->window()->activateWindow();
    QApplication::setActiveWindow(w->window());
    w->setFocus(Qt::OtherFocusReason);
    return test::waitUntil([w] { return w->hasFocus(); });
}

} // namespace

TEST_F(SettingsKitTest, TheFieldCursorIsAnAccentCaretThatBlinksWithTheFocus)
{
    // The flash time covers one full cycle, on and off, so half of it is the time between two
    // changes.
    const int halfFlash = QGuiApplication::styleHints()->cursorFlashTime() / 2;
    for (const int lines : {1, 2}) {
        SCOPED_TRACE(lines);
        auto *field = show(new SettingsField({.label = QStringLiteral("NAME"), .maxLines = lines}), {300, 160});
        QWidget *editor = field->editor();
        // A line edit paints its text on itself, a text edit on its viewport, so the pixels have
        // to be taken from there.
        QWidget *canvas = field->lineEdit() ? editor : field->textEdit()->viewport();
        // Either the style reports a caret width of zero or the text edit is set to zero; both
        // keep a second caret from being painted.
        EXPECT_EQ(editor->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, editor) == 0 ||
                      (field->textEdit() && field->textEdit()->cursorWidth() == 0),
                  true)
            << "Qt's own caret, in the text colour, is not drawn";
        ASSERT_TRUE(focus(editor));
        AccentCaret *caret = field->caret();
        ASSERT_NE(caret, nullptr);
        EXPECT_TRUE(caret->isOn());

        // Empty: at the start edge. After typing: just past the last glyph.
        const QRgb cursorColor = AppTheme::darkTheme()->input.cursorColor;
        Columns empty = columnsOf(canvas->grab().toImage(), cursorColor);
        // The caret fills as many columns as it is wide, so a second caret elsewhere would raise
        // the count.
        ASSERT_EQ(empty.of.size(), AccentCaret::caretWidth());
        EXPECT_LE(empty.of.first(), 4);
        QTest::keyClicks(editor, QStringLiteral("abc"));
        Columns typed = columnsOf(canvas->grab().toImage(), cursorColor);
        ASSERT_EQ(typed.of.size(), AccentCaret::caretWidth());
        // At least one glyph must be painted, or the comparisons with its last column would mean
        // nothing.
        ASSERT_GE(typed.lastOther, 0);
        // With the last text column at 30, for example, the caret has to start somewhere from 30
        // to 33.
        EXPECT_GT(typed.of.first(), typed.lastOther - 1) << "not inside the text";
        EXPECT_LE(typed.of.first(), typed.lastOther + 3) << "right after it";

        // It blinks on the project clock, shows again at once on typing and goes with the focus.
        advance(halfFlash);
        EXPECT_FALSE(caret->isOn());
        EXPECT_TRUE(columnsOf(canvas->grab().toImage(), cursorColor).of.isEmpty());
        advance(halfFlash);
        EXPECT_TRUE(caret->isOn());
        // Lets the caret go dark first, so that the key press has something to bring back.
        advance(halfFlash);
        QTest::keyClick(editor, Qt::Key_D);
        EXPECT_TRUE(caret->isOn());
        editor->clearFocus();
        EXPECT_FALSE(caret->isOn());
        advance(4 * halfFlash);
        EXPECT_FALSE(caret->isOn()) << "no blinking without the focus";
    }
}

TEST_F(SettingsKitTest, TheResultLineShowsForTwoSecondsAfterTheLastShow)
{
    ResultLineController controller;
    auto *line = show(new ResultLine(&controller));
    EXPECT_EQ(line->currentKey(), QStringLiteral("none"));
    // Counts notifications from here on, so building the line does not add to the number.
    QSignalSpy changes(&controller, &ResultLineController::changed);

    controller.show(QStringLiteral("Could not reach the coach"), true);
    EXPECT_EQ(controller.color(), controller.style().error);
    // The second show comes 1.5 s after the first and restarts the two seconds. The clear
    // therefore falls at 1.5 + 2 = 3.5 s, not at 2 s, and the error colour gives way to the normal
    // one.
    advance(1500);
    controller.show(QStringLiteral("Saved"));
    EXPECT_EQ(controller.text(), QStringLiteral("Saved"));
    EXPECT_EQ(controller.color(), controller.style().text);
    advance(1500); // 3 s after the first show: still up
    EXPECT_EQ(controller.text(), QStringLiteral("Saved"));
    advance(500);
    EXPECT_EQ(controller.text(), std::nullopt);
    // Two shows and one clear; a leftover timer of the first show would add a fourth.
    EXPECT_EQ(changes.count(), 3);
    // Time for the leaving line to finish its transition, after which the placeholder keyed "none"
    // is the one child left.
    advance(400);
    test::drainEvents();
    EXPECT_EQ(line->currentKey(), QStringLiteral("none"));
    EXPECT_EQ(line->stackedChildren().size(), 1);
}

TEST_F(SettingsKitTest, TheSameTextAgainOnlyChangesItsColour)
{
    ResultLineController controller;
    auto *line = show(new ResultLine(&controller));
    controller.show(QStringLiteral("Saved"));
    advance(200);
    test::drainEvents();
    // Remembered to tell a replaced child from a restyled one.
    QWidget *shown = line->currentChild();
    // The same text in the error colour swaps the child in place: the pointer differs, yet no
    // second child is stacked for a transition.
    controller.show(QStringLiteral("Saved"), true);
    EXPECT_EQ(line->stackedChildren().size(), 1) << "no transition";
    EXPECT_NE(line->currentChild(), shown);
    auto *label = line->currentChild()->findChild<StyledText *>(QStringLiteral("settings-result-line"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->style().color, controller.style().error);
    // The incoming line slides up from half its height below.
    controller.show(QStringLiteral("Other"));
    // One frame into the transition, when the line has begun to move but has not arrived.
    advance(16);
    QWidget *incoming = line->currentChild();
    EXPECT_GT(line->offsetOf(incoming), 0.0);
    // Half the height is where the slide starts; the tiny margin absorbs floating-point rounding.
    EXPECT_LE(line->offsetOf(incoming), incoming->sizeHint().height() / 2.0 + 1e-9);
}

TEST_F(SettingsKitTest, DisposingTheControllerCancelsThePendingClear)
{
    ResultLineController controller;
    QSignalSpy changes(&controller, &ResultLineController::changed);
    controller.show(QStringLiteral("Saved"));
    EXPECT_TRUE(controller.isClearPending());
    controller.dispose();
    EXPECT_FALSE(controller.isClearPending());
    // Well past the two seconds, so a clear that was still scheduled would have fired and raised
    // the count to 2.
    advance(3000);
    EXPECT_EQ(changes.count(), 1) << "nothing after dispose";
}

TEST_F(SettingsKitTest, AConfirmationIsTrueOnlyWhenConfirmed)
{
    // Makes animations end at once, so that dialogs open and close without moving the clock. The
    // setting is static and is switched back at the end for the tests that follow.
    AnimationTicker::setInstant(true);
    window = std::make_unique<QWidget>();
    window->resize(1000, 700);
    window->show();

    struct Row {
        const char *how;
        bool result;
    };
    // Four ways out of the dialog, of which the confirm button alone gives true.
    for (const Row r : {Row{"confirm", true}, Row{"cancel", false}, Row{"barrier", false}, Row{"escape", false}}) {
        QFuture<bool> answer = showSettingsConfirm(window.get(), QStringLiteral("All plugin patches are removed."),
                                                   QStringLiteral("Reset patches?"), QStringLiteral("Reset patches"),
                                                   true);
        // findChild returns the first route it meets, so the route of the previous pass has to be
        // gone by now.
        DialogRoute *route = window->findChild<DialogRoute *>();
        ASSERT_NE(route, nullptr);
        auto *dialog = qobject_cast<SettingsDialog *>(route->dialog());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->width(), 440);
        auto *confirm = dialog->findChild<CustomButton *>(QStringLiteral("settings-confirm-confirm"));
        auto *cancel = dialog->findChild<CustomButton *>(QStringLiteral("settings-confirm-cancel"));
        ASSERT_TRUE(confirm && cancel);
        EXPECT_EQ(confirm->text(), QStringLiteral("Reset patches"));
        EXPECT_EQ(confirm->look().fill, QRgb(0xFFFF4D4D)) << "destructive: red filled";
        EXPECT_EQ(confirm->look().foreground, QRgb(0xFF04080E));
        EXPECT_EQ(cancel->look().variant, ButtonVariant::Text);
        EXPECT_GT(confirm->x(), cancel->x()) << "the actions stand right-aligned, confirm last";
        // right() is the last column inside the button, which explains the extra 1 after the
        // padding.
        EXPECT_EQ(confirm->geometry().right(), dialog->width() - SettingsDialog::kPadding - 1);

        // The barrier click lands at (5, 5), in the corner of the 1000 by 700 window and outside
        // the 440 wide dialog; Escape goes to the route and not to a button.
        const QString how = QString::fromLatin1(r.how);
        if (how == QLatin1String("confirm"))
            confirm->activate();
        else if (how == QLatin1String("cancel"))
            cancel->activate();
        else if (how == QLatin1String("barrier"))
            QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
        else
            QTest::keyClick(route, Qt::Key_Escape);
        ASSERT_TRUE(test::waitUntil([&] { return answer.isFinished(); })) << r.how;
        EXPECT_EQ(answer.result(), r.result) << r.how;
        // Lets the finished route be removed before the next pass looks for one.
        test::drainEvents();
    }

    // Leaves out the button label and the destructive flag, so the label falls back to "Confirm"
    // and the fill to the theme's filled button.
    QFuture<bool> plain = showSettingsConfirm(window.get(), QStringLiteral("Sign out?"), QStringLiteral("Sign out"));
    auto *confirm = window->findChild<DialogRoute *>()->findChild<CustomButton *>(QStringLiteral("settings-confirm-confirm"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), QStringLiteral("Confirm"));
    EXPECT_EQ(confirm->look().fill, AppTheme::darkTheme()->filledButton.background) << "the primary form";
    // Deletes the route while it is open. The future has to finish with false even then, or its
    // holder would wait for good.
    window.reset(); // torn down without a choice
    ASSERT_TRUE(test::waitUntil([&] { return plain.isFinished(); }));
    EXPECT_FALSE(plain.result());
    AnimationTicker::setInstant(false);
}

TEST_F(SettingsKitTest, ChipsFitTheirLabelAndGlowOnlyOnceTheFillHasLanded)
{
    SettingsChip fitted({.label = QStringLiteral("A rather long chip label that cannot fit"), .fit = true});
    // Too narrow for the label at full size, so with `fit` the text is scaled down on one line.
    // The chip without `fit` below grows taller at the same width instead.
    fitted.resize(120, fitted.sizeHint().height());
    EXPECT_FALSE(fitted.hasHeightForWidth()) << "one line whatever the width";
    EXPECT_LT(fitted.labelScale(), 1.0);
    EXPECT_GT(fitted.labelScale(), 0.0);
    EXPECT_EQ(fitted.displayLabel(), QStringLiteral("A RATHER LONG CHIP LABEL THAT CANNOT FIT"));

    SettingsChip wrapping({.label = QStringLiteral("A rather long chip label that wraps")});
    EXPECT_GT(wrapping.heightForWidth(120), wrapping.sizeHint().height());

    SweepRelay relay;
    // Selected before the chips are built, because they take their edge and slot from the relay
    // during construction.
    relay.select(0);
    // The chips have no parent and are deleted by hand at the end, while the relay they took slots
    // from still exists.
    QList<SettingsChip *> chips;
    for (int i = 0; i < 4; ++i)
        chips.append(new SettingsChip({.label = QStringLiteral("Chip %1").arg(i), .selected = i == 0, .glow = true,
                                       .direction = relay.edgeFor(i == 0), .slot = relay.slot(i)}));
    EXPECT_TRUE(chips[0]->isGlowing());
    EXPECT_EQ(chips[0]->surface().params().restGlows.size(), 1);
    // The host's rebuild for a jump from 0 to 3.
    relay.select(3);
    for (int i = 0; i < 4; ++i) {
        // Copies the chip's present options and changes two of them, so label, glow and slot stay
        // as they were.
        SettingsChipOptions o = chips[i]->options();
        o.selected = i == 3;
        o.direction = relay.edgeFor(i == 3);
        chips[i]->setOptions(o);
    }
    EXPECT_TRUE(chips[3]->isSelected());
    EXPECT_FALSE(chips[3]->isGlowing()) << "no glow while the fill travels toward it";
    EXPECT_TRUE(chips[3]->surface().params().restGlows.isEmpty());
    // The two label colours serve as the measure of being covered: a chip under the travelling
    // fill takes the selected colour even when it is not the selected one.
    const QRgb onFill = chips[3]->style().labelColor(WidgetState::Selected);
    const QRgb plainLabel = chips[3]->style().labelColor({});
    EXPECT_EQ(chips[3]->labelColor(), onFill);
    bool middleCovered = false;
    // Twenty frames of 16 ms. Chip 1 lies between 0 and 3 and is covered briefly, so it is sampled
    // on every frame instead of once.
    for (int ms = 0; ms < 320; ms += 16) {
        advance(16);
        middleCovered = middleCovered || chips[1]->labelColor() == onFill;
    }
    EXPECT_TRUE(middleCovered) << "a passed-over label turns dark while covered";
    // Brings the total to 352 ms, by which time the fill has landed, the glow is lit and chip 1
    // has its plain label back.
    advance(32);
    EXPECT_TRUE(chips[3]->isGlowing()) << "the glow lights up when the travel lands";
    EXPECT_EQ(chips[1]->labelColor(), plainLabel);

    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(chips[3]);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_TRUE(node->state().selected);
    qDeleteAll(chips);
}

TEST_F(SettingsKitTest, ATagDrawsItsTextInItsOwnColourUnlessItIsTheHairline)
{
    SettingsTag plain(QStringLiteral("Smart"));
    EXPECT_EQ(plain.displayText(), QStringLiteral("SMART"));
    EXPECT_EQ(plain.color(), plain.style().border);
    EXPECT_EQ(plain.textColor(), plain.style().text);
    // Naming the hairline colour itself is the same as naming none.
    SettingsTag hairline(QStringLiteral("Smart"), plain.style().border);
    EXPECT_EQ(hairline.textColor(), plain.style().text);
    SettingsTag coloured(QStringLiteral("Repeats 30s"), 0xFF44D37A);
    // A colour other than the hairline is used for the text as well.
    EXPECT_EQ(coloured.textColor(), QRgb(0xFF44D37A));
    const double chipSize = *AppTextStyles::chip().size;
    // The size is tied to the chip style by the ratio 11 to 13, so the tag follows if the chip
    // text changes: a chip at 26 would give 22.
    EXPECT_DOUBLE_EQ(*coloured.textStyle().size, chipSize * 11.0 / 13.0);
}

TEST_F(SettingsKitTest, AHeaderPlaysOncePerKeyAndStandsStillAfterwards)
{
    // The last argument is the key under which the entrance is remembered.
    auto *first = show(new SettingsHeader(QStringLiteral("SETTINGS"), QStringLiteral("Settings"),
                                          QStringLiteral("Customise your coaching."), QStringLiteral("settings.header")));
    EXPECT_FALSE(first->isAtRest());
    EXPECT_TRUE(first->headlineReveal()->isEntering());
    // The body follows the headline with a short delay, so the two do not enter together.
    EXPECT_EQ(first->bodyReveal()->options().delay, 60ms);
    EXPECT_EQ(first->eyebrowText()->objectName(), QStringLiteral("settings-header-eyebrow"));
    EXPECT_EQ(first->headlineText()->objectName(), QStringLiteral("settings-header-headline"));
    advance(400);

    // Same key, new widget: the entrance has been played, so this header starts at rest. Showing
    // it also deletes `first`.
    auto *again = show(new SettingsHeader(QStringLiteral("SETTINGS"), QStringLiteral("Settings"), QString(),
                                          QStringLiteral("settings.header")));
    EXPECT_TRUE(again->isAtRest());
    EXPECT_FALSE(again->headlineReveal()->isEntering());
    EXPECT_EQ(again->bodyText(), nullptr) << "an empty body takes no line";

    // The headline stops at two lines.
    const QString longHeadline = QStringLiteral("A headline long enough to need three or more lines in a narrow header");
    ClampedText clamp(longHeadline, AppTextStyles::headline(), 2);
    // The line count tells how many lines the text would need, while the height stops at two,
    // rounded up to whole pixels so that the second line is not cut.
    EXPECT_GT(clamp.lineCountFor(120), 2);
    EXPECT_EQ(clamp.heightForWidth(120), int(std::ceil(2 * AppTextStyles::headline().lineHeight())));
}

TEST_F(SettingsKitTest, TheSliderLook)
{
    const SettingsSliderTheme theme = settingsSliderTheme();
    EXPECT_EQ(theme.activeTrackColor, QRgb(0xFF3D8BFF));
    EXPECT_EQ(theme.inactiveTrackColor, QRgb(0xFF0F1725));
    EXPECT_EQ(theme.disabledThumbColor, QRgb(0xFF7088A8));
    // The overlay is fully transparent, so no halo is painted around the thumb.
    EXPECT_EQ(qAlpha(theme.overlayColor), 0);
    EXPECT_DOUBLE_EQ(theme.trackHeight, 4);
    EXPECT_DOUBLE_EQ(theme.thumbRadius, 8);
    EXPECT_FALSE(theme.showValueIndicator);

    auto *slider = show(new ThemedSlider(theme), {228, 28});
    slider->setRange(0, 100);
    slider->setValue(50);
    // With equal insets on both sides the middle of 0 to 100 falls at half the width, 228 / 2 =
    // 114.
    EXPECT_NEAR(slider->thumbCentre().x(), 114, 1e-9) << "the track is inset by the overlay radius";
    // A click near the left end, at x = 14, jumps to the minimum instead of leaving the thumb at
    // 50.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(14, 14));
    EXPECT_EQ(slider->value(), 0);
}

TEST_F(SettingsKitTest, AChipsTapMayGiveTheChipNewOptions)
{
    // The tap's state lives in the callback itself; replacing the options frees the stored one.
    auto taps = std::make_shared<int>(0);
    SettingsChip chip({.label = QStringLiteral("Normal")});
    SettingsChip *self = &chip;
    // The captured 64-character string gives the callable state of its own. The tap replaces the
    // options that hold it while it is still running, so the chip has to keep the running callable
    // alive until it returns.
    chip.setOptions({.label = QStringLiteral("Normal"), .onTap = [self, taps, text = QString(64, QLatin1Char('x'))] {
                         ++*taps;
                         self->setOptions({.label = QStringLiteral("Large"), .selected = true});
                         EXPECT_EQ(text.size(), 64) << "the running tap is still whole";
                     }});
    chip.activate();
    EXPECT_EQ(*taps, 1);
    // What the tap set must remain; writing the old options back after the call would undo it.
    EXPECT_TRUE(chip.options().selected);
}
