/*
 * Checks the shared building blocks of the phase cards: number grouping, verdict cards, stat
 * chips, two-column rows, the shell and titled sub-blocks. Most cases build a widget, lay it out
 * at a chosen width and compare child geometry with sums worked out by hand. The widths are picked
 * so that the shares come out as whole pixels. Plain boxes with a fixed size hint stand in for
 * real contents, which keeps text metrics out of the layout sums, and colours are checked through
 * accessors or by painting into an image.
 */
#include "presentation/widgets/pga_v3/phase_shared/pga_v3_phase_shared.h"

#include "core/theme/color_tokens.h"
#include "core/utils/pga_v3_format.h"

#include "pga_v3_test_fixture.h"

#include <QImage>

using namespace kestrevan;

TEST(PhaseFmtNTest, GroupsThousandsInEitherSign)
{
    // The minus sign must not count as a digit when grouping: -999 has three digits and gets no
    // comma, while -1000 gets one.
    const struct {
        qint64 n;
        const char *text;
    } rows[] = {
        {999, "999"},   {1000, "1,000"},         {-999, "-999"}, {-1000, "-1,000"},
        {1234567, "1,234,567"}, {-1500, "-1,500"}, {0, "0"},     {-42, "-42"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(fmtN(row.n), QString::fromLatin1(row.text)) << row.n;
}

namespace {

class PhaseSharedTest : public test::PgaV3KitTest {
protected:
    // The colour of the pixel at `at` of the widget as painted.
    static QRgb pixel(QWidget &widget, QPoint at)
    {
        QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it has to be cleared before anything with alpha
        // is drawn on it.
        image.fill(Qt::transparent);
        // Without the window background, so the chip's own alpha shows.
        widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image.pixel(at);
    }

    // A view that asks for a fixed size, to stand in for a trailing view.
    class Fixed final : public QWidget {
    public:
        // The size is only a hint; the container under test still decides the final geometry.
        explicit Fixed(QSize size) : m_size(size) {}
        QSize sizeHint() const override { return m_size; }

    private:
        QSize m_size;
    };

    // A child that asks for a height, to stand in for a block's contents.
    static QWidget *box(int height) { return new Fixed(QSize(0, height)); }
};

} // namespace

TEST_F(PhaseSharedTest, VerdictCardShowsItsStatsOnlyWhenItHasSomeAndTakesTheTonesEdge)
{
    // The flat edge is white at alpha 0x29, given as a number, while the other two must follow the
    // theme tokens.
    const struct {
        PhaseTone tone;
        QRgb edge;
    } tones[] = {{PhaseTone::up, tokens::positive}, {PhaseTone::flat, 0x29FFFFFF}, {PhaseTone::down, tokens::danger}};
    for (const auto &row : tones) {
        PhaseVerdictCard card(QStringLiteral("Lane Result"), QStringLiteral("WON"), row.tone, {});
        EXPECT_EQ(card.edgeColor(), row.edge);
    }

    PhaseVerdictCard bare(QStringLiteral("Lane Result"), QStringLiteral("—"), PhaseTone::flat, {});
    PhaseVerdictCard full(QStringLiteral("Lane Result"), QStringLiteral("WON"), PhaseTone::up,
                          {{QStringLiteral("CS"), QStringLiteral("61")}, {QStringLiteral("Denies"), QStringLiteral("9")}});
    EXPECT_FALSE(bare.hasStatRow());
    // With no stats the list of rectangles is empty, so callers can loop over it without asking
    // hasStatRow() first.
    EXPECT_TRUE(bare.statRects(400).isEmpty());
    EXPECT_TRUE(full.hasStatRow());
    // The hairline and the stat row add height; the stats sit 22 px apart, in order.
    EXPECT_GT(full.heightForWidth(400), bare.heightForWidth(400) + 20);
    const QList<QRectF> rects = full.statRects(400);
    ASSERT_EQ(rects.size(), 2);
    // These are QRectF, whose right() is the true edge, so the gap needs no correction by 1 as it
    // would with QRect.
    EXPECT_NEAR(rects.at(1).left() - rects.at(0).right(), PhaseVerdictCard::kStatGap, 0.01);

    // A stat never takes more than its share of the row.
    PhaseVerdictCard crowded(QStringLiteral("Lane Result"), QStringLiteral("WON"), PhaseTone::up,
                             {{QStringLiteral("A very long caption that cannot fit"), QStringLiteral("1")},
                              {QStringLiteral("B"), QStringLiteral("2")}});
    const QList<QRectF> cut = crowded.statRects(200);
    // Two stats share what is left of 200 px after 14 px and one 22 px gap: 164 / 2 = 82 px each.
    // The long caption has to be cut to that, and the 0.01 absorbs floating-point error.
    EXPECT_LE(cut.at(0).width(), (200 - 14 - 22) / 2.0 + 0.01);
}

TEST_F(PhaseSharedTest, ChipsHaveTheirVariantsLookAndAnEmptyNoteStillAddsALine)
{
    const PhaseChip plain{QStringLiteral("12"), QStringLiteral("Kills"), std::nullopt, PhaseChipVariant::flat};
    PhaseChip withEmptyNote = plain;
    // An empty note is not the same as no note: the optional now holds a value, so the chip keeps
    // a third line for it.
    withEmptyNote.note = QString();
    PhaseChipBox two(plain);
    PhaseChipBox three(withEmptyNote);
    EXPECT_EQ(two.lineCount(), 2);
    EXPECT_EQ(three.lineCount(), 3);
    EXPECT_GT(three.sizeHint().height(), two.sizeHint().height() + PhaseChipBox::kLineGap);

    // Muted shares its border and figure colours with flat; the opacity is what tells them apart.
    const struct {
        PhaseChipVariant variant;
        QRgb border;
        QRgb figure;
        double opacity;
    } rows[] = {
        {PhaseChipVariant::good, tokens::positive, tokens::positive, 1.0},
        {PhaseChipVariant::bad, tokens::danger, tokens::danger, 1.0},
        {PhaseChipVariant::flat, 0x14FFFFFF, tokens::textStrong, 1.0},
        {PhaseChipVariant::muted, 0x14FFFFFF, tokens::textStrong, 0.55},
    };
    for (const auto &row : rows) {
        PhaseChip chip = plain;
        chip.variant = row.variant;
        PhaseChipBox box(chip);
        EXPECT_EQ(box.borderColor(), row.border);
        EXPECT_EQ(box.figureColor(), row.figure);
        EXPECT_DOUBLE_EQ(box.opacity(), row.opacity);
    }

    // The muted chip is drawn dimmed as a whole: its fill is lighter on a transparent canvas.
    PhaseChip mutedChip = plain;
    mutedChip.variant = PhaseChipVariant::muted;
    PhaseChipBox flat(plain);
    PhaseChipBox muted(mutedChip);
    // Both chips get the same width and their own hinted height, so the sample point falls at the
    // same place in each.
    flat.resize(120, flat.sizeHint().height());
    muted.resize(120, muted.sizeHint().height());
    EXPECT_EQ(qAlpha(pixel(flat, QPoint(60, flat.height() - 3))), 255);
    // 255 x 0.55 is about 140; the tolerance of 2 allows for rounding while blending.
    EXPECT_NEAR(qAlpha(pixel(muted, QPoint(60, muted.height() - 3))), 140, 2);
}

TEST_F(PhaseSharedTest, ChipRowSharesTheWidthEquallyAndOneChipTakesItAll)
{
    const PhaseChip chip{QStringLiteral("3"), QStringLiteral("Stacks"), std::nullopt, PhaseChipVariant::flat};
    PhaseChipRow one({chip});
    layOut(one, 300);
    // Fatal on purpose, since first() on an empty list is undefined.
    ASSERT_EQ(one.items().size(), 1);
    EXPECT_EQ(one.items().first()->geometry(), QRect(0, 0, 300, one.height()));

    // The note adds a line, so this chip is the tallest and sets the height of the row.
    PhaseChip tall = chip;
    tall.note = QStringLiteral("at 4:00");
    PhaseChipRow three({chip, tall, chip});
    // 316 px less two gaps of 8 leaves 300, or 100 for each chip.
    layOut(three, 316);
    const QList<QWidget *> boxes = three.items();
    ASSERT_EQ(boxes.size(), 3);
    for (QWidget *b : boxes) {
        EXPECT_EQ(b->width(), 100);
        EXPECT_EQ(b->height(), three.height()) << "stretched to the tallest";
    }
    // QRect::right() is the last pixel inside, here 99, so the gap is 108 - 99 - 1 = 8.
    EXPECT_EQ(boxes.at(1)->x() - boxes.at(0)->geometry().right() - 1, 8);

    PhaseChipRow empty({});
    // A row without chips must take no height, or it would leave a blank strip in the column.
    EXPECT_EQ(empty.heightForWidth(300), 0);
}

TEST_F(PhaseSharedTest, RowsShareTheWidthThirteenToTenOrEvenlyAndTakeTheTallerHeight)
{
    PhaseRow2Hero hero(box(40), box(70));
    // 242 px less the 12 px gap is 230, split 13 : 10 into 130 and 100. The second box therefore
    // starts at 130 + 12 = 142.
    layOut(hero, 242);
    EXPECT_EQ(hero.height(), 70);
    EXPECT_EQ(hero.items().at(0)->width(), 130);
    EXPECT_EQ(hero.items().at(1)->geometry(), QRect(142, 0, 100, 70));

    PhaseRow2Even even(box(10), box(20));
    // 212 - 12 = 200, halved. The 10 px box is stretched to the 20 px of its neighbour.
    layOut(even, 212);
    EXPECT_EQ(even.items().at(0)->geometry(), QRect(0, 0, 100, 20));
    EXPECT_EQ(even.items().at(1)->geometry(), QRect(112, 0, 100, 20));
}

TEST_F(PhaseSharedTest, ShellAndEmptyCardTexts)
{
    PhaseEmpty empty(QStringLiteral("PHASE 2 · 10–30 MIN"), QStringLiteral("Mid game"));
    EXPECT_EQ(empty.title(), QStringLiteral("PHASE 2 · 10–30 MIN"));
    EXPECT_EQ(empty.line(), QStringLiteral("Mid game · Match ended before this phase"));

    QWidget *content = box(30);
    PhaseV3Shell shell(QStringLiteral("PHASE 1 · 0–10 MIN"), QStringLiteral("Laning"), {content});
    layOut(shell, 500);
    EXPECT_EQ(shell.blocks(), QList<QWidget *>{content});
    // The children start 14 px under the hairline, which is 10 px under the header.
    EXPECT_EQ(content->mapTo(&shell, QPoint(0, 0)).y(), shell.bodyTop(500));
    // The 30 is the height the content box asks for, so the shell adds nothing below it but its
    // padding.
    EXPECT_EQ(shell.height(), shell.bodyTop(500) + 30 + PhaseV3Shell::kPadding);

    PhaseSubHeader header(QStringLiteral("Buyback Readiness"));
    EXPECT_EQ(header.text(), QStringLiteral("BUYBACK READINESS"));
}

TEST_F(PhaseSharedTest, SubBlockPutsTheTrailingViewAtTheRightEndOfItsHeader)
{
    // At 24 px high this view sets the height of the header line, which the sums below rely on.
    auto *trailing = new Fixed(QSize(60, 24));
    PhaseSubBlock block(QStringLiteral("Buyback Readiness"), box(50), trailing);
    layOut(block, 400);
    // Adding 1 turns QRect's last inner pixel into the edge, which must stop one padding short of
    // 400.
    EXPECT_EQ(trailing->geometry().right() + 1, 400 - PhaseSubBlock::kPadding);
    EXPECT_EQ(block.header()->text(), QStringLiteral("BUYBACK READINESS"));
    // Centred against the trailing view, which is taller than the caption.
    EXPECT_NEAR(block.header()->geometry().center().y(), trailing->geometry().center().y(), 1);
    EXPECT_EQ(block.child()->y(), PhaseSubBlock::kPadding + 24 + PhaseSubBlock::kBodyGap);

    PhaseSubBlock plain(QStringLiteral("Farm"), box(50));
    layOut(plain, 400);
    EXPECT_EQ(plain.header()->y(), PhaseSubBlock::kPadding);
    // Without a trailing view the caption's own height takes the place of the 24 px.
    EXPECT_EQ(plain.child()->y(), PhaseSubBlock::kPadding + plain.header()->height() + PhaseSubBlock::kBodyGap);
}
