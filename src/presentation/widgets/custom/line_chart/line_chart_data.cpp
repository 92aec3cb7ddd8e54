#include "presentation/widgets/custom/line_chart/line_chart_data.h"

#include "core/theme/argb.h"

namespace kestrevan {

namespace {

std::optional<QRgb> lerpColor(const std::optional<QRgb> &a, const std::optional<QRgb> &b, double t)
{
    if (a && b)
        return argb::lerpColor(*a, *b, t);
    return b;
}

std::optional<LinearGradientSpec> lerpFill(const std::optional<LinearGradientSpec> &a,
                                           const std::optional<LinearGradientSpec> &b, double t)
{
    if (a && b)
        return LinearGradientSpec::lerp(*a, *b, t);
    return b;
}

LineChartBar lerpBar(const LineChartBar &a, const LineChartBar &b, double t)
{
    LineChartBar bar = b;
    for (qsizetype i = 0; i < bar.spots.size() && i < a.spots.size(); ++i)
        bar.spots[i] = lerpPoint(a.spots[i], b.spots[i], t);
    bar.color = lerpColor(a.color, b.color, t);
    bar.width = lerpDouble(a.width, b.width, t);
    bar.fillBelow = lerpFill(a.fillBelow, b.fillBelow, t);
    bar.dots.radius = lerpDouble(a.dots.radius, b.dots.radius, t);
    bar.dots.color = lerpColor(a.dots.color, b.dots.color, t);
    return bar;
}

bool sameBarShape(const LineChartBar &a, const LineChartBar &b)
{
    return a.spots == b.spots && a.color == b.color && a.width == b.width && a.fillBelow == b.fillBelow
           && a.dots.radius == b.dots.radius && a.dots.color == b.dots.color;
}

} // namespace

LineChartData LineChartData::lerp(const LineChartData &a, const LineChartData &b, double t)
{
    LineChartData frame = b;
    frame.minX = lerpDouble(a.minX, b.minX, t);
    frame.maxX = lerpDouble(a.maxX, b.maxX, t);
    frame.minY = lerpDouble(a.minY, b.minY, t);
    frame.maxY = lerpDouble(a.maxY, b.maxY, t);
    for (qsizetype i = 0; i < frame.bars.size() && i < a.bars.size(); ++i)
        frame.bars[i] = lerpBar(a.bars[i], b.bars[i], t);
    return frame;
}

bool LineChartData::sameShape(const LineChartData &other) const
{
    if (minX != other.minX || maxX != other.maxX || minY != other.minY || maxY != other.maxY
        || bars.size() != other.bars.size())
        return false;
    for (qsizetype i = 0; i < bars.size(); ++i)
        if (!sameBarShape(bars[i], other.bars[i]))
            return false;
    return true;
}

} // namespace kestrevan
