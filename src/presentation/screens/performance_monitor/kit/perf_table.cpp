/*
 * Lays out and draws a table whose plain cells are painted directly and whose selectable cells are
 * QLabel children. setRows stores the cells, fills a reusable pool of labels and drops the cached
 * geometry; layoutFor then rebuilds it for the width asked for. Painting, label placement and the
 * size queries read that geometry, so they agree on where rows and columns lie. Labels carry no
 * cell position: they are matched by counting selectable cells row by row, and each walk over the
 * cells must keep that order.
 */
#include "presentation/screens/performance_monitor/kit/perf_table.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/perf_monitor_styles.h"
#include "core/theme/text_painter.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/display/display_text.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kestrevan::perf_monitor {

namespace {

TextStyle perfTableCellStyle(const PerfCell &cell)
{
    TextStyle style = kPerfMono.withSize(PerfTable::kCellFontSize)
                          .withColor(perfToneColor(cell.tone, perfMonitorStyle().text));
    style.weight = cell.bold ? 700 : 400;
    return style;
}

// The cell styles differ only in weight and colour: two fonts, measured once.
const QFontMetricsF &perfTableMetrics(bool bold)
{
    static const QFontMetricsF regular(perfTableCellStyle(PerfCell{}).font());
    static const QFontMetricsF heavy(perfTableCellStyle(PerfCell{.bold = true}).font());
    return bold ? heavy : regular;
}

QString perfTableIconPath(PerfCellIcon icon)
{
    switch (icon) {
    case PerfCellIcon::Warning: return QStringLiteral(":/assets/icons/warning.svg");
    case PerfCellIcon::Hourglass: return QStringLiteral(":/assets/icons/hourglass.svg");
    case PerfCellIcon::Error: return QStringLiteral(":/assets/icons/error-outline.svg");
    case PerfCellIcon::None: break;
    }
    return QString();
}

} // namespace

// The caller supplies the untoned colour because it differs by place: table cells pass the text
// colour, stat tiles the value colour.
QRgb perfToneColor(PerfTone tone, QRgb plain)
{
    switch (tone) {
    case PerfTone::Amber: return perfMonitorStyle().amber;
    case PerfTone::Red: return perfMonitorStyle().red;
    case PerfTone::None: break;
    }
    return plain;
}

// Geometry for one width. colX and colW run parallel to the flex weights, rowTop and rowHeight to
// m_rows; total includes the header.
struct PerfTable::Layout {
    int width = -1;
    QList<double> colX;
    QList<double> colW;
    double headerHeight = 0;
    QList<double> rowTop;
    QList<double> rowHeight;
    double total = 0;
};

PerfTable::PerfTable(const QStringList &headers, const QList<double> &flex, QWidget *parent)
    : QWidget(parent), m_headers(headers), m_flex(flex)
{
}

// Defined here, where Layout is complete, because the unique_ptr needs the full type to delete it.
PerfTable::~PerfTable() = default;

void PerfTable::setRows(QList<QList<PerfCell>> rows)
{
    if (rows == m_rows)
        return;
    m_rows = std::move(rows);
    int used = 0;
    for (const QList<PerfCell> &row : std::as_const(m_rows)) {
        for (const PerfCell &cell : row) {
            if (!cell.selectable)
                continue;
            // The pool grows only when the rows hold more selectable cells than it has labels.
            if (used == m_labels.size()) {
                auto *label = new QLabel(this);
                label->setTextFormat(Qt::PlainText);
                label->setWordWrap(true);
                label->setTextInteractionFlags(Qt::TextSelectableByMouse);
                label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                m_labels.append(label);
            }
            QLabel *label = m_labels.at(used++);
            const TextStyle style = perfTableCellStyle(cell);
            // Text, font and palette are each written only on a difference, which spares labels
            // whose cell stayed the same.
            if (label->text() != cell.text)
                label->setText(cell.text);
            const QFont font = style.font();
            if (label->font() != font)
                label->setFont(font);
            QPalette palette = label->palette();
            const QColor color = QColor::fromRgba(*style.color);
            if (palette.color(QPalette::WindowText) != color) {
                palette.setColor(QPalette::WindowText, color);
                label->setPalette(palette);
            }
            label->show();
        }
    }
    // Surplus labels are hidden rather than deleted, ready for a later set with more selectable
    // cells.
    for (int i = used; i < m_labels.size(); ++i)
        m_labels.at(i)->hide();
    // The cache is keyed by width alone, so new rows at the same width would otherwise get the old
    // geometry. The labels must already hold their new texts and fonts, since measuring the rows
    // asks them for their wrapped height.
    m_layout.reset();
    updateGeometry();
    placeLabels();
    update();
}

