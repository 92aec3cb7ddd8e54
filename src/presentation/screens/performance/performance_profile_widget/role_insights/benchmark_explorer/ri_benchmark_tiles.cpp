/*
 * Builds the pieces the benchmark explorer is assembled from: styled text, a dashed legend sample
 * with its caption, a stat tile and the grid that places tiles. A tile turns its inputs into
 * labels once, in its constructor, and its text getters read those labels back. Sizes are worked
 * out in pixels at zoom 1 and scaled when applied or painted, with UiScale::follow used to refresh
 * them. The grid has no layout object: columnsFor() decides the column count for both its height
 * and its placement, so the two agree. The grid, not the tile, sets a tile's height.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/benchmark_explorer/ri_benchmark_tiles.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/ri_benchmark_explorer_style.h"
#include "core/theme/ui_scale.h"
#include "data/models/role_insights/stat_vocabulary.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/perf_panel.h"
#include "presentation/widgets/custom/perf_tag.h"
#include "presentation/widgets/display/display_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace kestrevan {

namespace {

constexpr double kRiDashGap = 4;
// Total for both ends, so the first dash starts half of it in from the left. It equals the pen
// width in RiLegendLine, whose round caps reach 1.25 px past each end of a dash.
constexpr double kRiDashCapRoom = 2.5;
constexpr double kRiMinDash = 2.5;

// A box of fixed height holding one child at its top (or bottom).
QWidget *riFixedBox(QWidget *child, double height, Qt::Alignment alignment)
{
    // The stretch goes on the side away from the child, so spare height gathers there; with
    // neither flag no stretch is added. The box has no parent until a layout takes it.
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (alignment & Qt::AlignBottom)
        column->addStretch(1);
    column->addWidget(child);
    if (alignment & Qt::AlignTop)
        column->addStretch(1);
    UiScale::follow(box, [box, height] { box->setFixedHeight(zoomedPx(height)); });
    return box;
}

} // namespace

DisplayText *riExplorerText(const QString &text, TextStyle (*style)(double), QRgb color, int maxLines,
                            Qt::Alignment alignment)
{
    // The style is built inside the callback, while color is captured by value, so a text keeps
    // the colour it was created with. The label has no parent here; the caller's layout has to
    // adopt it.
    return new DisplayText(text, [style, color] { return style(1).withColor(color); }, alignment, maxLines);
}

// Shares the width left after the gaps and cap room equally. For 3 dashes in 24 px: 24 - 2.5 - 8 =
// 13.5, so each is 4.5 long and they run 1.25 to 5.75, 9.75 to 14.25 and 18.25 to 22.75. A count
// below 1 is treated as one dash.
QList<std::pair<double, double>> riLegendDashSpans(int count, double width)
{
    const int dashes = std::max(count, 1);
    const double avail = width - kRiDashCapRoom - (dashes - 1) * kRiDashGap;
    if (avail <= 0)
        return {};
    const double dash = avail / dashes;
    // Too many dashes give no line at all: 4 in 24 px would be 9.5 / 4 = 2.375 long, under the
    // minimum.
    if (dash < kRiMinDash)
        return {};
    QList<std::pair<double, double>> spans;
    for (int i = 0; i < dashes; ++i) {
        const double start = i * (kRiDashGap + dash) + kRiDashCapRoom / 2;
        spans.append({start, start + dash});
    }
    return spans;
}

RiLegendLine::RiLegendLine(QRgb color, int dashes, QWidget *parent)
    : QWidget(parent), m_color(color), m_dashes(dashes)
{
    UiScale::follow(this, [this] { updateGeometry(); });
}

void RiLegendLine::setLine(QRgb color, int dashes)
{
    if (color == m_color && dashes == m_dashes)
        return;
    m_color = color;
    m_dashes = dashes;
    // Counts changes, not paints: Qt may merge several update() calls into one paint event.
    ++m_repaints;
    update();
}

QSize RiLegendLine::sizeHint() const
{
    return {zoomedPx(kWidth), zoomedPx(kHeight)};
}

void RiLegendLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The spans are computed for the unscaled width and then stretched to the actual one, so the
    // zoom never changes whether the dashes fit. The pen grows by the same factor, which keeps the
    // caps within the room left for them.
    const double scale = width() / kWidth;
    QPen pen(QColor::fromRgba(m_color), kStroke * scale);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const double y = height() / 2.0;
    for (const auto &[start, end] : riLegendDashSpans(m_dashes, kWidth))
        painter.drawLine(QPointF(start * scale, y), QPointF(end * scale, y));
}

RiLegendChip::RiLegendChip(QWidget *sample, const QString &caption, QWidget *parent)
    : QWidget(parent), m_sample(sample),
      m_caption(riExplorerText(caption, &AppTextStyles::smallAt, riBenchmarkExplorerStyle().body, 1))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Adding the sample to the layout reparents it to the chip, which then owns it.
    row->addWidget(sample, 0, Qt::AlignVCenter);
    addZoomedSpacing(row, int(kGap));
    row->addWidget(m_caption, 0, Qt::AlignVCenter);
}

QString RiLegendChip::caption() const
{
    return m_caption->text();
}

// Stacks the head row, name, typical value and caption from the top and the band block at the
// bottom, with one stretch between them taking the slack. The body reads m_inputs because inputs
// has already been moved from.
RiStatTile::RiStatTile(RiStatTileInputs inputs, QWidget *parent) : QWidget(parent), m_inputs(std::move(inputs))
{
    const RiBenchmarkExplorerStyle &style = riBenchmarkExplorerStyle();
    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    setZoomedMargins(column, QMargins(kPaddingHorizontal, kPaddingVertical, kPaddingHorizontal, kPaddingVertical));

    auto *head = new QWidget;
    auto *headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->setSpacing(0);
    // Created even without a category: its stretch keeps the goal tag at the right edge, and
    // categoryText() reads it without a null check.
    m_category = new PerfEyebrow(
        m_inputs.goalCategory ? RiGoalCategoryX::label(*m_inputs.goalCategory) : QString(), style.eyebrow);
    headRow->addWidget(m_category, 1, Qt::AlignVCenter);
    if (m_inputs.isGoal) {
        m_goal = new PerfTag(QStringLiteral("Goal"), false, PerfTone::signal);
        headRow->addWidget(m_goal, 0, Qt::AlignVCenter);
    }
    UiScale::follow(head, [head] { head->setFixedHeight(zoomedPx(kHeadRow)); });
    column->addWidget(head);
    addZoomedSpacing(column, 8);

    m_name = riExplorerText(statName(m_inputs.stat), &AppTextStyles::bodyStrongAt, style.strong, 2);
    // The fixed height keeps the typical values of neighbouring tiles level whether a name takes
    // one line or two.
    column->addWidget(riFixedBox(m_name, kNameBox, Qt::AlignTop));
    addZoomedSpacing(column, 2);

    // A missing summary goes to the formatter as nullopt, which keeps it distinct from a measured
    // 0.
    const std::optional<double> typical =
        m_inputs.summary ? std::optional<double>(m_inputs.summary->typical) : std::nullopt;
    m_typical = riExplorerText(riFormatBenchmark(m_inputs.stat, typical), &AppTextStyles::numberLgAt, style.strong, 1);
    column->addWidget(m_typical);
    addZoomedSpacing(column, 2);
    m_caption = riExplorerText(caption(m_inputs.stat, m_inputs.bracketLabel), &AppTextStyles::smallAt, style.eyebrow, 1);
    column->addWidget(m_caption);
    column->addStretch(1);

    const QStringList bands =
        m_inputs.summary ? riBenchmarkGroupText(m_inputs.stat, *m_inputs.summary) : QStringList();
    // The leading stretch pushes the band text to the bottom of a fixed-height block, so tiles
    // with and without bands reserve the same space.
    auto *block = new QWidget;
    auto *blockColumn = new QVBoxLayout(block);
    blockColumn->setContentsMargins(0, 0, 0, 0);
    blockColumn->setSpacing(0);
    blockColumn->addStretch(1);
    // m_bandEyebrow stays null on this path, and bandEyebrowText() relies on that to return an
    // empty string.
    if (bands.isEmpty()) {
        m_bands = riExplorerText(QStringLiteral("No band data yet"), &AppTextStyles::smallAt, style.eyebrow, 1);
    } else {
        m_bandEyebrow = new PerfEyebrow(bandEyebrow(int(bands.size())), style.eyebrow);
        blockColumn->addWidget(m_bandEyebrow);
        addZoomedSpacing(blockColumn, 4);
        m_bands = riExplorerText(bands.join(kBandSeparator), &AppTextStyles::numberAt, style.body, 1);
    }
    blockColumn->addWidget(m_bands);
    UiScale::follow(block, [block] { block->setFixedHeight(zoomedPx(kBandBlock)); });
    column->addWidget(block);
    setObjectName(QStringLiteral("ri-stat-tile-") + m_inputs.stat);
}

// The order of the tests is their precedence, and the bracket matters only after the first two
// fail: net_worth gives "Typical at end of game" even when bracketLabel is set.
QString RiStatTile::caption(const QString &stat, const std::optional<QString> &bracketLabel)
{
    if (stat == QLatin1String("net_worth") || stat == QLatin1String("hero_damage") ||
        stat == QLatin1String("tower_damage"))
        return QStringLiteral("Typical at end of game");
    if (riLowerIsBetter(stat))
        return QStringLiteral("Typical per game, lower is better");
    if (!bracketLabel)
        return QStringLiteral("Typical per game at your rank");
    return QStringLiteral("Typical per game at ") + *bracketLabel;
}

QString RiStatTile::bandEyebrow(int bands)
{
    // The constructor calls this with at least one band; any count above two gets the three-part
    // text.
    if (bands <= 1)
        return QStringLiteral("TYPICAL RANGE");
    return bands == 2 ? QStringLiteral("LOW · HIGH") : QStringLiteral("LOW · MID · HIGH");
}

QString RiStatTile::statName(const QString &stat)
{
    if (const RiStatTerm *term = riStatTerm(stat))
        return term->label;
    // Works on a copy because replace() changes the string in place. A key such as "some_stat"
    // without a term becomes "some stat".
    return QString(stat).replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString RiStatTile::categoryText() const
{
    return m_category->text();
}

QString RiStatTile::nameText() const
{
    return m_name->text();
}

QString RiStatTile::typicalText() const
{
    return m_typical->text();
}

QString RiStatTile::captionText() const
{
    return m_caption->text();
}

QString RiStatTile::bandEyebrowText() const
{
    return m_bandEyebrow ? m_bandEyebrow->text() : QString();
}

QString RiStatTile::bandText() const
{
    return m_bands->text();
}

void RiStatTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(riBenchmarkExplorerStyle().frameBorder), 1));
    painter.setBrush(Qt::NoBrush);
    const double radius = zoomed(riBenchmarkExplorerStyle().radius);
    // The half-pixel inset centres the 1 px pen on the outermost pixels, so the stroke is not cut
    // off at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

RiTileGrid::RiTileGrid(QList<QWidget *> tiles, QWidget *parent) : QWidget(parent), m_tiles(std::move(tiles))
{
    // Makes the grid the owner of the tiles. They are in no layout, so place() is what gives them
    // a position and size.
    for (QWidget *tile : m_tiles)
        tile->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A zoom change can alter the column count without a resize event, so the tiles are placed
    // again here too.
    UiScale::follow(this, [this] {
        updateGeometry();
        place();
    });
}

int RiTileGrid::columnsFor(double width)
{
    // Both limits are exclusive: exactly 1000 gives 4 columns and exactly 700 gives 3.
    if (width > 1000)
        return 5;
    return width > 700 ? 4 : 3;
}

double RiTileGrid::tileWidth(double width, int columns)
{
    // Only the gaps between columns count: 1000 wide with 4 columns gives (1000 - 24) / 4 = 244.
    return (width - (columns - 1) * kGap) / columns;
}

QSize RiTileGrid::sizeHint() const
{
    const int width = zoomedPx(1000);
    return {width, heightForWidth(width)};
}

int RiTileGrid::heightForWidth(int width) const
{
    if (m_tiles.isEmpty())
        return 0;
    // The floor avoids dividing by zero. The width has to be brought to zoom 1 as in place(), or
    // the height would be reserved for a different column count.
    const double zoom = std::max(zoomed(1.0), 1e-6);
    const int columns = columnsFor(width / zoom);
    // Rounds up so a part-filled row counts: 7 tiles in 4 columns give (7 + 3) / 4 = 2 rows, which
    // is 2 * 190 + 8 = 388 px at zoom 1.
    const int rows = int((m_tiles.size() + columns - 1) / columns);
    return qRound(zoomed(rows * RiStatTile::kHeight + (rows - 1) * kGap));
}

void RiTileGrid::resizeEvent(QResizeEvent *)
{
    place();
}

void RiTileGrid::place()
{
    const double zoom = std::max(zoomed(1.0), 1e-6);
    const double width = this->width() / zoom;
    const int columns = columnsFor(width);
    const double tile = tileWidth(width, columns);
    // Fills row by row: with 4 columns, index 5 lands in row 1, column 1. Scaling and rounding
    // happen once per tile, from its exact position, so rounding errors do not add up across the
    // columns.
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int row = i / columns;
        const int col = i % columns;
        const QRectF box(col * (tile + kGap), row * (RiStatTile::kHeight + kGap), tile, RiStatTile::kHeight);
        m_tiles[i]->setGeometry(QRectF(box.topLeft() * zoom, box.size() * zoom).toRect());
    }
}

} // namespace kestrevan
