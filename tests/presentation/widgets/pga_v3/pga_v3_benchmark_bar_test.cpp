/*
 * Checks the bar that compares one value with its benchmark: how far it fills, the texts around
 * it, the mark at its middle and the hover tooltip. stat() builds the input, with the tone worked
 * out by the same formatter the kit offers, and layOut() fixes the width so that pixel positions
 * can be predicted. Parts of the bar are found by object name. Time moves only through advance(),
 * so the tooltip delay and the colour change are tested to the millisecond without real waiting.
 */
#include "presentation/widgets/pga_v3/benchmark_bar/pga_v3_benchmark_bar.h"

#include "core/theme/argb.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_atoms.h"
#include "presentation/widgets/pga_v3/tip/pga_v3_tip_card.h"

#include "pga_v3_test_fixture.h"

using namespace kestrevan;

namespace {

class PgaV3BenchmarkBarTest : public test::PgaV3KitTest {
protected:
    // The tone is derived from the same numbers, so value, benchmark and colour can't contradict
    // each other in a test.
    static PgaV3BenchmarkStat stat(double value, double benchmark, bool higherIsBetter = true, bool isPercent = false)
    {
        return {QStringLiteral("Last hits"), value, benchmark,
                PgaV3Format::tone(value, benchmark, higherIsBetter), isPercent, higherIsBetter};
    }
};

} // namespace

