#pragma once

#include "core/theme/chart_styles.h"
#include "presentation/widgets/custom/line_chart/line_chart_data.h"

#include <QList>
#include <QRectF>

class QPainter;

namespace kestrevan {

// Paints one frame of a line chart into a box, in this order: grid, each line with its fill,
// extra lines, dots, side labels. Nothing is clipped: dots and labels may reach past the plot.
class LineChartPainter {
public:
    LineChartPainter() = delete;

    static void paint(QPainter &painter, const QRectF &bounds, const LineChartData &data,
                      const LineChartStyle &style = lineChartStyle());

    // The plot: `bounds` less the strips reserved for side labels.
    static QRectF plotRect(const QRectF &bounds, const LineChartData &data);
    // Where a spot (data coordinates) lies in the plot; an empty range maps to its low edge.
    static QPointF toPixel(QPointF spot, const QRectF &plot, const LineChartData &data);
    // The multiples of `interval` from `min` to `max`; `inside` leaves out values on the ends.
    // None when there would be more than 4096: a tiny interval is not a reason to hang.
    static QList<double> axisValues(double min, double max, double interval, bool inside);
};

} // namespace kestrevan
