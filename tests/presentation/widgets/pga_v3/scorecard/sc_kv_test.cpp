/*
 * Checks the small parts a scorecard is built from: the label and value row with its pill, meter,
 * caption and info icon, then the card, the subhead and the level chips. The tests build a widget
 * from plain input, give it a fixed width, mostly through layOut(), and compare positions with
 * pixel sums. Text heights depend on the font, so expected heights are put together from a plainer
 * sibling or from the measured child, and only gaps and insets are written as numbers.
 */
#include "presentation/widgets/pga_v3/scorecard/sc_card.h"
#include "presentation/widgets/pga_v3/scorecard/sc_headings.h"
#include "presentation/widgets/pga_v3/scorecard/sc_info_tip.h"
#include "presentation/widgets/pga_v3/scorecard/sc_kv.h"
#include "presentation/widgets/pga_v3/scorecard/sc_level_dots.h"
#include "presentation/widgets/pga_v3/scorecard/sc_stat_card.h"
#include "presentation/widgets/pga_v3/scorecard/sc_verdict_marks.h"

#include "core/theme/ui_scale.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_atoms.h"

#include "../pga_v3_test_fixture.h"

using namespace kestrevan;

namespace {

class ScKvTest : public test::PgaV3KitTest {
protected:
    // The values are matched to the members of ScKvInput by position, so a change in their order
    // there has to be repeated here. Tests that need outOf or tooltip set them on the returned
    // input.
    static ScKvInput row(std::optional<ScVerdict> verdict = std::nullopt,
                         std::optional<QString> scoreKey = std::nullopt)
    {
        return {QStringLiteral("GPM Efficiency"),
                QStringLiteral("1.12"),
                std::nullopt,
                std::nullopt,
                verdict,
                scoreKey};
    }
};

} // namespace

// The value takes the verdict's colour, and the pill and the meter come with a verdict only.
TEST_F(ScKvTest, VerdictColoursTheValueAndAddsPillAndMeter)
{
    // Elite and good share one colour, so only the pill text tells them apart. The pill and the
    // meter are held to the same colour as the value.
    const struct {
        const char *name;
        std::optional<ScVerdictTone> tone;
        QRgb color;
        const char *pill;
    } rows[] = {
        {"no verdict", std::nullopt, 0xFFC5DCFF, ""},
        {"elite", ScVerdictTone::elite, 0xFF44D37A, "ELITE"},
        {"good", ScVerdictTone::good, 0xFF44D37A, "STRONG"},
        {"on par", ScVerdictTone::onpar, 0xFF7088A8, "ON PAR"},
        {"below", ScVerdictTone::below, 0xFFF5C542, "BELOW PAR"},
        {"weak", ScVerdictTone::weak, 0xFFFF4D4D, "NEEDS WORK"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        std::optional<ScVerdict> verdict;
        // The label comes from the engine, so the pill texts in the table also pin the engine's
        // wording, apart from upper and lower case.
        if (r.tone)
            verdict = ScVerdict{*r.tone, ScVerdictEngine::labelFor(*r.tone), 40};
        ScKv kv(row(verdict));
        layOut(kv, 320);
        EXPECT_EQ(kv.valueColor(), r.color);
        // Without a verdict both pointers must be null, so the row ends here before the checks
        // that dereference them.
        if (!r.tone) {
            EXPECT_EQ(kv.pill(), nullptr);
            EXPECT_EQ(kv.bar(), nullptr);
            continue;
        }
        ASSERT_NE(kv.pill(), nullptr);
        ASSERT_NE(kv.bar(), nullptr);
        EXPECT_EQ(kv.pill()->text(), QString::fromUtf8(r.pill));
        EXPECT_EQ(kv.pill()->color(), r.color);
        EXPECT_EQ(kv.bar()->color(), r.color);
        EXPECT_EQ(kv.bar()->width(), 320);
        EXPECT_EQ(kv.bar()->height(), 5);
    }
}

TEST_F(ScKvTest, TheMeterFillsItsPercentClampedToTheTrack)
{
    // The track is 200 px wide, so one percent is 2 px: 3 gives 6. Percents outside 0 to 100 are
    // held at the ends, 140 at 200 px and -5 at 0.
    const struct {
        double percent;
        double fill;
    } rows[] = {{3, 6}, {50, 100}, {100, 200}, {140, 200}, {-5, 0}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.percent);
        ScVerdictBar bar(r.percent, 0xFF44D37A);
        bar.resize(200, 5);
        EXPECT_DOUBLE_EQ(bar.fillRect().width(), r.fill);
        EXPECT_EQ(bar.fillRect().left(), 0);
    }
    // Through a row: a verdict of 3 % fills 3 % of the row's meter.
    ScKv kv(row(ScVerdict{ScVerdictTone::weak, QStringLiteral("Needs work"), 3}));
    layOut(kv, 400);
    ASSERT_NE(kv.bar(), nullptr);
    // The row's meter takes the full 400 px, and 3 % of that is 12.
    EXPECT_DOUBLE_EQ(kv.bar()->fillRect().width(), 12);
}

