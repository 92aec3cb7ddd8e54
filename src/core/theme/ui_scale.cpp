/*
 * Turns window sizes and a zoom into the units by which views multiply their design lengths. The
 * static size functions are pure arithmetic, while the setters of the single instance all end in
 * apply, which stores the layout size and zoom. The units are computed from that stored pair on
 * each call, so they cannot lag behind it.
 */
#include "core/theme/ui_scale.h"

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

// Division by the zoom may land a hair below the canvas; such sides count as the canvas.
constexpr double kWidthCapFrom = 1439.999999;
constexpr double kHeightCapFrom = 899.999999;

// Each side is capped on its own: 1600 × 800 becomes 1440 × 800.
QSizeF capped(QSizeF size)
{
    return {size.width() >= kWidthCapFrom ? UiScale::kDesignWidth : size.width(),
            size.height() >= kHeightCapFrom ? UiScale::kDesignHeight : size.height()};
}

} // namespace

UiScale &UiScale::instance()
{
    static UiScale scale;
    return scale;
}

double UiScale::autoZoomFor(QSizeF windowSize)
{
    // A 2880 × 1350 window gives min(2, 1.5) = 1.5, so its logical size is 1920 × 900 and the
    // scaler gets 1440 × 900.
    const double zoom = std::min(windowSize.width() / kDesignWidth, windowSize.height() / kDesignHeight);
    return std::max(1.0, zoom);
}

QSizeF UiScale::logicalSizeFor(QSizeF windowSize)
{
    return windowSize / autoZoomFor(windowSize);
}

QSizeF UiScale::screenUtilSizeFor(QSizeF windowSize)
{
    return capped(logicalSizeFor(windowSize));
}

double UiScale::effectiveZoomFor(QSizeF size, std::optional<QSizeF> reference, double userZoom)
{
    const double base = autoZoomFor(size);
    if (userZoom == 1 || !std::isfinite(userZoom) || userZoom <= 0)
        return base;
    const double zoom = base * userZoom;
    // Zooming out is never capped.
    if (userZoom < 1)
        return zoom;
    const QSizeF box = reference.value_or(QSizeF(kDesignWidth, kDesignHeight));
    // The largest zoom that leaves the box its reference size. At 2160 × 1350 and a user zoom of
    // 2, the default canvas holds the result at 1.5, while a 720 × 450 reference lets it reach 3.
    const double fit = std::min(size.width() / box.width(), size.height() / box.height());
    // At 1152 × 720 the default fit is 0.8, and the outer max keeps the zoom at the base of 1.
    return std::max(base, std::min(zoom, fit));
}

bool UiScale::rescaleNeeded(QSizeF oldWindowSize, QSizeF newWindowSize)
{
    return scalerSizeFor(oldWindowSize) != scalerSizeFor(newWindowSize);
}

void UiScale::setWindowSize(QSizeF windowSize)
{
    if (windowSize.width() <= 0 || windowSize.height() <= 0)
        return;
    setLayoutSize(screenUtilSizeFor(windowSize));
}

void UiScale::setLayoutSize(QSizeF layoutSize)
{
    apply(layoutSize, m_zoom);
}

void UiScale::apply(QSizeF layoutSize, double zoom)
{
    QSizeF next = m_layout;
    if (layoutSize.width() > 0 && layoutSize.height() > 0)
        next = capped(layoutSize).boundedTo(QSizeF(kDesignWidth, kDesignHeight));
    // Size and zoom are checked separately, so a rejected size does not hold back a valid zoom.
    const double nextZoom = std::isfinite(zoom) && zoom > 0 ? zoom : m_zoom;
    if (next == m_layout && nextZoom == m_zoom)
        return;
    // Both values are stored before the signal, so slots read units from a matching pair.
    m_layout = next;
    m_zoom = nextZoom;
    emit unitsChanged();
}

double UiScale::heightUnit() const
{
    // A layout 600 high counts as 700, which gives about 0.78 at zoom 1 instead of 0.67.
    return std::max(m_layout.height(), kMinScaledHeight) / kDesignHeight * m_zoom;
}

double UiScale::radiusUnit() const
{
    return std::min(widthUnit(), heightUnit());
}

} // namespace kestrevan
