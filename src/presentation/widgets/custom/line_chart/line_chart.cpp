#include "presentation/widgets/custom/line_chart/line_chart.h"

#include "presentation/widgets/custom/line_chart/line_chart_painter.h"

#include <QPainter>

namespace kestrevan {

LineChart::LineChart(LineChartData data, QWidget *parent)
    : QWidget(parent), m_style(lineChartStyle()), m_target(std::move(data)), m_progress([this] { update(); }, 1.0)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

LineChart::~LineChart()
{
    m_progress.setOnUpdate(nullptr);
}

void LineChart::setData(LineChartData data)
{
    const bool move = isVisible() && !m_target.bars.isEmpty() && !m_target.sameShape(data);
    if (!move) {
        m_progress.jumpTo(1.0);
        m_target = std::move(data);
        update();
        return;
    }
    m_from = shownData();
    m_target = std::move(data);
    m_progress.start(0.0, 1.0, kTransition, Easing::linear());
    update();
}

LineChartData LineChart::shownData() const
{
    if (!m_progress.isAnimating())
        return m_target;
    return LineChartData::lerp(m_from, m_target, m_progress.valueNow());
}

QRectF LineChart::plotRect() const
{
    return LineChartPainter::plotRect(QRectF(contentsRect()), m_target);
}

void LineChart::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // No frames while nobody can see them: the move ends where it was going.
    m_progress.jumpTo(1.0);
}

void LineChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    LineChartPainter::paint(painter, QRectF(contentsRect()), shownData(), m_style);
}

} // namespace kestrevan
