/*
 * Builds the key items block: a title and summary above a boxed timeline whose tiles are child
 * widgets and whose axis, marks and times are painted. The timeline sorts its items once, and
 * tiles, positions and time labels then share that order by index. Positions are worked out in
 * unzoomed units from the current width, on each resize for the tiles and on each paint for the
 * labels, so both agree. The section reserves the timeline's height in arrange and keeps the box
 * rectangle there for its own painting.
 */
#include "presentation/widgets/pga_v3/debrief/key_items/debrief_key_items_section.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/pga_debrief_styles.h"
#include "core/theme/pga_v3_text_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_atoms.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_box_paint.h"
#include "presentation/widgets/pga_v3/debrief/key_items/debrief_key_item_layout.h"
#include "presentation/widgets/pga_v3/item_tile/pga_v3_item_tile.h"

#include <QPainter>

#include <algorithm>

namespace kestrevan {

namespace {

QList<PgaV3KeyItem> keyItemsInTimeOrder(QList<PgaV3KeyItem> items)
{
    // Items with equal times keep the order they came in.
    std::stable_sort(items.begin(), items.end(),
                     [](const PgaV3KeyItem &a, const PgaV3KeyItem &b) { return a.time < b.time; });
    return items;
}

TextStyle keyItemTimeStyle()
{
    return pgaV3Face(fonts::kGeistMono, zoomed(10), 500, pgaDebriefStyle().textMuted).withTabularFigures();
}

} // namespace

// --- DebriefKeyItemTimeline ------------------------------------------------------------------

DebriefKeyItemTimeline::DebriefKeyItemTimeline(QList<PgaV3KeyItem> items, qint64 matchLength, QWidget *parent)
    : QWidget(parent), m_items(keyItemsInTimeOrder(std::move(items))), m_matchLength(matchLength)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without a match length there is no axis to place tiles on, so m_tiles stays empty even when
    // m_items is not.
    if (m_matchLength < 1)
        return;
    for (const PgaV3KeyItem &item : m_items)
        m_tiles.append(new PgaV3ItemTile(item.name, item.time, item.id, item.count, this));
}

bool DebriefKeyItemTimeline::drawsTimeline() const
{
    // Dividing by zoomed(1) brings the pixel width back to the unzoomed units that the layout
    // class works in.
    return !m_items.isEmpty() && DebriefKeyItemLayout::axisLength(width() / zoomed(1), m_matchLength).has_value();
}

QList<double> DebriefKeyItemTimeline::positions() const
{
    const std::optional<double> axis = DebriefKeyItemLayout::axisLength(width() / zoomed(1), m_matchLength);
    if (m_items.isEmpty() || !axis)
        return {};
    QList<qint64> times;
    for (const PgaV3KeyItem &item : m_items)
        times.append(item.time);
    return DebriefKeyItemLayout::positions(times, m_matchLength, *axis);
}

QList<PgaV3ItemTile *> DebriefKeyItemTimeline::tiles() const
{
    QList<PgaV3ItemTile *> tiles;
    // The tiles are held by QPointer, so one that has been destroyed reads as null and is left
    // out.
    for (const QPointer<PgaV3ItemTile> &tile : m_tiles) {
        if (tile)
            tiles.append(tile);
    }
    return tiles;
}

double DebriefKeyItemTimeline::markerX(int minute) const
{
    const double axis = DebriefKeyItemLayout::axisLength(width() / zoomed(1), m_matchLength).value_or(0);
    // The inset moves the mark from an icon's left edge to the middle of its slot, where the axis
    // begins. For minute 10 of a 2400 s match on an axis of 800 this is 600 / 2400 * 800 + 24 =
    // 224, then zoomed. The lower bound of 1 avoids a division by zero.
    return zoomed(minute * 60.0 / double(std::max<qint64>(m_matchLength, 1)) * axis + DebriefKeyItemLayout::kInset);
}

QSize DebriefKeyItemTimeline::sizeHint() const
{
    // Does not look at the width, so a strip too narrow to draw still keeps its height and the
    // height cannot change during a resize.
    const bool drawn = !m_items.isEmpty() && m_matchLength >= 1;
    return {zoomedPx(DebriefKeyItemLayout::kSlotWidth * 4), drawn ? zoomedPx(kStripHeight) : 0};
}

QSize DebriefKeyItemTimeline::minimumSizeHint() const { return {0, sizeHint().height()}; }

void DebriefKeyItemTimeline::resizeEvent(QResizeEvent *) { placeTiles(); }

void DebriefKeyItemTimeline::placeTiles()
{
    // Empty when nothing is drawn, in which case the loop below hides the tiles.
    const QList<double> x = positions();
    for (qsizetype k = 0; k < m_tiles.size(); ++k) {
        PgaV3ItemTile *tile = m_tiles[k];
        if (!tile)
            continue;
        tile->setVisible(k < x.size());
        // The tile's widget starts kLift above its icon, so it is moved up by that much to put the
        // icon itself at kIconTop.
        if (k < x.size())
            tile->setGeometry(QRect(QPoint(int(std::lround(zoomed(x[k]))), zoomedPx(kIconTop) - zoomedPx(PgaV3ItemTile::kLift)),
                                    tile->sizeHint()));
    }
}

