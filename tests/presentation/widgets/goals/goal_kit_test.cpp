/*
 * Checks the text clean-up for goal copy and the small widget kit that shows goals: type styles,
 * tags, titles, the primary button and the mode chips. The clean-up is a plain function from
 * string to string and needs no fixture, while the widget tests run on the motion fixture. Styles
 * are compared with literal sizes and colours, so a deliberate change of style has to be made here
 * too.
 */
#include "presentation/widgets/goals/goal_copy.h"
#include "presentation/widgets/goals/goal_kit.h"
#include "presentation/widgets/goals/goal_type.h"
#include "presentation/widgets/goals/launch_game_emphasis.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/palette.h"
#include "presentation/providers/coached_session_cue.h"

#include "../motion/motion_test_fixture.h"
#include "wait.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace kestrevan;
using namespace std::chrono_literals;

TEST(GoalCopy, SpacedDashesBecomeSentenceBreaks)
{
    // A dash with a space on both sides ends the sentence: it becomes a full stop and the next
    // letter is capitalised. After a colon, question mark or full stop no second mark is added.
    // Hyphens inside words, dashes without spaces and dashes at either end of the text stay as
    // they are. Each match is replaced, but the first letter of the text is left alone, so "a — b
    // and c — d" gives "a. B and c. D".
    const struct {
        QString in;
        QString out;
    } rows[] = {
        {QStringLiteral("Stack camps — pull at the minute"), QStringLiteral("Stack camps. Pull at the minute")},
        {QStringLiteral("Farm safely – then rotate"), QStringLiteral("Farm safely. Then rotate")},
        {QStringLiteral("Ward early - deward late"), QStringLiteral("Ward early. Deward late")},
        {QStringLiteral("Two dashes -- still one break"), QStringLiteral("Two dashes. Still one break")},
        {QStringLiteral("Focus: — last hits"), QStringLiteral("Focus: Last hits")},
        {QStringLiteral("Really? — yes"), QStringLiteral("Really? Yes")},
        {QStringLiteral("Done. — next"), QStringLiteral("Done. Next")},
        {QStringLiteral("a — b and c — d"), QStringLiteral("a. B and c. D")},
        {QStringLiteral("Anti-Mage is a well-known carry"), QStringLiteral("Anti-Mage is a well-known carry")},
        {QStringLiteral("No space—here"), QStringLiteral("No space—here")},
        {QStringLiteral("Trailing —"), QStringLiteral("Trailing —")},
        {QStringLiteral("— leading"), QStringLiteral("— leading")},
        {QString(), QString()},
    };
    for (const auto &row : rows)
        EXPECT_EQ(goalCopyWithoutDashes(row.in), row.out) << row.in.toStdString();
}

// Adds nothing to the motion fixture but a suite name of its own.
class GoalKitTest : public test::MotionTest {};

TEST_F(GoalKitTest, TypeScale)
{
    const struct {
        const char *name;
        TextStyle style;
        QString family;
        int weight;
        double size;
        // The full height of a line, not a multiple of the size: 17 for a size of 12.
        double line;
        QRgb color;
        bool tabular;
    } rows[] = {
        {"number", GoalType::number(), fonts::kGeistMono, 500, 12, 17, 0xFF8FA6C4, true},
        {"tag", GoalType::tag(), fonts::kRajdhani, 600, 10, 14, 0xFF8FA6C4, false},
        {"tagNumber", GoalType::tagNumber(), fonts::kGeistMono, 500, 10, 14, 0xFF8FA6C4, true},
        {"eyebrow", GoalType::eyebrow(), fonts::kRajdhani, 600, 11, 15, 0xFF7088A8, false},
        {"control", GoalType::control(), fonts::kRajdhani, 600, 16, 19, 0xFF04080E, false},
        {"bodyStrong", GoalType::bodyStrong(), fonts::kGeist, 600, 13, 20, 0xFFC5DCFF, false},
        {"title", GoalType::title(), fonts::kRajdhani, 600, 19, 23, 0xFFC5DCFF, false},
        {"body", GoalType::body(), fonts::kGeist, 400, 13, 20, 0xFF8FA6C4, false},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(row.style.family, row.family) << row.name;
        EXPECT_EQ(row.style.weight, row.weight) << row.name;
        // The size is dereferenced without a check, so each style listed here must set one.
        EXPECT_DOUBLE_EQ(*row.style.size, row.size) << row.name;
        // lineHeight() is a floating-point result, hence the small tolerance.
        EXPECT_NEAR(row.style.lineHeight(), row.line, 1e-9) << row.name;
        EXPECT_EQ(row.style.color, row.color) << row.name;
        EXPECT_EQ(row.style.usesTabularFigures(), row.tabular) << row.name;
    }
    EXPECT_DOUBLE_EQ(*GoalType::tag().letterSpacing, 0.6);
    EXPECT_DOUBLE_EQ(*GoalType::eyebrow().letterSpacing, 1.54);
}