TEST_F(ScKvTest, CaptionLineOnlyWhenTheScoreKeyHasOne)
{
    ScKv plain(row());
    // This row has a score key without a caption, and it must look just like the row with no key
    // at all.
    ScKv none(row(std::nullopt, QStringLiteral("hero_damage")));
    ScKv dotted(row(std::nullopt, QStringLiteral("vision.obs_placed")));
    for (ScKv *kv : {&plain, &none, &dotted})
        layOut(*kv, 320);
    EXPECT_EQ(plain.caption(), nullptr);
    EXPECT_EQ(none.caption(), nullptr);
    EXPECT_EQ(none.height(), plain.height()) << "no caption line and no gap for it";
    ASSERT_NE(dotted.caption(), nullptr);
    EXPECT_EQ(dotted.caption()->text(), QStringLiteral("Observer wards placed for vision"));
    EXPECT_EQ(dotted.height(), plain.height() + 6 + dotted.caption()->height());
    // The plain row's height includes 7 px of padding below. Taking that off gives the lower edge
    // of the row's line, and the caption starts 6 px under it.
    EXPECT_EQ(dotted.caption()->y(), plain.height() - 7 + 6);

    // 7 px above and below; with a verdict the meter sits 6 px under the row, the caption 6 px under it.
    ScKv graded(
        row(ScVerdict{ScVerdictTone::good, QStringLiteral("Strong"), 56}, QStringLiteral("XPM_efficiency")));
    layOut(graded, 320);
    ASSERT_NE(graded.bar(), nullptr);
    ASSERT_NE(graded.caption(), nullptr);
    EXPECT_EQ(graded.bar()->y(), plain.height() - 7 + 6);
    // bottom() of an integer QRect is its last row, so + 1 gives the edge from which the 6 px gap
    // is counted.
    EXPECT_EQ(graded.caption()->y(), graded.bar()->geometry().bottom() + 1 + 6);
    EXPECT_EQ(graded.height(), graded.caption()->geometry().bottom() + 1 + 7);
}

TEST_F(ScKvTest, ValueSitsRightWithItsOutOfAndThePillBesideTheLabel)
{
    ScKvInput input = row(ScVerdict{ScVerdictTone::elite, QStringLiteral("Elite"), 90});
    ScKv bare(input);
    // The second row differs from the first in outOf alone, so the extra width measured below can
    // come only from that.
    input.outOf = QStringLiteral("5");
    ScKv outOf(input);
    for (ScKv *kv : {&bare, &outOf})
        layOut(*kv, 360);
    EXPECT_NEAR(bare.valueRect().right(), 360, 0.01);
    EXPECT_NEAR(outOf.valueRect().right(), 360, 0.01);
    EXPECT_GT(outOf.valueRect().width(), bare.valueRect().width()) << "\" / 5\" follows the value";

    // The pill follows the label 8 px on, centred on the same line.
    QWidget *label = bare.labelWidget();
    // The label and the pill need not be direct children of the row, so both are mapped to the
    // row's coordinates before they are compared.
    const QRect labelBox(label->mapTo(&bare, QPoint(0, 0)), label->size());
    const QRect pillBox(bare.pill()->mapTo(&bare, QPoint(0, 0)), bare.pill()->size());
    EXPECT_EQ(pillBox.left(), labelBox.right() + 1 + 8);
    // Integer rects of even height have no exact middle row, so the two centres may differ by 1
    // px.
    EXPECT_NEAR(pillBox.center().y(), labelBox.center().y(), 1);
}

TEST_F(ScKvTest, AnEmptyTooltipAddsNoInfoIcon)
{
    // An optional that holds an empty string still has a value, so a check for presence alone
    // would add an icon with nothing to say. The row, the card and the stat card are all held to
    // this rule.
    const struct {
        const char *name;
        std::optional<QString> tooltip;
        bool icon;
    } rows[] = {
        {"absent", std::nullopt, false}, {"empty", QString(), false}, {"text", QStringLiteral("Why"), true}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        ScKvInput input = row();
        input.tooltip = r.tooltip;
        ScKv kv(input);
        ScCard card(QStringLiteral("Economic"), r.tooltip, new QWidget);
        ScStatCard stat({QStringLiteral("Kills"), 5, 4, PgaV3Tone::up, true, r.tooltip, QString()});
        EXPECT_EQ(kv.infoTip() != nullptr, r.icon);
        EXPECT_EQ(card.header()->infoTip() != nullptr, r.icon);
        EXPECT_EQ(stat.infoTip() != nullptr, r.icon);
        if (r.icon) {
            EXPECT_EQ(kv.infoTip()->message(), QStringLiteral("Why"));
            EXPECT_EQ(kv.infoTip()->sizeHint(), QSize(11, 11));
        }
    }
}