const PerfTable::Layout &PerfTable::layoutFor(int width) const
{
    // One width is cached at a time. A call with another width replaces the layout, so a returned
    // reference must not be kept across such a call.
    if (m_layout && m_layout->width == width)
        return *m_layout;
    auto layout = std::make_unique<Layout>();
    layout->width = width;
    const double flexSum = std::accumulate(m_flex.cbegin(), m_flex.cend(), 0.0);
    double x = 0;
    for (double flex : m_flex) {
        // Weights 2, 1, 1 at a width of 400 give columns of 200, 100 and 100 px at x = 0, 200 and
        // 300. Weights that sum to zero give zero-width columns instead of a division by zero.
        const double w = flexSum > 0 ? width * flex / flexSum : 0;
        layout->colX.append(x);
        layout->colW.append(w);
        x += w;
    }
    layout->headerHeight = kPerfHeader.lineHeight() + 2 * kCellPadY;
    const double line = perfTableCellStyle(PerfCell{}).lineHeight();
    double y = layout->headerHeight;
    int labelIndex = 0;
    for (const QList<PerfCell> &row : m_rows) {
        double content = line;
        for (int c = 0; c < row.size(); ++c) {
            const PerfCell &cell = row.at(c);
            if (!cell.selectable)
                continue;
            // The index advances for each selectable cell, even one that fits on a line, to stay
            // in step with the label pool.
            QLabel *label = m_labels.at(labelIndex++);
            // A narrow or absent column would give a negative width after padding (0 - 8 = -8), so
            // at least 1 px is measured.
            const double inner = std::max(1.0, layout->colW.value(c) - 2 * kCellPadX);
            // Most texts fit on one line: measuring the wrap is only needed for the others.
            if (perfTableMetrics(cell.bold).horizontalAdvance(cell.text) > inner)
                content = std::max(content, double(label->heightForWidth(int(inner))));
        }
        layout->rowTop.append(y);
        // The tallest cell sets the row: one line of 14 px makes a row of 26, a cell wrapped to 28
        // px makes it 40.
        layout->rowHeight.append(content + 2 * kCellPadY);
        y += content + 2 * kCellPadY;
    }
    layout->total = y;
    m_layout = std::move(layout);
    return *m_layout;
}

QList<QRectF> PerfTable::columnRects() const
{
    const Layout &layout = layoutFor(width());
    QList<QRectF> rects;
    for (int c = 0; c < layout.colX.size(); ++c)
        rects.append(QRectF(layout.colX.at(c), 0, layout.colW.at(c), layout.total));
    return rects;
}

QList<QRectF> PerfTable::rowRects() const
{
    const Layout &layout = layoutFor(width());
    QList<QRectF> rects;
    for (int r = 0; r < layout.rowTop.size(); ++r)
        rects.append(QRectF(0, layout.rowTop.at(r), width(), layout.rowHeight.at(r)));
    return rects;
}

// Repeats the counting order of setRows to find the label. A plain cell or a position outside the
// rows yields null.
QLabel *PerfTable::labelAt(int row, int column) const
{
    int index = 0;
    for (int r = 0; r < m_rows.size(); ++r)
        for (int c = 0; c < m_rows.at(r).size(); ++c) {
            if (!m_rows.at(r).at(c).selectable)
                continue;
            if (r == row && c == column)
                return m_labels.at(index);
            ++index;
        }
    return nullptr;
}

