/*
 * Checks the building blocks of the profile skin: text styles, tags, panels, the header band and
 * chips. Widgets whose layout matters are shown through the fixture, which gives each a window of
 * its own, while others are built directly and asked for their colours or sizes without being
 * shown. The band test depends on the seen reveal keys that the fixture clears around each test.
 * In the last test four chips share one relay, which is told of the new selection first and then
 * hands each chip its edge.
 */
#include "core/theme/bundled_fonts.h"
#include "core/theme/cut_shape_border.h"
#include "core/theme/perf_type.h"
#include "presentation/widgets/custom/perf_chip.h"
#include "presentation/widgets/custom/perf_panel.h"
#include "presentation/widgets/custom/perf_tag.h"
#include "presentation/widgets/display/performance_header_band.h"
#include "presentation/widgets/motion/sweep_relay.h"

#include "perf_skin_fixture.h"

#include <QAccessible>

#include <cmath>
#include <memory>

using namespace kestrevan;

namespace {

constexpr QRgb kPerfSkinInk = 0xFF04101F;

class PerfSkinKitTest : public test::PerfSkinFixture {};

} // namespace

TEST_F(PerfSkinKitTest, TypeScaleAtOneUnitPerPixel)
{
    // Line heights are factors of the font size, so 20.0 / 13 means a 20-pixel line for 13-pixel
    // text, and 1.4 at size 10 means 14 pixels.
    const struct {
        const char *name;
        TextStyle style;
        QString family;
        int weight;
        double size;
        double line;
        QRgb color;
        bool tabular;
    } rows[] = {
        {"body", PerfType::body(), fonts::kGeist, 400, 13, 20.0 / 13, 0xFF8FA6C4, false},
        {"bodyStrong", PerfType::bodyStrong(), fonts::kGeist, 600, 13, 20.0 / 13, 0xFFC5DCFF, false},
        {"number", PerfType::number(), fonts::kGeistMono, 500, 12, 17.0 / 12, 0xFFC5DCFF, true},
        {"headline", PerfType::headline(), fonts::kRajdhani, 700, 27, 29.0 / 27, 0xFFC5DCFF, false},
        {"title", PerfType::title(), fonts::kRajdhani, 600, 19, 23.0 / 19, 0xFFC5DCFF, false},
        {"eyebrow", PerfType::eyebrow(), fonts::kRajdhani, 600, 11, 15.0 / 11, 0xFF7088A8, false},
        {"chip", PerfType::chip(), fonts::kRajdhani, 600, 12, 15.0 / 12, 0xFFC5DCFF, false},
        {"tag", PerfType::tag(), fonts::kRajdhani, 600, 10, 1.4, 0xFF8FA6C4, false},
        {"tagNumber", PerfType::tagNumber(), fonts::kGeistMono, 500, 10, 1.4, 0xFF8FA6C4, true},
        {"numberLg", PerfType::numberLg(), fonts::kRajdhani, 600, 23, 27.0 / 23, 0xFFC5DCFF, true},
        {"numberXl", PerfType::numberXl(), fonts::kRajdhani, 600, 31, 35.0 / 31, 0xFFC5DCFF, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.style.family, row.family);
        EXPECT_EQ(row.style.weight, row.weight);
        EXPECT_DOUBLE_EQ(*row.style.size, row.size);
        EXPECT_DOUBLE_EQ(*row.style.height, row.line);
        EXPECT_EQ(row.style.color, row.color);
        // The setting is optional, and a style that leaves it unset counts as having no tabular
        // figures.
        EXPECT_EQ(row.style.tabularFigures.value_or(false), row.tabular);
    }
    // Spacing is given in pixels, not as a share of the size: 1.54 is 0.14 of 11, 0.72 is 0.06 of
    // 12, and 0.6 is 0.06 of 10.
    EXPECT_DOUBLE_EQ(*PerfType::eyebrow().letterSpacing, 1.54);
    EXPECT_DOUBLE_EQ(*PerfType::chip().letterSpacing, 0.72);
    EXPECT_DOUBLE_EQ(*PerfType::tag().letterSpacing, 0.6);
}