TEST_F(ScKvTest, CardInsetsItsTitleAndChild)
{
    auto *child = new QWidget;
    child->setFixedHeight(40);
    ScCard card(QStringLiteral("Economic Efficiency"), QStringLiteral("How fast you earn"), child);
    layOut(card, 300);
    const QWidget *header = card.header();
    EXPECT_EQ(card.header()->textWidget()->text(), QStringLiteral("ECONOMIC EFFICIENCY"));
    EXPECT_EQ(header->geometry().topLeft(), QPoint(16, 16));
    // The 300 px card less 16 px on each side leaves 268 px for the child, which starts 12 px
    // under the header and keeps its fixed height of 40.
    EXPECT_EQ(child->geometry(), QRect(16, header->geometry().bottom() + 1 + 12, 268, 40));
    EXPECT_EQ(card.height(), child->geometry().bottom() + 1 + 16);
    // The tip follows the title 6 px on.
    const ScInfoTip *tip = card.header()->infoTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->x(), card.header()->textWidget()->geometry().right() + 1 + 6);
}

TEST_F(ScKvTest, SubheadUpperCasesWithRoomAboveAndBelow)
{
    ScSubhead subhead(QStringLiteral("Level Timing"));
    subhead.resize(300, subhead.sizeHint().height());
    subhead.show();
    EXPECT_EQ(subhead.textWidget()->text(), QStringLiteral("LEVEL TIMING"));
    EXPECT_EQ(subhead.textWidget()->y(), 12);
    // The height is the 12 px above, the text itself and 8 px below, so the room under a subhead
    // is smaller than the room over it.
    EXPECT_EQ(subhead.height(), 12 + subhead.textWidget()->height() + 8);
}

TEST_F(ScKvTest, LevelChipsKeepTheirOrderAndWrap)
{
    QList<QPair<QString, QString>> entries;
    // Each value is the level plus ten as minutes, so level 6 reads "16:00" and level 25 reads
    // "35:00". That lets the first and last chip prove the order.
    for (int level : {6, 11, 12, 15, 18, 20, 25})
        entries.append({QString::number(level), QStringLiteral("%1:00").arg(level + 10)});
    ScLevelDots dots(entries);
    ASSERT_EQ(dots.chips().size(), 7);
    EXPECT_EQ(dots.chips().first()->key(), QStringLiteral("6"));
    EXPECT_EQ(dots.chips().last()->value(), QStringLiteral("35:00"));

    const int chip = dots.chips().first()->sizeHint().width();
    // Seven chips need six gaps of 8 px. The first chip's width stands in for all seven, and the
    // 40 px to spare cover chips slightly wider than that.
    const int wide = 7 * chip + 6 * 8 + 40;
    layOut(dots, wide);
    const int line = dots.chips().first()->height();
    EXPECT_EQ(dots.height(), line) << "one line when they fit";
    EXPECT_EQ(dots.chips()[1]->x(), dots.chips()[0]->geometry().right() + 1 + 8);
    EXPECT_EQ(dots.chips().first()->keyBox().size(), QSizeF(22, 22));

    // Two chips, their gap and 4 px to spare leave no room for a third. Seven chips then stand as
    // 2, 2, 2 and 1, which makes four lines with three gaps.
    layOut(dots, 2 * chip + 8 + 4);
    EXPECT_EQ(dots.height(), 4 * line + 3 * 8) << "two chips a line, 8 px between lines";
    EXPECT_EQ(dots.chips()[2]->geometry().topLeft(), QPoint(0, line + 8));
}

// At a scaled text size a label that fits its own width stays on one line.
TEST_F(ScKvTest, ALabelKeepsOneLineAtAScaledTextSize)
{
    // The scale is set on the shared instance before the rows are built, so they are created and
    // laid out with it in force.
    UiScale::instance().apply(QSizeF(1280, 800), 1.0);
    for (const char *label : {"XPM Efficiency", "GPM Efficiency", "Teamfight participation"}) {
        SCOPED_TRACE(label);
        ScKvInput input = row(ScVerdict{ScVerdictTone::good, QStringLiteral("Strong"), 56});
        input.label = QString::fromUtf8(label);
        ScKv kv(input);
        layOut(kv, 400);
        const DisplayText *text = kv.labelWidget()->textWidget();
        // The text is asked to wrap at the very width it was given. A width cut even slightly
        // below what the text needs would push its last word onto a second line.
        EXPECT_EQ(text->linesFor(text->width()), QStringList{QString::fromUtf8(label)});
    }
}
