/*
 * Lays out and paints a mark beside a short text column, with an optional wrapped paragraph below.
 * No child widgets or cached metrics are kept: the size methods and paintEvent() work everything
 * out again from the current styles and zoom. They share rowHeight() for the upper row and
 * evidenceLines() for the paragraph, so what is painted matches the height that was asked for. The
 * 8 px gaps are repeated in several methods and must be changed together.
 */
#include "presentation/widgets/display/coach_line.h"

#include "core/theme/display_styles.h"
#include "core/theme/ds_type.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/display/kestrevan_mark.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace kestrevan {

CoachLine::CoachLine(std::optional<QString> detail, std::optional<QString> evidence, QWidget *parent)
    : QWidget(parent), m_detail(std::move(detail)), m_evidence(std::move(evidence))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(kEyebrow);
    // Nothing is stored that depends on the zoom, so a new layout and a repaint are enough.
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        updateGeometry();
        update();
    });
}

double CoachLine::rowHeight() const
{
    double column = DsType::eyebrow(kestrevanMarkStyle().accent).lineHeight();
    if (showsDetail())
        column += DsType::small().lineHeight();
    // The taller of text column and mark sets the row: a column of 34 beside a mark of 28 gives
    // 34, and without the detail line a column of 16 gives 28.
    return std::max(column, KestrevanMark::boxFor(zoomed(kMarkSize)).height());
}

QStringList CoachLine::evidenceLines(double width) const
{
    // No lines without evidence or before the widget has a width, so callers can multiply the
    // count without checking.
    if (!showsEvidence() || width <= 0)
        return {};
    QTextLayout layout(*m_evidence, DsType::body().font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Each line is cut out of the original text by its position. Trimming drops the space left
        // where the line was wrapped.
        lines << m_evidence->mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QRectF CoachLine::evidenceRect() const
{
    if (!showsEvidence())
        return {};
    const double top = rowHeight() + zoomed(8);
    // With a row of 32 and three lines of 20 at zoom 1, the paragraph starts at 40 and is 60 tall.
    return {0, top, double(width()), evidenceLines(width()).size() * DsType::body().lineHeight()};
}

int CoachLine::heightForWidth(int width) const
{
    double height = rowHeight();
    // The gap counts only when there is a paragraph to follow it.
    if (showsEvidence())
        height += zoomed(8) + evidenceLines(width).size() * DsType::body().lineHeight();
    return static_cast<int>(std::ceil(height));
}

QSize CoachLine::sizeHint() const
{
    const double mark = KestrevanMark::boxFor(zoomed(kMarkSize)).width() + zoomed(8);
    double column = TextPainter::width(DsType::eyebrow(kestrevanMarkStyle().accent), kEyebrow);
    if (showsDetail())
        column = std::max(column, TextPainter::width(DsType::small(), *m_detail));
    // The evidence does not widen the hint; it wraps to whatever width the mark, eyebrow and
    // detail need.
    const int width = static_cast<int>(std::ceil(mark + column));
    return {width, heightForWidth(width)};
}

QSize CoachLine::minimumSizeHint() const
{
    // Leaves out the text column's width and the evidence, so a layout may shrink the line this
    // far; the detail is then elided.
    return {static_cast<int>(std::ceil(KestrevanMark::boxFor(zoomed(kMarkSize)).width() + zoomed(8))),
            static_cast<int>(std::ceil(rowHeight()))};
}

void CoachLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double row = rowHeight();
    const QSizeF mark = KestrevanMark::boxFor(zoomed(kMarkSize));
    KestrevanMark::paint(painter, QRectF(QPointF(0, (row - mark.height()) / 2), mark),
                         kestrevanMarkStyle().accent, true);

    const double left = mark.width() + zoomed(8);
    const double columnWidth = width() - left;
    const TextStyle eyebrow = DsType::eyebrow(kestrevanMarkStyle().accent);
    double column = eyebrow.lineHeight() + (showsDetail() ? DsType::small().lineHeight() : 0.0);
    // Centres the column in the row: 28 px of text in a row of 34 starts at 3.
    double y = (row - column) / 2;
    TextPainter::draw(painter, QRectF(left, y, columnWidth, eyebrow.lineHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                      kEyebrow, eyebrow);
    y += eyebrow.lineHeight();
    if (showsDetail()) {
        const TextStyle small = DsType::small();
        // The detail must stay on one line, as rowHeight() counts only one for it, so the end is
        // elided instead of wrapped.
        const QString shown = QFontMetricsF(small.font()).elidedText(*m_detail, Qt::ElideRight, columnWidth);
        TextPainter::draw(painter, QRectF(left, y, columnWidth, small.lineHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                          shown, small);
    }
    if (!showsEvidence())
        return;
    const TextStyle body = DsType::body();
    double top = row + zoomed(8);
    for (const QString &line : evidenceLines(width())) {
        TextPainter::draw(painter, QRectF(0, top, width(), body.lineHeight()), Qt::AlignLeft | Qt::AlignVCenter, line, body);
        top += body.lineHeight();
    }
}

} // namespace kestrevan