void PerfTable::placeLabels()
{
    const Layout &layout = layoutFor(width());
    int index = 0;
    for (int r = 0; r < m_rows.size(); ++r) {
        const QList<PerfCell> &row = m_rows.at(r);
        for (int c = 0; c < row.size(); ++c) {
            if (!row.at(c).selectable)
                continue;
            const QRectF box(layout.colX.value(c) + kCellPadX, layout.rowTop.at(r) + kCellPadY,
                             layout.colW.value(c) - 2 * kCellPadX, layout.rowHeight.at(r) - 2 * kCellPadY);
            // Widget geometry is in whole pixels; the aligned rectangle rounds outwards, so it
            // encloses the fractional cell box.
            m_labels.at(index++)->setGeometry(box.toAlignedRect());
        }
    }
}

QSize PerfTable::sizeHint() const
{
    // Below 400 px this measures at 400 and so replaces the cached layout; the next use at the
    // real width rebuilds it.
    const int w = std::max(width(), 400);
    return {w, heightForWidth(w)};
}

QSize PerfTable::minimumSizeHint() const
{
    // A minimum width of 0 lets the table shrink freely, while the height still follows the rows
    // at the current width.
    return {0, heightForWidth(std::max(width(), 1))};
}

int PerfTable::heightForWidth(int width) const
{
    // Rounded up so that a fractional total does not cut off the last rule.
    return int(std::ceil(layoutFor(width).total));
}

void PerfTable::resizeEvent(QResizeEvent *)
{
    // Labels are child widgets, so a new width needs them moved; repainting alone would not do it.
    placeLabels();
}

void PerfTable::paintEvent(QPaintEvent *event)
{
    const Layout &layout = layoutFor(width());
    const PerfMonitorStyle &style = perfMonitorStyle();
    QPainter painter(this);
    const QColor rule = QColor::fromRgba(style.rule);
    // The rule takes the last pixel inside the row: for a bottom of 40 it fills 39 to 40 and adds
    // no height.
    const auto drawRule = [&](double bottom) { painter.fillRect(QRectF(0, bottom - 1, width(), 1), rule); };

    for (int c = 0; c < m_headers.size() && c < layout.colX.size(); ++c) {
        const QRectF box(layout.colX.at(c) + kCellPadX, 0, layout.colW.at(c) - 2 * kCellPadX, layout.headerHeight);
        TextPainter::draw(painter, box, Qt::AlignLeft | Qt::AlignVCenter, m_headers.at(c).toUpper(), kPerfHeader);
    }
    drawRule(layout.headerHeight);

    const QRect exposed = event->rect();
    for (int r = 0; r < m_rows.size(); ++r) {
        const double top = layout.rowTop.at(r);
        const double height = layout.rowHeight.at(r);
        if (top > exposed.bottom() || top + height < exposed.top())
            continue;
        const QList<PerfCell> &row = m_rows.at(r);
        for (int c = 0; c < row.size() && c < layout.colX.size(); ++c) {
            const PerfCell &cell = row.at(c);
            // Its label already shows this text; painting it here too would double it.
            if (cell.selectable)
                continue;
            QRectF box(layout.colX.at(c) + kCellPadX, top + kCellPadY, layout.colW.at(c) - 2 * kCellPadX,
                       height - 2 * kCellPadY);
            const TextStyle textStyle = perfTableCellStyle(cell);
            if (cell.icon != PerfCellIcon::None) {
                const QRectF icon(box.left(), box.center().y() - kIconSize / 2, kIconSize, kIconSize);
                SvgIcon::paint(painter, icon, perfTableIconPath(cell.icon), *textStyle.color);
                // An icon takes 14 + 4 = 18 px from the text, so the box is narrowed before the
                // text is cut to fit. A 100 px column leaves 92 px for text, or 74 with an icon.
                box.setLeft(box.left() + kIconSize + kIconGap);
            }
            const QString text = perfTableMetrics(cell.bold).elidedText(cell.text, Qt::ElideRight, box.width());
            TextPainter::draw(painter, box, Qt::AlignLeft | Qt::AlignVCenter, text, textStyle);
        }
        drawRule(top + height);
    }
}

PerfEmpty::PerfEmpty(const QString &text, QWidget *parent) : QWidget(parent)
{
    m_text = new DisplayText(text, [] { return AppTextStyles::small(); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->addWidget(m_text);
}

} // namespace kestrevan::perf_monitor