TEST_F(PgaV3BenchmarkBarTest, FillAndTextsAgainstTheBenchmark)
{
    // The fill is half the ratio, so an equal value reaches the middle: 12345 / (2 × 10000) is
    // 0.61725. When lower is better the ratio is turned round, so 8 against 4 gives 4 / 16 = 0.25,
    // and a value of 0 fills the bar instead of dividing by zero. A benchmark of 0 or a negative
    // value gives an empty bar.
    const struct {
        const char *name;
        PgaV3BenchmarkStat stat;
        double fill;
        QString value;
        QString caption;
        QString delta;
    } rows[] = {
        {"equal", stat(100, 100), 0.5, QStringLiteral("100"), QStringLiteral("vs 100"), QStringLiteral("0")},
        {"equal percentage", stat(40, 40, true, true), 0.5, QStringLiteral("40.0%"), QStringLiteral("vs 40.0%"),
         QStringLiteral("0%")},
        {"twice, higher is better", stat(200, 100), 1.0, QStringLiteral("200"), QStringLiteral("vs 100"),
         QStringLiteral("+100")},
        {"twice, lower is better", stat(8, 4, false), 0.25, QStringLiteral("8"), QStringLiteral("vs 4"),
         QStringLiteral("+4")},
        {"zero, lower is better", stat(0, 4, false), 1.0, QStringLiteral("0"), QStringLiteral("vs 4"),
         QStringLiteral("-4")},
        {"benchmark zero", stat(5, 0), 0.0, QStringLiteral("5"), QStringLiteral("vs 0"), QStringLiteral("+5")},
        {"negative value", stat(-3, 10), 0.0, QStringLiteral("-3"), QStringLiteral("vs 10"), QStringLiteral("-13")},
        {"grouped", stat(12345, 10000), 0.61725, QStringLiteral("12,345"), QStringLiteral("vs 10,000"),
         QStringLiteral("+2,345")},
        {"percentage", stat(45.5, 40, true, true), 0.56875, QStringLiteral("45.5%"), QStringLiteral("vs 40.0%"),
         QStringLiteral("+5.5%")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        PgaV3BenchmarkBar bar(row.stat);
        layOut(bar, 500);
        EXPECT_DOUBLE_EQ(bar.fillFraction(), row.fill);
        const QRectF track = bar.trackRect();
        // Leaves a track of 292 px, of which the 110 is the name column.
        EXPECT_EQ(track.width(), 500 - 110 - 10 - 12 - 76);
        auto *fill = bar.findChild<PgaV3ColorBlock *>(PgaV3BenchmarkBar::kFillName);
        ASSERT_NE(fill, nullptr);
        // A hidden fill counts as width 0, so an empty bar may either hide the block or shrink it.
        // For 0.25 the result is 73 px.
        EXPECT_EQ(fill->width() * !fill->isHidden(), qRound(row.fill * track.width()));
        EXPECT_EQ(fill->x(), int(track.left()));
        EXPECT_EQ(bar.findChild<DisplayText *>(PgaV3BenchmarkBar::kValueName)->text(), row.value);
        EXPECT_EQ(bar.findChild<DisplayText *>(PgaV3BenchmarkBar::kCaptionName)->text(), row.caption);
        EXPECT_EQ(bar.findChild<PgaV3DeltaBadge *>()->text(), row.delta);
        // mid(3) drops the leading "vs " from the caption, so "vs 100" becomes "100".
        EXPECT_EQ(bar.tooltipLines(),
                  QStringList({QStringLiteral("LAST HITS"), QStringLiteral("You: ") + row.value,
                               QStringLiteral("Benchmark: ") + row.caption.mid(3), QStringLiteral("Δ: ") + row.delta}));
    }
}

TEST_F(PgaV3BenchmarkBarTest, TheMarkStandsOnTheTracksMiddleOverTheFill)
{
    PgaV3BenchmarkBar bar(stat(100, 100));
    layOut(bar, 500);
    const QRectF track = bar.trackRect();
    auto *mark = bar.findChild<PgaV3ColorBlock *>(QStringLiteral("pga-bench-mark"));
    ASSERT_NE(mark, nullptr);
    // Half a pixel can be lost when the 2 px mark is placed on whole coordinates, hence the
    // tolerance.
    EXPECT_NEAR(mark->x() + mark->width() / 2.0, track.center().x(), 1.0);
    EXPECT_EQ(mark->width(), 2);
    EXPECT_EQ(mark->height(), 16);
    EXPECT_EQ(mark->y(), int(track.top()) - 3);
    auto *fill = bar.findChild<PgaV3ColorBlock *>(PgaV3BenchmarkBar::kFillName);
    // right() is the last column inside the block, so 1 is added to get the edge where the fill
    // ends.
    EXPECT_EQ(fill->geometry().right() + 1, int(track.center().x())) << "an equal value fills up to the mark";
    // Qt paints siblings in child order, so the later one lies on top.
    EXPECT_GT(bar.children().indexOf(mark), bar.children().indexOf(fill)) << "drawn over the fill";
}

TEST_F(PgaV3BenchmarkBarTest, ALongNameIsCutAfterTwoLines)
{
    PgaV3BenchmarkStat s = stat(5, 4);
    s.label = QStringLiteral("Observer wards placed in the enemy's half of the map before ten minutes");
    PgaV3BenchmarkBar bar(s);
    layOut(bar, 500);
    const QList<DisplayText *> texts = bar.findChildren<DisplayText *>();
    // The name is the one text without an object name, as the value and the caption both carry
    // one. Naming it would break this lookup.
    const auto label = std::find_if(texts.begin(), texts.end(), [](DisplayText *t) { return t->objectName().isEmpty(); });
    ASSERT_NE(label, texts.end());
    const QStringList lines = (*label)->linesFor((*label)->width());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
    EXPECT_EQ((*label)->width(), 110);
}

TEST_F(PgaV3BenchmarkBarTest, TheTooltipOpensEightyMillisecondsAfterEntering)
{
    PgaV3BenchmarkBar bar(stat(45.5, 40, true, true));
    bar.resize(500, 60);
    bar.show();
    enter(bar);
    // Stops one millisecond short of the delay, so the next single step pins it to exactly 80.
    advance(79);
    EXPECT_EQ(bar.tooltip(), nullptr);
    advance(1);
    ASSERT_NE(bar.tooltip(), nullptr);
    EXPECT_EQ(bar.tooltip()->texts(), bar.tooltipLines());
    // A tooltip that took mouse events could steal the hover from the bar and make itself close.
    EXPECT_TRUE(bar.tooltip()->testAttribute(Qt::WA_TransparentForMouseEvents));

    leave(bar);
    EXPECT_EQ(bar.tooltip(), nullptr);
    // Leaving before the delay cancels it.
    enter(bar);
    advance(40);
    leave(bar);
    // Together with the 40 ms above this goes well past 80, so a timer that was still running
    // would have opened the tooltip.
    advance(100);
    EXPECT_EQ(bar.tooltip(), nullptr);
}

TEST_F(PgaV3BenchmarkBarTest, TheTooltipShowsAServerNameAsPlainText)
{
    PgaV3BenchmarkStat s = stat(5, 4);
    s.label = QStringLiteral("<b>GPM</b>");
    PgaV3BenchmarkBar bar(s);
    bar.resize(500, 60);
    bar.show();
    enter(bar);
    advance(80);
    ASSERT_NE(bar.tooltip(), nullptr);
    // The angle brackets survive as ordinary characters, and upper-casing applies to them like any
    // other text.
    EXPECT_EQ(bar.tooltip()->texts().first(), QStringLiteral("<B>GPM</B>"));
    EXPECT_TRUE(bar.toolTip().isEmpty()) << "Qt's own tooltip would guess rich text";
}

TEST_F(PgaV3BenchmarkBarTest, AColourChangeTakes120MsAndAWidthChangeNone)
{
    PgaV3BenchmarkBar bar(stat(200, 100));
    layOut(bar, 500);
    // The same block is checked after each setStat(), so the bar has to recolour it in place and
    // not create a new one.
    auto *fill = bar.findChild<PgaV3ColorBlock *>(PgaV3BenchmarkBar::kFillName);
    EXPECT_EQ(fill->color(), 0xFF44D37Au);

    bar.setStat(stat(50, 100));
    EXPECT_EQ(fill->width(), qRound(0.25 * bar.trackRect().width())) << "the width at once";
    // Halfway through, the colour must be neither the old green nor the new red.
    advance(60);
    EXPECT_NE(fill->color(), 0xFF44D37Au);
    EXPECT_NE(fill->color(), 0xFFFF4D4Du);
    advance(80); // the next frame after 120 ms
    EXPECT_EQ(fill->color(), 0xFFFF4D4Du);

    // Flat has its own, lighter fill.
    bar.setStat(stat(100, 100));
    // Again 140 ms, to get past the 120 ms change and the frame that completes it.
    advance(140);
    EXPECT_EQ(fill->color(), 0xFF8FA6C4u);
}
