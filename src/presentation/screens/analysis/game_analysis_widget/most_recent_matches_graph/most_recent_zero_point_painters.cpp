/*
 * Draws one recent match's dot, either straight onto a painter or through a small widget that
 * holds the dot as a value. A new dot handed to the widget is compared with the held one to decide
 * on a repaint, and paintEvent() then draws whichever dot is held.
 */
#include "presentation/screens/analysis/game_analysis_widget/most_recent_matches_graph/most_recent_zero_point_painters.h"

#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/line_chart/line_chart_dot.h"

#include <QPainter>

namespace kestrevan {

void MostRecentZeroPointDotPainter::paint(QPainter &painter, QPointF centre) const
{
    // The colour is used as given, with no glow, and only the ring depends on the state of the
    // analysis.
    LineChartDotPaint::paint(painter, centre, {.color = color, .radius = radius, .glow = std::nullopt, .ring = pendingOrFailed});
}

MostRecentZeroPointGlowPainter::MostRecentZeroPointGlowPainter(MostRecentZeroPointDotPainter dot, QWidget *parent)
    : QWidget(parent), m_dot(dot)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("recent-zero-point"));
}

bool MostRecentZeroPointGlowPainter::shouldRepaint(const MostRecentZeroPointDotPainter &before,
                                                   const MostRecentZeroPointDotPainter &after)
{
    return before.color != after.color || before.pendingOrFailed != after.pendingOrFailed;
}

void MostRecentZeroPointGlowPainter::setDot(const MostRecentZeroPointDotPainter &dot)
{
    // Compare before the assignment below: afterwards both dots would be equal and update() would
    // never run.
    const bool repaint = shouldRepaint(m_dot, dot);
    m_dot = dot;
    if (repaint)
        update();
}

QSize MostRecentZeroPointGlowPainter::sizeHint() const
{
    const int side = zoomedPx(MostRecentZeroPointDotPainter::kSize);
    return {side, side};
}

void MostRecentZeroPointGlowPainter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_dot.paint(painter, QRectF(rect()).center());
}

} // namespace kestrevan
