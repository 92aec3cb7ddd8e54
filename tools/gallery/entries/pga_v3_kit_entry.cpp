// The analysis views' visual kit: text styles, atoms, benchmark panel and bars, item tiles and
// sparkline cards, in each tone and state.
#include "../gallery_registry.h"
#include "components_page.h"

#include "core/theme/pga_v3_text_styles.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_atoms.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_benchmark_panel.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_panels.h"
#include "presentation/widgets/pga_v3/benchmark_bar/pga_v3_benchmark_bar.h"
#include "presentation/widgets/pga_v3/item_tile/pga_v3_item_tile.h"
#include "presentation/widgets/pga_v3/sparkline/pga_v3_sparkline_card.h"

#include <QCoreApplication>
#include <QEnterEvent>

namespace kestrevan::gallery {
namespace {

// Shows the analysis kit on two pages of widgets placed at fixed coordinates. The constructors
// create the widgets and arrange() positions them: a `y` cursor starts at contentTop() and moves
// down past each caption and block, with heights taken from sizeHint() or heightForWidth(). The
// captions name the states in the order of the widget lists, so a list and its caption must change
// together. pgaKitBars gives both pages the same four bars without a parent, and its caller has to
// pass them on or adopt them.
QList<QWidget *> pgaKitBars()
{
    const auto bar = [](const char *label, double value, double benchmark, bool higher, bool percent) {
        return new PgaV3BenchmarkBar({QString::fromUtf8(label), value, benchmark,
                                      PgaV3Format::tone(value, benchmark, higher), percent, higher});
    };
    return {bar("Gold per minute", 612, 540, true, false), bar("Deaths", 9, 5, false, false),
            bar("Kill participation", 61.5, 62.0, true, true),
            bar("Observer wards placed in the enemy's half before ten minutes", 0, 3, true, false)};
}

// Holds the text styles, small atoms, verdict rows, card and panels. The widgets are created once
// and kept as members, so arrange() only has to move them.
class PgaV3AtomsPage final : public ComponentsPage {
public:
    PgaV3AtomsPage() : ComponentsPage(QStringLiteral("Analysis kit: text styles and atoms"))
    {
        // The second text is far longer than the 160 pixels arrange() gives it, which brings out
        // the cut form next to the label that fits.
        m_labels = {new PgaV3Label(QStringLiteral("Laning phase"), this),
                    new PgaV3Label(QStringLiteral("A section label far too long for its narrow column"), this)};
        // Different widget types share one list so that arrange() can set them in a single row, in
        // this order. Each result tag appears both without a text (std::nullopt) and with one of
        // its own.
        m_small = {new PgaV3Pill(QStringLiteral("Radiant"), PgaV3PillVariant::win, this),
                   new PgaV3Pill(QStringLiteral("Dire"), PgaV3PillVariant::loss, this),
                   new PgaV3ResultTag(true, std::nullopt, this),
                   new PgaV3ResultTag(false, std::nullopt, this),
                   new PgaV3ResultTag(true, QStringLiteral("WIN"), this),
                   new PgaV3ResultTag(false, QStringLiteral("LOSS"), this),
                   new PgaV3DeltaBadge(QStringLiteral("+12"), PgaV3Tone::up, this),
                   new PgaV3DeltaBadge(QStringLiteral("-0.04"), PgaV3Tone::down, this),
                   new PgaV3DeltaBadge(QStringLiteral("0%"), PgaV3Tone::flat, this)};
        m_divider = new PgaV3Divider(this);
        // The three rows cover the combinations named in the caption: eyebrow and meta, meta alone
        // (the eyebrow is an empty string), and neither.
        m_verdicts = {new PgaVerdictRow(PgaVerdictKind::good, QStringLiteral("You out-farmed your lane opponent by 22 last hits."),
                                        QStringLiteral("Laning"), QStringLiteral("0–10 min"), this),
                      new PgaVerdictRow(PgaVerdictKind::fix, QStringLiteral("Three deaths to the same smoke gank."),
                                        QString(), QStringLiteral("Mid game"), this),
                      new PgaVerdictRow(PgaVerdictKind::fix, QStringLiteral("No eyebrow: the text alone."), {}, {}, this)};
        m_card = new PgaV3Card(new PgaV3InfoBox(QStringLiteral("How you are scored"),
                                                QStringLiteral("Your score weighs farm, fights and vision against "
                                                               "players of your rank on the same role.")),
                               this);
        // The second panel gets a note of spaces and an empty bar list, to show how the panel
        // looks when it has only a score and a heading.
        m_panels = {new PgaV3BenchmarkPanel(6.456, QStringLiteral("Weighted by your role: farm and fights count most."),
                                            QStringLiteral("VS LEGEND"), pgaKitBars(), this),
                    new PgaV3BenchmarkPanel(10, QStringLiteral("   "), QStringLiteral("VS BENCHMARK"), {}, this)};
    }

protected:
    void arrange() override
    {
        const double left = 40;
        // The cursor is a double and is cut to whole pixels in each setGeometry() call, so
        // fractions do not build up from block to block.
        double y = contentTop();
        caption({left, y}, QStringLiteral("TEXT STYLES · NUMBER · MD · LG · XL · LABEL · PILL · BODY"));
        y += 28;
        const QList<std::pair<QString, TextStyle>> styles{
            {QStringLiteral("1,234 8,888"), PgaV3TextStyles::number()},
            {QStringLiteral("1,234"), PgaV3TextStyles::numberMd()},
            {QStringLiteral("1,234"), PgaV3TextStyles::numberLg()},
            {QStringLiteral("15.2k"), PgaV3TextStyles::numberXl()},
            {QStringLiteral("NET WORTH"), PgaV3TextStyles::label()},
            {QStringLiteral("RADIANT"), PgaV3TextStyles::pill(0xFF44D37A)},
            {QStringLiteral("Body text of a note."), PgaV3TextStyles::body()}};
        double x = left;
        // The samples stand at a fixed step of 150 whatever their width, so the seventh starts at
        // 40 + 6 * 150 = 940. A longer sample or a larger style can run into its neighbour.
        for (const auto &[sample, style] : styles) {
            caption({x, y}, sample, style);
            x += 150;
        }
        y += 56;

        caption({left, y}, QStringLiteral("LABEL · CUT     PILLS · RESULT TAGS · DELTA BADGES UP DOWN FLAT · DIVIDER"));
        y += 28;
        m_labels[0]->setGeometry(int(left), int(y), 200, m_labels[0]->sizeHint().height());
        m_labels[1]->setGeometry(int(left), int(y + 24), 160, m_labels[1]->sizeHint().height());
        x = left + 260;
        for (QWidget *w : m_small) {
            // Each widget keeps its own preferred size and the next starts 18 pixels after it. The
            // divider below uses the final `x`, so it stands 28 pixels after the last badge.
            w->setGeometry(int(x), int(y + 8), w->sizeHint().width(), w->sizeHint().height());
            x += w->sizeHint().width() + 18;
        }
        m_divider->setGeometry(int(x + 10), int(y), 1, 44);
        y += 72;

        caption({left, y}, QStringLiteral("VERDICT ROWS · EYEBROW AND META · META ONLY · NEITHER     CARD WITH INFO BOX"));
        y += 28;
        // The rows get their own cursor because `y` must keep the top of the block for the card
        // beside them.
        double vy = y;
        for (PgaVerdictRow *row : m_verdicts) {
            row->setGeometry(int(left), int(vy), 420, row->heightForWidth(420));
            vy += row->heightForWidth(420) + 14;
        }
        m_card->setGeometry(int(left + 480), int(y), 420, m_card->heightForWidth(420));
        // Continues below the taller column. With three rows of 50, `vy` ends at y + 192; a card
        // 220 high then wins, and the next block starts at y + 240.
        y = std::max(vy, y + m_card->heightForWidth(420)) + 20;

        caption({left, y}, QStringLiteral("BENCHMARK PANEL · WITH NOTE AND BARS · BLANK NOTE, NO BARS"));
        y += 28;
        // The heights are asked for at the very widths that are set, 720 and 360, so a change to
        // one width has to be made in both places of its line.
        m_panels[0]->setGeometry(int(left), int(y), 720, m_panels[0]->heightForWidth(720));
        m_panels[1]->setGeometry(int(left + 760), int(y), 360, m_panels[1]->heightForWidth(360));
    }

private:
    QList<PgaV3Label *> m_labels;
    QList<QWidget *> m_small;
    PgaV3Divider *m_divider;
    QList<PgaVerdictRow *> m_verdicts;
    PgaV3Card *m_card;
    QList<PgaV3BenchmarkPanel *> m_panels;
};

// Holds the bars, item tiles and sparkline cards. Two of its widgets are put into their hover
// state by a queued call from the constructor, as a still picture has no pointer to do it.
class PgaV3ChartsPage final : public ComponentsPage {
public:
    PgaV3ChartsPage() : ComponentsPage(QStringLiteral("Analysis kit: benchmark bars, item tiles, sparklines"))
    {
        // The bars arrive without a parent. The loop makes them children of the page, so that they
        // are drawn in it and deleted with it; a QWidget without a parent would be a window of its
        // own.
        m_bars = pgaKitBars();
        for (QWidget *bar : m_bars)
            bar->setParent(this);
        // The order is tied to two other places: the caption in arrange(), and the hover call
        // below, which enters the tile at index 3.
        m_tiles = {new PgaV3ItemTile(QStringLiteral("Black King Bar"), 1260, 116, 1, this),
                   new PgaV3ItemTile(QStringLiteral("Tango"), 0, 44, 3, this),
                   new PgaV3ItemTile(QStringLiteral("Mystery Box"), 610, 999999, 1, this),
                   new PgaV3ItemTile(QStringLiteral("Observer Ward"), 45, 42, 4, this)};
        // Both lists have eight points, and the fourth benchmark is absent, so the card has to
        // cope with a gap beside the value 5200.
        const QList<double> worth{600, 1900, 3500, 5200, 7600, 9900, 12800, 15234};
        const QList<std::optional<double>> bench{600, 1700, 3100, std::nullopt, 6900, 8800, 11000, 13000};
        // The last points decide how the caption describes the cards: 15234 against 13000 is up,
        // 12100 against 15800 is down, and 9100 against 9000 is close enough to be flat.
        m_sparks = {new PgaV3SparklineCard(QStringLiteral("Net worth"), worth, bench, QStringLiteral("Legend"),
                                           QStringLiteral("38:12"), this),
                    new PgaV3SparklineCard(QStringLiteral("Experience"), {500, 2400, 5100, 8800, 12100},
                                           {600.0, 2900.0, 6400.0, 10900.0, 15800.0}, QStringLiteral("Benchmark"),
                                           QStringLiteral("38:12"), this),
                    new PgaV3SparklineCard(QStringLiteral("Total gold"), {800, 4200, 9100}, {820.0, 4100.0, 9000.0},
                                           QStringLiteral("Legend"), QStringLiteral("38:12"), this)};
        // Hover states once the page is on screen: the tile measures its window when entered.
        QMetaObject::invokeMethod(
            this,
            [this] {
            // sendEvent() delivers at once and does not take the event over, so it can live on the
            // stack; postEvent() would need one from the heap.
            QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
            QCoreApplication::sendEvent(m_tiles[3], &enter);
            m_sparks[0]->hoverAt(QPointF(150, 30));
            },
            Qt::QueuedConnection);
    }

protected:
    void arrange() override
    {
        const double left = 40;
        double y = contentTop();
        caption({left, y}, QStringLiteral("BENCHMARK BARS · UP · DOWN (LOWER IS BETTER) · FLAT PERCENTAGE · EMPTY, LONG NAME"));
        y += 28;
        for (QWidget *bar : m_bars) {
            // The height is asked for per bar instead of being assumed equal, since the last bar's
            // long name may need more room at 640 pixels.
            bar->setGeometry(int(left), int(y), 640, bar->heightForWidth(640));
            y += bar->heightForWidth(640) + 14;
        }
        y += 60;
        caption({left, y}, QStringLiteral("ITEM TILES · PLAIN · BADGE ×3 · NO MAPPING · HOVERED WITH BADGE"));
        y += 90;
        double x = left;
        for (QWidget *tile : m_tiles) {
            // The tiles start at a fixed step of 90, at 40, 130, 220 and 310, while each keeps its
            // own preferred size. A tile wider than 90 would overlap the next.
            tile->setGeometry(int(x), int(y), tile->sizeHint().width(), tile->sizeHint().height());
            x += 90;
        }
        y += 90;
        caption({left, y}, QStringLiteral("SPARKLINE CARDS · HOVERED UP · DOWN · FLAT"));
        y += 28;
        x = left;
        for (PgaV3SparklineCard *card : m_sparks) {
            // Cards of 360 at a step of 400 leave gaps of 40 and end at 840 + 360 = 1200, so a
            // narrower window cuts off the third.
            card->setGeometry(int(x), int(y), 360, card->heightForWidth(360));
            x += 400;
        }
    }

private:
    QList<QWidget *> m_bars;
    QList<PgaV3ItemTile *> m_tiles;
    QList<PgaV3SparklineCard *> m_sparks;
};

const Registration kPgaV3Atoms({
    QStringLiteral("pga_v3_atoms"),
    QStringLiteral("Analysis kit: text styles, label, pill, result tag, delta badge, verdict row, card, info box, panel"),
    kWindowSizes,
    [] { return std::make_unique<PgaV3AtomsPage>(); },
});

const Registration kPgaV3Charts({
    QStringLiteral("pga_v3_charts"),
    QStringLiteral("Analysis kit: benchmark bars, item tiles, sparkline cards, hovered"),
    kWindowSizes,
    [] { return std::make_unique<PgaV3ChartsPage>(); },
});

} // namespace
} // namespace kestrevan::gallery