TEST_F(GoalKitTest, TagsAndEyebrowsShowTheirText)
{
    GoalTag words(QStringLiteral("Recommended"));
    EXPECT_EQ(words.displayText(), QStringLiteral("RECOMMENDED"));
    EXPECT_EQ(words.textStyle(), GoalType::tag());
    // Without a fill argument the optional stays empty, which is different from holding a
    // transparent colour.
    EXPECT_FALSE(words.fill());

    // The flag selects the number style; the text itself is not inspected for digits here, only
    // passed along with it.
    GoalTag number(QStringLiteral("53%"), true, palette::surface);
    EXPECT_EQ(number.displayText(), QStringLiteral("53%"));
    EXPECT_EQ(number.textStyle(), GoalType::tagNumber());
    EXPECT_EQ(number.fill(), palette::surface);

    // The eyebrow upper-cases its text, while the card title below keeps it as given.
    EXPECT_EQ(GoalEyebrow(QStringLiteral("Meta pick")).text(), QStringLiteral("META PICK"));
    EXPECT_EQ(GoalCardTitle(QStringLiteral(":/assets/icons/person.svg"), QStringLiteral("Carry")).title(),
              QStringLiteral("Carry"));
}

TEST_F(GoalKitTest, PrimaryButtonIsAFortyHighFilledMediumButton)
{
    int pressed = 0;
    GoalPrimaryButton button(QStringLiteral("Launch Game"), [&] { ++pressed; });
    EXPECT_EQ(button.sizeHint().height(), 40);
    EXPECT_EQ(button.look().fill, palette::textPrimary);
    EXPECT_EQ(button.look().foreground, palette::page);
    EXPECT_EQ(button.look().cut, CutShapeBorder::kCutDefault);
    EXPECT_TRUE(button.isEnabled());
    // Calls the action directly, without a mouse or key event.
    button.activate();
    EXPECT_EQ(pressed, 1);

    // An empty callback is what disables the button; there is no separate flag.
    GoalPrimaryButton disabled(QStringLiteral("Launch Game"), {});
    EXPECT_FALSE(disabled.isEnabled());
}

TEST_F(GoalKitTest, ModeChipsFillFromTheSideTheyWereApproachedFrom)
{
    QList<int> taps;
    // The object names are matched to the labels by position, so both lists must keep the same
    // order.
    GoalModeChips chips({QStringLiteral("Suggested goal setting"), QStringLiteral("Custom goal setting")}, 0,
                        [&](int i) { taps.append(i); }, {QStringLiteral("goals-suggested-tab"), QStringLiteral("goals-custom-tab")});
    ASSERT_EQ(chips.count(), 2);
    EXPECT_EQ(chips.chip(0)->objectName(), QStringLiteral("goals-suggested-tab"));
    EXPECT_EQ(chips.chip(1)->objectName(), QStringLiteral("goals-custom-tab"));
    EXPECT_EQ(chips.chip(0)->sizeHint().height(), 40);
    EXPECT_EQ(chips.chip(0)->cut(), CutShapeBorder::kCutDefault);
    EXPECT_EQ(chips.chip(0)->displayLabel(), QStringLiteral("SUGGESTED GOAL SETTING"));

    // The steps build on each other. The chips start at index 0, so the first row is a move from 0
    // to 1, and the third repeats it after a move back.
    const struct {
        int index;
        bool selected0, selected1;
        EdgeDirection edge0, edge1;
    } steps[] = {
        {1, false, true, EdgeDirection::Right, EdgeDirection::Left},
        {0, true, false, EdgeDirection::Right, EdgeDirection::Left},
        {1, false, true, EdgeDirection::Right, EdgeDirection::Left},
    };
    // Either way the new chip fills from its neighbour's side (0 -> 1: from the left; 1 -> 0:
    // from the right) and the old one drains toward it, so the two chips keep the same edges.
    for (const auto &s : steps) {
        chips.setSelectedIndex(s.index);
        EXPECT_EQ(chips.chip(0)->isSelected(), s.selected0) << s.index;
        EXPECT_EQ(chips.chip(1)->isSelected(), s.selected1) << s.index;
        EXPECT_EQ(chips.chip(0)->options().direction, s.edge0) << s.index;
        EXPECT_EQ(chips.chip(1)->options().direction, s.edge1) << s.index;
    }
    chips.chip(1)->activate();
    chips.chip(0)->activate();
    // The list holds only the two activations, so the three setSelectedIndex() calls above
    // reported nothing. Chip 1 was already selected when it was activated, and it still reported
    // its index.
    EXPECT_EQ(taps, (QList<int>{1, 0}));
}