TEST_F(PerfSkinKitTest, TagsShowFiguresAsGivenAndWordsInCapitalsInTheirTone)
{
    const PerfTag words(QStringLiteral("Cleared"));
    EXPECT_EQ(words.displayText(), QStringLiteral("CLEARED"));
    EXPECT_EQ(words.textStyle(), PerfType::tag().withColor(0xFF8FA6C4)) << "neutral text is slate";
    EXPECT_EQ(perfToneColor(words.tone()), 0x29FFFFFFu) << "neutral border is the faint line";

    // The flag marks the text as a figure, which keeps the small w and selects the number style;
    // the tone then supplies the text colour.
    const PerfTag figure(QStringLiteral("3w"), true, PerfTone::radiant);
    EXPECT_EQ(figure.displayText(), QStringLiteral("3w"));
    EXPECT_EQ(figure.textStyle(), PerfType::tagNumber().withColor(0xFF44D37A));
    // The two paddings alone would equal the right side, so the hint has to include the text's own
    // width.
    EXPECT_GT(figure.sizeHint().width(), 2 * PerfTag::kPaddingHorizontal);
}

TEST_F(PerfSkinKitTest, PanelHeadingAndEyebrow)
{
    auto *heading = show(new PerfPanelHeading(QStringLiteral("Overall stats"), QStringLiteral("All roles")), {300, 80});
    EXPECT_EQ(heading->eyebrow()->text(), QStringLiteral("OVERALL STATS"));
    EXPECT_EQ(heading->eyebrow()->maxLines(), 1);
    EXPECT_EQ(heading->eyebrow()->style().color, 0xFF7088A8u);
    EXPECT_EQ(heading->title()->maxLines(), 0) << "no line limit";
    // QRect::bottom() is the last row inside the rectangle, hence the extra − 1 to get the empty
    // rows between the two texts.
    EXPECT_EQ(heading->title()->geometry().top() - heading->eyebrow()->geometry().bottom() - 1, 4);
    EXPECT_EQ(PerfEyebrow(QStringLiteral("Rank"), 0xFF3D8BFF).style().color, 0xFF3D8BFFu);

    auto *child = new QWidget;
    // show() replaces the fixture's window, which deletes the previous one together with the
    // heading in it. Every check on the heading therefore has to come before this call.
    auto *panel = show(new PerfPanel(child, QMargins(24, 20, 24, 24)), {200, 100});
    EXPECT_EQ(panel->color(), 0xFF0A111Bu);
    // The margins leave 200 − 24 − 24 = 152 by 100 − 20 − 24 = 56.
    EXPECT_EQ(child->geometry(), QRect(24, 20, 152, 56));
}

TEST_F(PerfSkinKitTest, HeaderBandPlaysOnceAndHasNoSubtitle)
{
    auto *first = show(new PerformanceHeaderBand, {800, 120});
    ASSERT_NE(first->eyebrow(), nullptr);
    EXPECT_EQ(first->eyebrow()->text(), QStringLiteral("PERFORMANCE PROFILE"));
    EXPECT_EQ(first->headline()->text(), QStringLiteral("Your recent matches, measured"));
    EXPECT_DOUBLE_EQ(*first->headline()->style().size, *PerfType::headline().size);
    EXPECT_EQ(first->headline()->style().weight, PerfType::headline().weight);
    EXPECT_EQ(first->subtitle(), nullptr);
    EXPECT_FALSE(first->startedAtRest());
    EXPECT_TRUE(first->headlineReveal()->options().replay);
    EXPECT_EQ(first->headlineReveal()->options().duration, std::chrono::milliseconds(320));
    // This is longer than the 320 ms reveal, so the first entrance has run its course before the
    // second band appears.
    advance(400);

    // The first band is deleted along with its window here. The seen key is kept outside both
    // widgets, which is why the new band can still start at rest.
    auto *again = show(new PerformanceHeaderBand, {800, 120});
    EXPECT_TRUE(again->startedAtRest()) << "the key was seen";
    EXPECT_FALSE(again->headlineReveal()->isEntering());
}

