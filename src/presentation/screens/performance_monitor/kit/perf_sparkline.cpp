/*
 * Draws a small trend chart and the texts around it. PerfSparkline keeps the data, derives a scale
 * from it and hands both to SparkPainter, which paints shading, budget line, series and dots in
 * that order, so that later layers cover earlier ones. With fewer than two values the chart row
 * gives way to a message of the same height. SparkPainter stores each input but asks for a repaint
 * only when shouldRepaint finds a difference.
 */
#include "presentation/screens/performance_monitor/kit/perf_sparkline.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/perf_monitor_styles.h"
#include "presentation/widgets/common/wrap_layout.h"
#include "presentation/widgets/display/display_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrevan::perf_monitor {

namespace {

TextStyle sparkRangeStyle()
{
    TextStyle style = kPerfMono.withSize(10).withColor(perfMonitorStyle().text);
    style.weight = 400;
    style.height = 1.2;
    return style;
}

// The 10 × 10 in-match swatch of the legend.
class SparkSwatch final : public QWidget {
public:
    SparkSwatch() { setFixedSize(10, 10); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const PerfMonitorStyle &style = perfMonitorStyle();
        QColor fill = QColor::fromRgba(style.series);
        fill.setAlphaF(style.inMatchSwatchOpacity);
        painter.fillRect(rect(), fill);
    }
};

} // namespace

SparkPainter::SparkPainter(QWidget *parent) : QWidget(parent)
{
    // The chart leaves much of its area unpainted, so it must not promise Qt an opaque paint.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

bool SparkPainter::shouldRepaint(const Input &next) const
{
    // Comparing shared buffers costs the same for a list of any length. Because m_input holds its
    // own reference, a caller that later writes to its list detaches into a new buffer, which
    // counts as a change; so does an equal list built separately.
    return !next.values.isSharedWith(m_input.values) || next.scale != m_input.scale || next.color != m_input.color ||
           next.budget != m_input.budget || !next.inMatch.isSharedWith(m_input.inMatch);
}

void SparkPainter::setInput(Input input)
{
    // Compared before the move, which overwrites the input being compared against.
    const bool repaint = shouldRepaint(input);
    m_input = std::move(input);
    if (repaint)
        update();
}

void SparkPainter::paintEvent(QPaintEvent *)
{
    const QList<double> &values = m_input.values;
    const qsizetype n = values.size();
    const double w = width();
    const double h = height();
    if (n < 2 || w <= 0 || h <= 0)
        return;
    const PerfMonitorStyle &style = perfMonitorStyle();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The n values span the width with n - 1 gaps, so 5 values over 200 px lie 50 px apart. The
    // check for n < 2 above keeps the divisor from being zero.
    const double step = w / double(n - 1);

    QColor shade = QColor::fromRgba(style.series);
    shade.setAlphaF(style.inMatchShadeOpacity);
    // Each flagged value shades half a step to either side, cut at the chart edges. With a step of
    // 50 and a width of 200, value 0 covers 0 to 25, value 1 covers 25 to 75 and value 4 covers
    // 175 to 200, so flagged neighbours join into one band. Values beyond the end of a shorter
    // flag list stay unshaded.
    for (qsizetype i = 0; i < std::min(n, m_input.inMatch.size()); ++i) {
        if (!m_input.inMatch.at(i))
            continue;
        const double left = std::max(0.0, (double(i) - 0.5) * step);
        const double right = std::min(w, (double(i) + 0.5) * step);
        painter.fillRect(QRectF(left, 0, right - left, h), shade);
    }

    if (m_input.budget) {
        // Uses the scale that also places the series, so the line and the values can be compared
        // by eye.
        const double y = sparkY(*m_input.budget, m_input.scale, h);
        painter.setPen(QPen(QColor::fromRgba(style.muted), 1));
        painter.drawLine(QPointF(0, y), QPointF(w, y));
    }

    // The path and the dots index these points by value, which relies on sparkPoints giving one
    // point per value in the same order.
    const QPolygonF points = sparkPoints(values, m_input.scale, QSizeF(w, h));
    QPainterPath path(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points.at(i));
    QPen series(QColor::fromRgba(m_input.color), kLineWidth);
    series.setJoinStyle(Qt::RoundJoin);
    painter.setPen(series);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);

    if (!m_input.warnAbove && !m_input.badAbove)
        return;
    painter.setPen(Qt::NoPen);
    for (qsizetype i = 0; i < n; ++i) {
        const double v = values.at(i);
        std::optional<QRgb> dot;
        // The bad limit is tested first because a value above it usually exceeds the warning limit
        // too. With limits 16 and 33, 40 gets a red dot, 20 an amber one and 16 none, as the
        // comparison is strict. Either limit may be absent.
        if (m_input.badAbove && v > *m_input.badAbove)
            dot = style.red;
        else if (m_input.warnAbove && v > *m_input.warnAbove)
            dot = style.amber;
        if (!dot)
            continue;
        painter.setBrush(QColor::fromRgba(*dot));
        painter.drawEllipse(points.at(i), kDotRadius, kDotRadius);
    }
}

