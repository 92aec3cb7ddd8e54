/*
 * Works out the zoom, layout box and text scale the screens get for a window size.
 */
#include "presentation/screens/root/ui_scale_scope.h"

#include "core/theme/ui_scale.h"

#include <algorithm>

namespace kestrevan {

namespace {

constexpr double kMinTextScale = 0.9;
constexpr double kMaxTextScale = 1.15;

} // namespace

double UiScaleScope::zoomFor(QSizeF size) const
{
    // At the defaults the user zoom passed on is 1.0 × 0.9 = 0.9.
    return UiScale::effectiveZoomFor(size, minLayoutSize, zoom * baseFactor);
}

QSizeF UiScaleScope::logicalSizeFor(QSizeF size) const
{
    return size / zoomFor(size);
}

double clampedTextScale(std::optional<double> textScale)
{
    // For example, 1.5 becomes 1.15 and 0.5 becomes 0.9.
    return std::clamp(textScale.value_or(1.0), kMinTextScale, kMaxTextScale);
}

RootMediaData rootMediaDataFor(QSizeF size, double devicePixelRatio, std::optional<double> textScale,
                               const std::optional<UiScaleScope> &scope)
{
    const double zoom = scope ? scope->zoomFor(size) : UiScale::autoZoomFor(size);
    const QSizeF box = scope ? scope->logicalSizeFor(size) : UiScale::logicalSizeFor(size);
    // At zoom 1.5 and ratio 2, a width of 1500 gives a box of 1000 at ratio 3: 3000 physical
    // pixels either way.
    return {box, devicePixelRatio * zoom, clampedTextScale(textScale)};
}

} // namespace kestrevan