TEST_F(PerfSkinKitTest, ChipCutsFollowItsHeight)
{
    const struct {
        double height;
        // The heights sit close around the switch: 35.5 still takes the smaller cut and 36 the
        // larger.
        QSizeF cut;
    } rows[] = {{36, QSizeF(6, 11)}, {40, QSizeF(6, 11)}, {32, QSizeF(4, 7)}, {35.5, QSizeF(4, 7)}};
    for (const auto &row : rows) {
        const PerfChip chip({.label = QStringLiteral("All"), .height = row.height});
        EXPECT_EQ(chip.cut(), row.cut) << row.height;
        // A size hint is in whole pixels and is rounded up, so a height of 35.5 asks for 36 while
        // keeping the smaller cut.
        EXPECT_EQ(chip.sizeHint().height(), std::ceil(row.height));
    }
}

TEST_F(PerfSkinKitTest, ChipColoursForSelectionMutingAndInteraction)
{
    // The rows fix which condition wins. Selection overrides muting and hovering for both colours,
    // while muting overrides hovering for the label alone: the border of a hovered muted chip
    // still brightens.
    const struct {
        const char *name;
        bool selected;
        bool muted;
        WidgetStates interaction;
        QRgb label;
        QRgb border;
    } rows[] = {
        {"resting", false, false, {}, 0xFF8FA6C4, 0x29FFFFFF},
        {"hovered", false, false, WidgetState::Hovered, 0xFFC5DCFF, 0xFF8FA6C4},
        {"pressed", false, false, WidgetState::Pressed, 0xFFC5DCFF, 0xFF8FA6C4},
        {"muted", false, true, WidgetState::Hovered, 0xFF7088A8, 0xFF8FA6C4},
        {"selected", true, false, WidgetState::Hovered, kPerfSkinInk, 0xFF3D8BFF},
        {"muted and selected", true, true, {}, kPerfSkinInk, 0xFF3D8BFF},
    };
    for (const auto &row : rows) {
        const PerfChip chip({.label = QStringLiteral("Carry"), .selected = row.selected, .muted = row.muted});
        EXPECT_EQ(chip.labelColor(row.interaction), row.label) << row.name;
        EXPECT_EQ(chip.borderColor(row.interaction), row.border) << row.name;
        // A selected chip does not rise under the pointer; muting makes no difference to the lift.
        EXPECT_EQ(chip.surface().params().hoverLift, row.selected ? 0.0 : 1.0) << row.name;
    }
}

