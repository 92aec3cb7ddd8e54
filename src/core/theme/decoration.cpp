/*
 * Supplies the interpolation and gradient arithmetic that the theme's decorations share. The point
 * and number helpers are plain linear formulas, and the shadow and gradient lerps apply them field
 * by field. Gradients go through effectiveStops() first, so sampling, painting and blending agree
 * on where each colour sits.
 */
#include "core/theme/decoration.h"

#include "core/theme/palette.h"

#include <QLinearGradient>

#include <algorithm>
#include <cmath>

namespace kestrevan {

QPointF alignmentPoint(QPointF alignment, const QRectF &box)
{
    const QPointF centre = box.center();
    // In a box from x = 0 to 100, alignment −1 gives 50 − 50 = 0 and alignment 1 gives 100.
    return {centre.x() + alignment.x() * box.width() / 2, centre.y() + alignment.y() * box.height() / 2};
}

QPointF lerpPoint(QPointF a, QPointF b, double t)
{
    return a + (b - a) * t;
}

double lerpDouble(double a, double b, double t)
{
    // t is not clamped, so values outside 0..1 extrapolate.
    return a + (b - a) * t;
}

BoxShadow BoxShadow::scaled(double factor) const
{
    return {color, offset * factor, blurRadius * factor, spreadRadius * factor};
}

BoxShadow BoxShadow::lerp(const BoxShadow &a, const BoxShadow &b, double t)
{
    return {palette::lerpColor(a.color, b.color, t), lerpPoint(a.offset, b.offset, t),
            std::max(0.0, lerpDouble(a.blurRadius, b.blurRadius, t)),
            lerpDouble(a.spreadRadius, b.spreadRadius, t)};
}

QList<BoxShadow> BoxShadow::lerpList(const QList<BoxShadow> &a, const QList<BoxShadow> &b, double t)
{
    QList<BoxShadow> out;
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i)
        out.append(lerp(a[i], b[i], t));
    // At most one of these two loops runs. Scaling changes offset, blur and spread but keeps the
    // colour.
    for (qsizetype i = common; i < a.size(); ++i)
        out.append(a[i].scaled(1.0 - t));
    for (qsizetype i = common; i < b.size(); ++i)
        out.append(b[i].scaled(t));
    return out;
}

QList<double> LinearGradientSpec::effectiveStops() const
{
    // Stops count only when there is one for each colour; a list of another length is ignored.
    if (stops.size() == colors.size())
        return stops;
    QList<double> even;
    const qsizetype n = colors.size();
    // Three colours land at 0, 0.5 and 1. A single colour is placed at 0 to avoid dividing by
    // zero.
    for (qsizetype i = 0; i < n; ++i)
        even.append(n == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(n - 1));
    return even;
}

QRgb LinearGradientSpec::colorAt(double position) const
{
    if (colors.isEmpty())
        return palette::transparent;
    const QList<double> at = effectiveStops();
    if (position <= at.first())
        return colors.first();
    // Stops are expected in ascending order. With stops 0, 0.5 and 1, position 0.25 falls in the
    // first span at t = 0.5. Where two stops coincide, the earlier colour wins at that exact
    // position.
    for (qsizetype i = 1; i < at.size(); ++i) {
        if (position <= at[i]) {
            const double span = at[i] - at[i - 1];
            const double t = span > 0 ? (position - at[i - 1]) / span : 1.0;
            return palette::lerpColor(colors[i - 1], colors[i], t);
        }
    }
    return colors.last();
}

QLinearGradient LinearGradientSpec::toGradient(const QRectF &box) const
{
    QLinearGradient gradient(alignmentPoint(begin, box), alignmentPoint(end, box));
    const QList<double> at = effectiveStops();
    // QGradient accepts only positions from 0 to 1, hence the clamp.
    for (qsizetype i = 0; i < colors.size(); ++i)
        gradient.setColorAt(std::clamp(at[i], 0.0, 1.0), QColor::fromRgba(colors[i]));
    return gradient;
}

LinearGradientSpec LinearGradientSpec::lerp(const LinearGradientSpec &a, const LinearGradientSpec &b,
                                            double t)
{
    // The ends return the inputs themselves, so they compare equal to them; the general path would
    // write explicit stops into the result.
    if (t == 0.0)
        return a;
    if (t == 1.0)
        return b;
    QList<double> positions = a.effectiveStops() + b.effectiveStops();
    // std::unique removes only neighbouring duplicates, so the sort must come first. Stops 0, 1
    // and 0, 0.5, 1 merge into 0, 0.5, 1.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    LinearGradientSpec out;
    out.begin = lerpPoint(a.begin, b.begin, t);
    out.end = lerpPoint(a.end, b.end, t);
    for (double p : positions)
        out.colors.append(palette::lerpColor(a.colorAt(p), b.colorAt(p), t));
    out.stops = positions;
    return out;
}

} // namespace kestrevan