void DebriefKeyItemTimeline::paintEvent(QPaintEvent *)
{
    const std::optional<double> axisUnzoomed = DebriefKeyItemLayout::axisLength(width() / zoomed(1), m_matchLength);
    if (m_items.isEmpty() || !axisUnzoomed)
        return;
    const PgaDebriefStyle &st = pgaDebriefStyle();
    const double inset = zoomed(DebriefKeyItemLayout::kInset);
    const double axis = zoomed(*axisUnzoomed);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const TextStyle axisStyle = PgaV3TextStyles::number({.color = st.textMuted, .size = 9});
    const double labelWidth = zoomed(kLabelWidth);
    const double labelHeight = axisStyle.lineHeight();
    // The end labels are centred on the axis ends. They are 32 wide and the inset is 24, so they
    // reach 16 past each end and stay inside the widget.
    TextPainter::draw(painter, QRectF(inset - labelWidth / 2, 0, labelWidth, labelHeight), Qt::AlignCenter,
                      DebriefKeyItemLayout::fmt(0), axisStyle);
    TextPainter::draw(painter, QRectF(inset + axis - labelWidth / 2, 0, labelWidth, labelHeight), Qt::AlignCenter,
                      DebriefKeyItemLayout::fmt(m_matchLength), axisStyle);

    const QColor mark = QColor::fromRgba(st.timelineMark);
    painter.fillRect(QRectF(inset, zoomed(kBaselineTop), axis, 1), mark);
    painter.fillRect(QRectF(inset, zoomed(kTickTop), 1, zoomed(kTickHeight)), mark);
    // Moved one pixel left so that the end tick finishes exactly where the baseline does.
    painter.fillRect(QRectF(inset + axis - 1, zoomed(kTickTop), 1, zoomed(kTickHeight)), mark);

    QPen dashed(mark, 1);
    // The pattern is counted in pen widths, so this is 3 px on and 3 px off. The flat cap matters
    // because QPen's default square cap would lengthen each dash into the gaps.
    dashed.setDashPattern({3, 3});
    dashed.setCapStyle(Qt::FlatCap);
    painter.setPen(dashed);
    for (int minute : DebriefKeyItemLayout::markerMinutes(m_matchLength)) {
        const double x = markerX(minute);
        painter.drawLine(QPointF(x, zoomed(kMarkerTop)), QPointF(x, zoomed(kMarkerTop + kMarkerHeight)));
    }

    const TextStyle timeStyle = keyItemTimeStyle();
    const QList<double> x = positions();
    // Each label uses the same left edge as its tile and so moves with it when the spacing shifts
    // the icon, but the text remains the item's real time.
    for (qsizetype k = 0; k < x.size(); ++k)
        TextPainter::draw(painter,
                          QRectF(zoomed(x[k]), zoomed(kTimeTop), zoomed(DebriefKeyItemLayout::kSlotWidth),
                                 timeStyle.lineHeight()),
                          Qt::AlignHCenter | Qt::AlignTop, DebriefKeyItemLayout::fmt(m_items[k].time), timeStyle);
}

// --- DebriefKeyItemsSection ------------------------------------------------------------------

DebriefKeyItemsSection::DebriefKeyItemsSection(QList<PgaV3KeyItem> items, qint64 matchLength, QWidget *parent)
    : Arranged<QWidget>(parent),
      m_title(new PgaV3Label(QStringLiteral("KEY ITEMS \u00B7 ") + QString::number(items.size()), this)),
      m_summary(new DisplayText(DebriefKeyItemLayout::summary(items), [] { return PgaV3TextStyles::label(); },
                                Qt::AlignRight, 1, this)),
      m_timeline(new DebriefKeyItemTimeline(std::move(items), matchLength, this))
{
    // The title and summary read items before the timeline moves the list away. This depends on
    // m_timeline being declared after both of them, since members are initialised in declaration
    // order.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The cast holds because the constructor creates m_title as a PgaV3Label; the member's type is
// only QWidget.
QString DebriefKeyItemsSection::title() const { return static_cast<PgaV3Label *>(m_title)->text(); }
QString DebriefKeyItemsSection::summary() const { return m_summary->text(); }

int DebriefKeyItemsSection::preferredWidth() const { return zoomedPx(800); }

int DebriefKeyItemsSection::arrange(int width, bool apply) const
{
    // The 1 is the divider line that paintEvent draws along the top edge, which is not zoomed.
    const int top = 1 + zoomedPx(kRuleGap);
    // The title takes the width it wants first and the summary gets what is left, down to nothing.
    const int titleWidth = std::min(width, m_title->sizeHint().width());
    const int headerHeight = std::max(m_title->sizeHint().height(), m_summary->sizeHint().height());
    const int pad = zoomedPx(kBoxPadding);
    const int boxTop = top + headerHeight + zoomedPx(kHeaderGap);
    const int stripHeight = m_timeline->sizeHint().height();
    const int boxHeight = 2 * pad + stripHeight;
    // A call without apply only measures. Geometry and m_box change only when the layout is really
    // applied, and m_box is mutable because arrange is const.
    if (apply) {
        m_title->setGeometry(0, top, titleWidth, headerHeight);
        m_summary->setGeometry(titleWidth, top, std::max(0, width - titleWidth), headerHeight);
        m_box = QRect(0, boxTop, width, boxHeight);
        m_timeline->setGeometry(pad, boxTop + pad, std::max(0, width - 2 * pad), stripHeight);
    }
    return boxTop + boxHeight;
}

void DebriefKeyItemsSection::paintEvent(QPaintEvent *)
{
    const PgaDebriefStyle &st = pgaDebriefStyle();
    QPainter painter(this);
    painter.fillRect(QRectF(0, 0, width(), 1), QColor::fromRgba(st.divider));
    // Uses the rectangle from the last applied arrange, so the box and the timeline inside it stay
    // aligned.
    paintPgaV3Box(painter, m_box, st.timelineBox, st.blockBorder, 2);
}

} // namespace kestrevan