PerfSparkline::PerfSparkline(QWidget *parent) : QWidget(parent)
{
    auto *titleRow = new QWidget;
    auto *wrap = new WrapLayout(8, 4, titleRow);
    wrap->setContentsMargins(0, 0, 0, 0);
    m_title = new DisplayText(QString(), [] { return AppTextStyles::small().withColor(perfMonitorStyle().muted); });
    wrap->addWidget(m_title);
    m_legend = new QWidget;
    auto *legendRow = new QHBoxLayout(m_legend);
    legendRow->setContentsMargins(0, 0, 0, 0);
    legendRow->setSpacing(4);
    legendRow->addWidget(new SparkSwatch, 0, Qt::AlignVCenter);
    m_legendText = new DisplayText(QString(), [] { return AppTextStyles::small().withColor(perfMonitorStyle().muted); });
    legendRow->addWidget(m_legendText);
    wrap->addWidget(m_legend);

    m_chartRow = new QWidget;
    m_chartRow->setFixedHeight(kChartHeight);
    auto *chartRow = new QHBoxLayout(m_chartRow);
    chartRow->setContentsMargins(0, 0, 0, 0);
    chartRow->setSpacing(8);
    m_painter = new SparkPainter;
    m_painter->setFixedHeight(kChartHeight);
    chartRow->addWidget(m_painter, 1);
    auto *range = new QVBoxLayout;
    range->setContentsMargins(0, 0, 0, 0);
    m_max = new DisplayText(QString(), sparkRangeStyle);
    m_min = new DisplayText(QString(), sparkRangeStyle);
    // The range column is as wide as its longer text; the chart takes the rest.
    for (DisplayText *text : {m_max, m_min}) {
        QSizePolicy policy = text->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Maximum);
        text->setSizePolicy(policy);
    }
    range->addWidget(m_max, 0, Qt::AlignTop);
    range->addStretch(1);
    range->addWidget(m_min, 0, Qt::AlignBottom);
    chartRow->addLayout(range);

    m_empty = new DisplayText(kNotEnough, [] { return sparkRangeStyle().withColor(perfMonitorStyle().muted); });
    // As tall as the chart row, so swapping the two does not change the height of the widget.
    m_empty->setFixedHeight(kChartHeight);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleRow);
    layout->addSpacing(4);
    layout->addWidget(m_chartRow);
    layout->addWidget(m_empty);
    // Must come last, since setData writes to the child widgets created above. Empty data leaves
    // the legend and chart hidden and the message showing.
    setData({});
}

void PerfSparkline::setData(PerfSparklineData data)
{
    // Stored first because showsChart and the lines below read m_data.
    m_data = std::move(data);
    m_title->setText(m_data.note ? m_data.label + "  ·  " + *m_data.note : m_data.label);
    // The legend needs both the flags and a text for them; flags alone still shade the chart.
    const bool legend = m_data.inMatch && m_data.inMatchLegend;
    m_legendText->setText(legend ? *m_data.inMatchLegend : QString());
    m_legend->setVisible(legend);

    const SparkScale scale = sparkScale(m_data.values, m_data.zeroBased, m_data.budget);
    // Copies of a QList share their buffer, so a caller passing the same list again keeps the
    // identity that shouldRepaint looks for.
    m_painter->setInput({m_data.values, scale, m_data.color, m_data.budget, m_data.warnAbove, m_data.badAbove,
                         m_data.inMatch.value_or(QList<bool>())});
    const bool chart = showsChart();
    m_chartRow->setVisible(chart);
    m_empty->setVisible(!chart);
    // At least two values are certain here, so the iterators from minmax_element can be
    // dereferenced. Otherwise the old range texts remain, inside the hidden chart row.
    if (chart) {
        const std::function<QString(double)> format = m_data.format ? m_data.format : fmtMs;
        const auto [min, max] = std::minmax_element(m_data.values.cbegin(), m_data.values.cend());
        m_max->setText("max " + format(*max) + m_data.unit);
        m_min->setText("min " + format(*min) + m_data.unit);
    }
}

} // namespace kestrevan::perf_monitor
