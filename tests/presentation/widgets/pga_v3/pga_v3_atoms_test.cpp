/*
 * Checks the small building blocks of the kit: tags, pills, verdict rows, the benchmark panel,
 * labels, badges, cards and dividers. Each test builds a widget directly and reads its text,
 * colour or geometry. Where positions matter, layOut() first gives the widget a width, because
 * child geometry means nothing before that. Several tests run a table of rows under SCOPED_TRACE,
 * so a failure names the row it came from. Colours are compared as opaque ARGB values.
 */
#include "presentation/widgets/pga_v3/atoms/pga_v3_atoms.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_benchmark_panel.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_panels.h"

#include "core/theme/pga_v3_text_styles.h"
#include "core/theme/pga_v3_tone_colors.h"
#include "core/theme/text_painter.h"

#include "pga_v3_test_fixture.h"

#include <QFontMetricsF>

using namespace kestrevan;

namespace {

// Adds nothing to the shared fixture and merely gives these tests a suite name of their own.
class PgaV3AtomsTest : public test::PgaV3KitTest {};

} // namespace

TEST_F(PgaV3AtomsTest, ResultTagReadsWOrLOrTheLabelAsGiven)
{
    // The label replaces the letter and keeps its case, but the colour still follows the won flag:
    // "Loss" is red because won is false, not because of its wording.
    const struct {
        const char *name;
        bool won;
        std::optional<QString> label;
        QString text;
        QRgb color;
    } rows[] = {
        {"win", true, std::nullopt, QStringLiteral("W"), 0xFF44D37A},
        {"loss", false, std::nullopt, QStringLiteral("L"), 0xFFFF4D4D},
        {"label kept", true, QStringLiteral("WIN"), QStringLiteral("WIN"), 0xFF44D37A},
        {"case kept", false, QStringLiteral("Loss"), QStringLiteral("Loss"), 0xFFFF4D4D},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        PgaV3ResultTag tag(row.won, row.label);
        EXPECT_EQ(tag.text(), row.text);
        EXPECT_EQ(tag.color(), row.color);
        EXPECT_GE(tag.sizeHint().width(), 22) << "at least 22 px wide";
    }
}

TEST_F(PgaV3AtomsTest, PillUpperCasesAndTakesItsVariantsColour)
{
    // The two words differ in length on purpose, as the width comparison below needs one text
    // clearly wider than the other.
    PgaV3Pill radiant(QStringLiteral("Radiant"), PgaV3PillVariant::win);
    PgaV3Pill dire(QStringLiteral("Dire"), PgaV3PillVariant::loss);
    EXPECT_EQ(radiant.text(), QStringLiteral("RADIANT"));
    EXPECT_EQ(radiant.color(), 0xFF44D37Au);
    EXPECT_EQ(dire.color(), 0xFFFF4D4Du);
    // As wide as its text (plus its padding).
    EXPECT_GT(radiant.sizeHint().width(), dire.sizeHint().width());
    // Measured on the upper-cased text in the pill's own style, since the original spelling would
    // be narrower.
    EXPECT_GE(radiant.sizeHint().width(),
              TextPainter::width(PgaV3TextStyles::pill(radiant.color()), radiant.text()));
}

