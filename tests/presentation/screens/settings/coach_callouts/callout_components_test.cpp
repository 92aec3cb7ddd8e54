/*
 * Checks the smaller callout widgets one by one: role selector, icons, info hint, buttons, row
 * frame, phrase line, segment bar and clash dialog. Most are put into a shared, shown window
 * through `place()`, which lets events run so that sizes can be read at once. Dialogs are reached
 * through `openDialog()`, closed by a button or Escape, and then waited for, since closing isn't
 * immediate. Icons are painted into an image instead, and their pixels are counted.
 */
#include "presentation/screens/settings/coach_callouts/widget/callout_clash_dialog.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_role_selector.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_rule_row.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_section.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_segment_bar.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_text_button.h"
#include "presentation/screens/settings/coach_callouts/widget/info_hint.h"
#include "presentation/screens/settings/widget/settings_chip.h"
#include "presentation/screens/settings/widget/settings_dialog.h"
#include "presentation/widgets/coach_callouts/callout_icon.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/motion/sweep_relay.h"

#include "wait.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

class CalloutComponentsTest : public ::testing::Test {
protected:
    CalloutComponentsTest()
    {
        window.resize(900, 700);
        window.show();
    }
    // Runs before the members are destroyed, so events still queued are handled while `window`
    // exists.
    ~CalloutComponentsTest() override { test::drainEvents(); }

    template <typename W> W *place(W *widget, QRect geometry = {20, 20, 600, 120})
    {
        // Reparenting hands the widget to `window`, which deletes it, so callers never do. It
        // comes before `show()` because changing a widget's parent hides it.
        widget->setParent(&window);
        widget->setGeometry(geometry);
        widget->show();
        test::drainEvents();
        return widget;
    }

    // Where the dialog of the open route is, or none.
    SettingsDialog *openDialog() const
    {
        // Looks at one route only. If that one is closed the result is null, even if another is
        // open, so tests let a dialog close and drain events before they open the next.
        DialogRoute *route = window.findChild<DialogRoute *>();
        return route && !route->isClosed() ? qobject_cast<SettingsDialog *>(route->dialog()) : nullptr;
    }

    QWidget window;
};

// The share of a painted icon's pixels in `color`.
int calloutTintedPixels(int icon, QRgb color)
{
    // The result is a number of pixels, not a fraction of the 1600 in the image. It is -1 when
    // `paint()` reports that it drew nothing, which keeps a missing icon apart from one with no
    // opaque pixel.
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const bool drawn = CalloutIcon::paint(painter, QRectF(0, 0, 40, 40), icon, color);
    // The painter has to finish before the image is read.
    painter.end();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255) {
                // Only fully opaque pixels are compared. Smoothed edges are partly transparent,
                // and rounding in the premultiplied format could shift their colour slightly.
                EXPECT_EQ(image.pixel(x, y), color) << icon;
                ++count;
            }
    return drawn ? count : -1;
}

} // namespace