TEST_F(PerfSkinKitTest, ChipVerdictBarTrailingViewAndKeys)
{
    auto *trailing = new QWidget;
    trailing->setFixedSize(10, 10);
    auto *chip = show(new PerfChip({.label = QStringLiteral("Vision"),
                                    .height = 36,
                                    .trailing = trailing,
                                    .verdictColor = 0xFFF5C542}),
                      {200, 36});
    // The window was wider than the chip needs. At its own hint the row has no slack, so the
    // trailing view's distance to the edge is just the padding.
    chip->resize(chip->sizeHint());
    test::drainEvents();
    EXPECT_NE(chip->findChild<QWidget *>(QStringLiteral("perf-chip-body")), nullptr);
    const QWidget *bar = chip->findChild<QWidget *>(QStringLiteral("perf-chip-verdict-bar"));
    ASSERT_NE(bar, nullptr);
    // With height 36 the bar is 36 − 12 = 24 tall, and centring it leaves 6 above and below.
    EXPECT_EQ(bar->geometry(), QRect(12, 6, 2, 24)) << "2 wide, height − 12 tall, after the padding";
    EXPECT_EQ(chip->verdictBarColor(), 0xFFF5C542u);
    EXPECT_EQ(trailing->parent(), chip);
    // QRect::right() is the last column inside, hence the − 1. The tolerance of 1 allows for text
    // widths that are not whole pixels.
    EXPECT_NEAR(chip->width() - trailing->geometry().right() - 1, 12, 1) << "the trailing view ends the row";

    // Options are replaced as a whole, so the current set is copied and one field changed; a fresh
    // set would lose the verdict colour and the trailing view.
    PerfChipOptions selected = chip->options();
    selected.selected = true;
    chip->setOptions(selected);
    EXPECT_EQ(chip->verdictBarColor(), kPerfSkinInk) << "dark on the blue fill";

    const PerfChip plain({.label = QStringLiteral("Vision")});
    EXPECT_FALSE(plain.verdictBarColor());
    // The bar widget exists even without a verdict colour and is merely hidden, so a lookup by
    // name still finds it.
    EXPECT_TRUE(plain.findChild<QWidget *>(QStringLiteral("perf-chip-verdict-bar"))->isHidden());
}

TEST_F(PerfSkinKitTest, ChipReportsItsSelectedStateToAssistiveTechnology)
{
    auto *chip = show(new PerfChip({.label = QStringLiteral("Support"), .selected = true}), {120, 36});
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(chip);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Support"));
    EXPECT_TRUE(node->state().selected);
    PerfChipOptions off = chip->options();
    off.selected = false;
    chip->setOptions(off);
    // The node obtained before the change is asked again, so it has to report the chip's current
    // state and not the one it was created with.
    EXPECT_FALSE(node->state().selected);
}

TEST_F(PerfSkinKitTest, ATravellingFillLightsPassedChipsAndTheLandingChipGlowsOnlyOnArrival)
{
    SweepRelay relay;
    relay.select(0);
    QList<PerfChip *> chips;
    for (int i = 0; i < 4; ++i)
        chips.append(new PerfChip({.label = QStringLiteral("Chip %1").arg(i),
                                   .selected = i == 0,
                                   .direction = relay.edgeFor(i == 0),
                                   .sweepSlot = relay.slot(i)}));
    EXPECT_TRUE(chips[0]->isGlowing());
    EXPECT_EQ(chips[0]->surface().params().restGlows.size(), 1);

    // The relay must know the new selection before the loop asks it for edges, or the chips would
    // get those of the previous move.
    relay.select(3);
    for (int i = 0; i < 4; ++i) {
        // Copying the options keeps each chip's sweep slot, its link to the relay.
        PerfChipOptions o = chips[i]->options();
        o.selected = i == 3;
        o.direction = relay.edgeFor(i == 3);
        chips[i]->setOptions(o);
    }
    EXPECT_FALSE(chips[3]->isGlowing()) << "no glow while the fill travels toward it";
    EXPECT_TRUE(chips[3]->surface().params().restGlows.isEmpty());
    bool passedLit = false;
    // The fill may cover chip 1 for a few frames only, so the label is sampled after each 16 ms
    // step and one dark reading is enough.
    for (int ms = 0; ms < 320; ms += 16) {
        advance(16);
        passedLit = passedLit || chips[1]->labelColor() == kPerfSkinInk;
    }
    EXPECT_TRUE(passedLit) << "an unselected chip under the travelling fill shows the dark label";
    // This brings the total to 352 ms, by which time the fill has arrived and the chip it passed
    // has its resting label colour back.
    advance(32);
    EXPECT_TRUE(chips[3]->isGlowing());
    EXPECT_EQ(chips[3]->surface().params().restGlows.size(), 1);
    EXPECT_EQ(chips[1]->labelColor(), 0xFF8FA6C4u);
    // These chips never get a parent, so nothing else would delete them. The relay was declared
    // earlier and is still alive at this point.
    qDeleteAll(chips);
}