TEST_F(PgaV3AtomsTest, VerdictRowEyebrowLine)
{
    // Both parts are upper-cased and joined by three spaces. A lone part gets no separator, so the
    // line never starts or ends with a gap.
    const struct {
        const char *name;
        QString eyebrow;
        QString meta;
        QString line;
    } rows[] = {
        {"neither", {}, {}, {}},
        {"meta only", {}, QStringLiteral("12:30"), QStringLiteral("12:30")},
        {"eyebrow only", QStringLiteral("Laning"), {}, QStringLiteral("LANING")},
        {"both", QStringLiteral("Laning"), QStringLiteral("net worth"), QStringLiteral("LANING   NET WORTH")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        PgaVerdictRow verdict(PgaVerdictKind::fix, QStringLiteral("You lost the lane"), row.eyebrow, row.meta);
        EXPECT_EQ(verdict.eyebrowText(), row.line);
        EXPECT_EQ(verdict.hasEyebrow(), !row.line.isEmpty());
        layOut(verdict, 320);
        // Without an eyebrow the text has to start at the very top, so neither the line nor its
        // spacing may be reserved.
        if (row.line.isEmpty()) {
            EXPECT_EQ(verdict.textTop(), 0) << "no eyebrow line and no gap";
            EXPECT_EQ(verdict.textWidget()->y(), 0);
        } else {
            EXPECT_GT(verdict.textTop(), 4);
        }
        // textTop() can be fractional and is cut to whole pixels before the text height is added.
        EXPECT_EQ(verdict.height(), int(verdict.textTop()) + verdict.textWidget()->height()) << "as tall as its column";
    }
}

TEST_F(PgaV3AtomsTest, VerdictRowEdgeIsColouredByKindAndSpansTheRow)
{
    for (const auto &[kind, color] : {std::pair{PgaVerdictKind::good, 0xFF44D37Au}, {PgaVerdictKind::fix, 0xFFFF4D4Du}}) {
        // Long text in a 200 px row forces a wrap, so an edge that covered just one line would
        // fail the height check.
        PgaVerdictRow verdict(kind, QStringLiteral("A long insight that wraps onto a second line in a narrow row"),
                              QStringLiteral("Mid game"));
        layOut(verdict, 200);
        auto *edge = verdict.findChild<PgaV3ColorBlock *>(PgaVerdictRow::kEdgeName);
        ASSERT_NE(edge, nullptr);
        EXPECT_EQ(edge->color(), color);
        EXPECT_EQ(edge->geometry(), QRect(0, 0, 2, verdict.height()));
        EXPECT_EQ(verdict.textWidget()->x(), 14) << "12 px right of the 2 px edge";
    }
}

TEST_F(PgaV3AtomsTest, BenchmarkPanelScoreAndNote)
{
    // The score is always shown with two decimals, so 6.456 becomes 6.46 and 10 becomes 10.00. A
    // note made up of blanks, tabs and line breaks counts as empty and gets no box.
    const struct {
        const char *name;
        double score;
        QString note;
        QString shown;
        bool box;
    } rows[] = {
        {"rounded", 6.456, QStringLiteral("Weighted by role."), QStringLiteral("6.46"), true},
        {"ten", 10, {}, QStringLiteral("10.00"), false},
        {"half", 7.5, QStringLiteral(" \n\t "), QStringLiteral("7.50"), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        PgaV3BenchmarkPanel panel(row.score, row.note, QStringLiteral("VS LEGEND"), {});
        EXPECT_EQ(panel.scoreText(), row.shown);
        EXPECT_EQ(PgaV3BenchmarkPanel::kSuffix, QStringLiteral("  /10"));
        // noteBox() is null when there is no note, so callers have to test it before use, as the
        // next check does.
        EXPECT_EQ(panel.noteBox() != nullptr, row.box);
        if (panel.noteBox())
            EXPECT_EQ(panel.noteBox()->bodyWidget()->text(), row.note.trimmed());
    }
}

TEST_F(PgaV3AtomsTest, BenchmarkPanelStacksItsBarsFullWidthAndKeepsTheLabelWithoutAny)
{
    // With no bars the label still has to be visible and take up height, rather than vanish along
    // with the list.
    PgaV3BenchmarkPanel empty(5, {}, QStringLiteral("vs benchmark"), {});
    layOut(empty, 600);
    EXPECT_EQ(empty.barsLabel()->text(), QStringLiteral("VS BENCHMARK"));
    EXPECT_FALSE(empty.barsLabel()->isHidden());
    EXPECT_GT(empty.barsLabel()->height(), 0);

    QList<QWidget *> bars;
    for (int i = 0; i < 3; ++i) {
        auto *bar = new QWidget;
        bar->setFixedHeight(30);
        bars.append(bar);
    }
    PgaV3BenchmarkPanel panel(5, QStringLiteral("note"), QStringLiteral("vs Legend"), bars);
    layOut(panel, 600);
    const QRect label = panel.barsLabel()->geometry();
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the first row
    // below it and then 8 for the gap. A label whose bottom() is 59 puts the first bar at 68.
    EXPECT_EQ(bars[0]->y(), label.bottom() + 1 + 8) << "8 px below the label, none before the first";
    // With bars 30 px high, each one starts 38 px below the start of the one before.
    EXPECT_EQ(bars[1]->y(), bars[0]->geometry().bottom() + 1 + 8);
    EXPECT_EQ(bars[2]->y(), bars[1]->geometry().bottom() + 1 + 8);
    for (QWidget *bar : bars)
        EXPECT_EQ(bar->width(), label.width());
    // 16 is the card's inset and 14 the gap. The score's own width comes on top, hence a lower
    // bound and not an exact position.
    EXPECT_GT(panel.noteBox()->x(), 16 + 14) << "the note sits right of the score, 14 px away";
}

TEST_F(PgaV3AtomsTest, LongLabelIsCutToOneLineWithAnEllipsis)
{
    PgaV3Label label(QStringLiteral("Average gold per minute over the whole match"));
    EXPECT_EQ(label.text(), QStringLiteral("AVERAGE GOLD PER MINUTE OVER THE WHOLE MATCH"));
    // 80 px is far too narrow for the text, so it has to be cut; U+2026 is the single ellipsis
    // character, not three dots.
    const QStringList lines = label.linesFor(80);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().endsWith(QChar(0x2026))) << lines.first().toStdString();
    // The height must not depend on the width, or a layout would reserve room for lines that are
    // never drawn.
    EXPECT_EQ(label.heightForWidth(80), label.heightForWidth(2000)) << "one line however narrow";
}

TEST_F(PgaV3AtomsTest, DeltaBadgeColoursByTone)
{
    PgaV3DeltaBadge up(QStringLiteral("+12"), PgaV3Tone::up);
    PgaV3DeltaBadge flat(QStringLiteral("0"), PgaV3Tone::flat);
    EXPECT_EQ(up.text(), QStringLiteral("+12"));
    EXPECT_EQ(flat.tone(), PgaV3Tone::flat);
    // The badge isn't laid out here, so it needs an explicit size before it is rendered.
    up.resize(up.sizeHint());
    // The badge's fill is the tone tinted over the card.
    const QImage image = up.grab().toImage();
    // The sample point lies near the left edge at mid-height, on the fill and clear of the digits.
    // QColor built from a pixel drops its alpha and reports it as opaque, so the expected colour
    // gets full alpha too.
    EXPECT_EQ(QColor(image.pixel(2, image.height() / 2)).rgb(), deltaBgColor(PgaV3Tone::up) | 0xFF000000u);
}

TEST_F(PgaV3AtomsTest, CardInsetsItsChildAndTheDividerIsAHairline)
{
    auto *child = new QWidget;
    child->setFixedHeight(40);
    PgaV3Card card(child);
    // An inset of 16 px on each side adds 32 to the child's height of 40, and leaves it 268 of the
    // 300 px width.
    EXPECT_EQ(card.heightForWidth(300), 40 + 32);
    layOut(card, 300);
    EXPECT_EQ(child->geometry(), QRect(16, 16, 268, 40));

    PgaV3Divider divider;
    EXPECT_EQ(divider.sizeHint().width(), 1);
    EXPECT_EQ(divider.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
}