TEST_F(CalloutComponentsTest, RoleTapsComputeTheNewList)
{
    struct Case {
        QStringList current;
        QString tapped;
        QStringList next;
    };
    // "all" and single roles exclude each other. A role tapped while "all" or nothing is selected
    // becomes the whole list, and removing the last role gives "all" again, so the result is never
    // empty. Tapping "all" drops the other roles.
    const Case cases[] = {
        {{"all"}, "carry", {"carry"}},
        {{}, "carry", {"carry"}},
        {{"carry"}, "carry", {"all"}},
        {{"carry"}, "mid", {"carry", "mid"}},
        {{"carry", "mid"}, "carry", {"mid"}},
        {{"carry", "mid"}, "all", {"all"}},
        {{"all"}, "all", {"all"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CalloutRoleSelector::nextRoles(c.current, c.tapped), c.next) << c.current.join(',').toStdString() << " + "
                                                                                << c.tapped.toStdString();

    // The second tap on "carry" reports "all", which shows that the selector keeps its own list
    // between taps and doesn't wait for the caller to send the new one back.
    QList<QStringList> reported;
    auto *selector = place(new CalloutRoleSelector({"all"}, [&](const QStringList &r) { reported.append(r); }),
                           {20, 20, 700, 200});
    EXPECT_TRUE(selector->chip("all")->isSelected());
    selector->chip("carry")->activate();
    selector->chip("carry")->activate();
    EXPECT_EQ(reported, (QList<QStringList>{{"carry"}, {"all"}}));
    EXPECT_TRUE(selector->chip("all")->isSelected());
    EXPECT_FALSE(selector->chip("carry")->isSelected());

    selector->setRoles({"mid", "hard_support"});
    QStringList selected;
    // Goes through the chips in a fixed order, so the expected list doesn't depend on how the
    // selector stores its roles.
    for (const QString &key : {"all", "carry", "mid", "offlane", "soft_support", "hard_support"})
        if (selector->chip(key)->isSelected())
            selected.append(key);
    EXPECT_EQ(selected, (QStringList{"mid", "hard_support"}));
    EXPECT_EQ(selector->chip("soft_support")->displayLabel(), "SOFT SUPPORT");
    EXPECT_EQ(selector->hint()->message(), CalloutRoleSelector::kHint);
}

TEST_F(CalloutComponentsTest, IconsComeFromTheTableElseTheProjectSetTinted)
{
    namespace ci = callout_icons;
    // Icons in the table have their own glyph file. The limit of 20 pixels is low because thin
    // outlines leave few fully opaque pixels even at 40 by 40.
    for (const int icon : {ci::add, ci::remove, ci::check, ci::close, ci::search, ci::accessTime, ci::infoOutline,
                           ci::arrowDropDown, ci::volumeUpOutlined, ci::recordVoiceOverOutlined, ci::alarmAddOutlined,
                           ci::ruleOutlined, ci::warningAmber}) {
        EXPECT_TRUE(CalloutIcon::glyphPath(icon).startsWith(":/assets/icons/callouts/")) << icon;
        EXPECT_GT(calloutTintedPixels(icon, 0xFF3D8BFF), 20) << icon;
    }
    // This one isn't in the table: its glyph path is empty and `sourceFor()` names the project's
    // own icon instead. It still has to be painted in the requested colour.
    const int chevronRight = 0xe5cc;
    EXPECT_TRUE(CalloutIcon::glyphPath(chevronRight).isEmpty());
    EXPECT_EQ(CalloutIcon::sourceFor(chevronRight), ":/assets/icons/chevron-right.svg");
    EXPECT_GT(calloutTintedPixels(chevronRight, 0xFFFF4D4D), 10) << "the fallback draws, tinted";
    EXPECT_EQ(calloutTintedPixels(0x1234, 0xFFFF4D4D), -1) << "an icon in neither set draws nothing";

    CalloutIcon widget(ci::add, 16, 0xFF8FA6C4);
    EXPECT_EQ(widget.sizeHint(), QSize(16, 16));
    EXPECT_TRUE(widget.isFromTable());
}

TEST_F(CalloutComponentsTest, AnInfoHintShowsItsMessageOnHoverAndInADialogWithoutTitle)
{
    auto *hint = place(new InfoHint("Which roles this plays for."), {20, 20, 14, 14});
    EXPECT_EQ(hint->toolTip(), "Which roles this plays for.");
    EXPECT_EQ(hint->sizeHint(), QSize(14, 14));

    QTest::mouseClick(hint, Qt::LeftButton);
    // Read straight after the click without draining events, so the dialog has to open within the
    // click itself.
    SettingsDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->titleText()->isVisible());
    ASSERT_NE(dialog->bodyText(), nullptr);
    EXPECT_EQ(dialog->bodyText()->text(), "Which roles this plays for.");
    // With the title hidden the body must move up to the padding, leaving no gap where the title
    // would be.
    EXPECT_EQ(dialog->bodyText()->y(), SettingsDialog::kPadding) << "the body starts the dialog";
    auto *gotIt = dialog->findChild<CustomButton *>("info-hint-got-it");
    ASSERT_NE(gotIt, nullptr);
    EXPECT_EQ(gotIt->text(), "Got it");
    EXPECT_EQ(gotIt->options().size, ButtonSize::Medium);
    gotIt->activate();
    ASSERT_TRUE(test::waitUntil([&] { return openDialog() == nullptr; }));
}

TEST_F(CalloutComponentsTest, ButtonsRowsAndTabsShowTheirState)
{
    CustomButton *plain = calloutTextButton("Cancel", [] {});
    CustomButton *destructive = calloutTextButton("Delete", [] {}, true, ButtonSize::Medium);
    EXPECT_EQ(plain->look().variant, ButtonVariant::Text);
    EXPECT_EQ(plain->look().foreground, QRgb(0xFF8FA6C4));
    EXPECT_EQ(destructive->look().foreground, QRgb(0xFFFF4D4D));
    EXPECT_EQ(destructive->options().size, ButtonSize::Medium);
    // These two buttons never get a parent, so the test has to delete them.
    delete plain;
    delete destructive;

    // A button with no callback is disabled. The third argument explains why, and it becomes the
    // tooltip only in that state; here the enabled button ignores it.
    CalloutAddButton enabled("Add prompt", [] {}, QString("unused"));
    CalloutAddButton disabled("Add prompt", {}, QString("Sign in to add prompts"));
    CalloutAddButton silent("Add prompt", {});
    EXPECT_TRUE(enabled.isEnabled());
    EXPECT_TRUE(enabled.toolTip().isEmpty()) << "only a disabled button explains itself";
    EXPECT_FALSE(disabled.isEnabled());
    EXPECT_EQ(disabled.toolTip(), "Sign in to add prompts");
    EXPECT_TRUE(silent.toolTip().isEmpty());

    auto *active = place(new CalloutRuleRowFrame(true, new QWidget), {20, 20, 400, 80});
    auto *off = place(new CalloutRuleRowFrame(false, new QWidget), {20, 120, 400, 80});
    EXPECT_EQ(active->edgeColor(), QRgb(0xFF3D8BFF));
    EXPECT_EQ(off->edgeColor(), QRgb(0xFF7088A8));
    EXPECT_EQ(active->findChild<QWidget *>("callout-row-edge-bar")->geometry(), QRect(0, 0, 2, 80));
    // The child starts 16 pixels in and reaches the right edge, 16 + 384 = 400. Above and below it
    // 14 pixels stay free, 14 + 52 + 14 = 80.
    EXPECT_EQ(active->child()->geometry(), QRect(16, 14, 384, 52));

    auto *phrase = place(new CalloutPhraseLine("Stack the camp", QString("at 12:00")), {20, 220, 600, 24});
    EXPECT_EQ(phrase->objectName(), "callout-row-phrase");
    // The pair holds the quoted phrase and the suffix, and the space between them belongs to the
    // suffix.
    EXPECT_EQ(phrase->visibleRuns(600), std::make_pair(QString("\u201CStack the camp\u201D"), QString(" at 12:00")));
    // When the width runs out the phrase is cut with an ellipsis and the suffix is dropped
    // entirely.
    const auto [cut, none] = phrase->visibleRuns(60);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
    EXPECT_TRUE(none.isEmpty());
    CalloutPhraseLine bare("Stack", QString());
    EXPECT_EQ(bare.visibleRuns(600).second, QString());

    QList<int> taps;
    SweepRelay relay;
    auto *bar = place(new CalloutSegmentBar({{"a", "Built-in"}, {"b", "Timed"}, {"c", "Rules"}}, 0, &relay,
                                            [&](int i) { taps.append(i); }),
                      {20, 260, 600, 40});
    const QList<SettingsChip *> chips = bar->chips();
    ASSERT_EQ(chips.size(), 3);
    // One pixel of difference is allowed, since a width that doesn't divide evenly leaves a
    // remainder.
    EXPECT_NEAR(chips[1]->width(), chips[0]->width(), 1) << "equal widths";
    // `right()` on a QRect is x + width - 1, so a further 1 is subtracted to get the real gap
    // between the chips.
    EXPECT_EQ(chips[1]->x() - chips[0]->geometry().right() - 1, CalloutSegmentBar::kSpacing);
    chips[2]->activate();
    EXPECT_EQ(taps, QList<int>{2});
    // The tap above reports its index to the callback. The test then sets the selection itself, as
    // an owner would, and the relay has to learn the new index.
    bar->setSelectedIndex(2);
    EXPECT_EQ(relay.lastIndex(), 2);
    EXPECT_TRUE(chips[2]->isSelected());
    EXPECT_FALSE(chips[0]->isSelected());
}

TEST_F(CalloutComponentsTest, TheClashDialogListsSixAndCountsTheRest)
{
    struct Case {
        int clashes;
        int rows;
        const char *more;
        const char *others;
    };
    // One clash is worded without a number. Six fill the list exactly, so no extra line appears.
    // With eight, six rows are shown and 8 - 6 = 2 go into "and 2 more", while the body text still
    // counts all eight.
    const Case cases[] = {{1, 1, nullptr, "another callout"}, {6, 6, nullptr, "6 other callouts"},
                          {8, 6, "and 2 more", "8 other callouts"}};
    for (const Case &c : cases) {
        QList<CalloutClash> clashes;
        // The times start at 600 seconds and rise by one, so the first row must read 10:00.
        for (int i = 0; i < c.clashes; ++i)
            clashes.append({QString("Callout %1").arg(i), 600 + i});
        QFuture<std::optional<bool>> answer = showCalloutClashDialog(&window, clashes);
        SettingsDialog *dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->titleText()->text(), "Times overlap");
        EXPECT_EQ(dialog->bodyText()->text(), QString("This reminder fires within 10s of %1. The coach speaks one "
                                                      "at a time, so overlapping ones are delayed.")
                                                  .arg(c.others));
        const QList<CalloutClashRow *> rows = dialog->findChildren<CalloutClashRow *>();
        EXPECT_EQ(rows.size(), c.rows);
        EXPECT_EQ(rows.first()->timeText(), "10:00");
        auto *more = dialog->findChild<StyledText *>("callout-clash-more");
        // The extra line doesn't exist when all rows fit. Turning both a missing widget and a null
        // expectation into an empty string lets one comparison cover every case.
        EXPECT_EQ(more ? more->text() : QString(), c.more ? QString(c.more) : QString());
        QTest::keyClick(DialogRoute::of(dialog), Qt::Key_Escape);
        ASSERT_TRUE(test::waitUntil([&] { return answer.isFinished(); }));
        // Escape gives an empty optional, which a caller must not treat as false: false is the
        // answer of the change button below.
        EXPECT_EQ(answer.result(), std::nullopt) << "dismissed";
        test::drainEvents();
    }

    for (const auto &[button, result] : {std::pair{"callout-clash-keep", true}, std::pair{"callout-clash-change", false}}) {
        QFuture<std::optional<bool>> answer = showCalloutClashDialog(&window, {{"\u201CStack\u201D", 605}});
        auto *action = openDialog()->findChild<CustomButton *>(button);
        ASSERT_NE(action, nullptr);
        action->activate();
        // Waits first because `result()` would block on an unfinished future, and stops the test
        // if the answer never comes.
        ASSERT_TRUE(test::waitUntil([&] { return answer.isFinished(); }));
        EXPECT_EQ(answer.result(), result) << button;
        test::drainEvents();
    }
}

TEST_F(CalloutComponentsTest, AClashRowCutsItsLabel)
{
    // 3599 is 59 * 60 + 59, the last second before the hour. The label has 200 characters for a
    // row 200 pixels wide, so it can't fit and has to end in an ellipsis.
    auto *row = place(new CalloutClashRow({QString(200, 'x'), 3599}), {20, 20, 200, 20});
    EXPECT_EQ(row->timeText(), "59:59");
    EXPECT_TRUE(row->visibleLabel().endsWith(QChar(0x2026)));
    EXPECT_LT(row->visibleLabel().size(), 200);
}
