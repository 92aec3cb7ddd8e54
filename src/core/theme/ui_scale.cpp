#include "core/theme/ui_scale.h"

#include <algorithm>

namespace kestrevan {

namespace {

// Division by the zoom may land a hair below the canvas; such sides count as the canvas.
constexpr double kWidthCapFrom = 1439.999999;
constexpr double kHeightCapFrom = 899.999999;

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
    const double zoom = std::min(windowSize.width() / kDesignWidth, windowSize.height() / kDesignHeight);
    return std::max(1.0, zoom);
}

QSizeF UiScale::logicalSizeFor(QSizeF windowSize)
{
    // The user's own UI zoom, when there is one, divides here too.
    const double zoom = autoZoomFor(windowSize);
    return windowSize / zoom;
}

QSizeF UiScale::screenUtilSizeFor(QSizeF windowSize)
{
    return capped(logicalSizeFor(windowSize));
}

void UiScale::setWindowSize(QSizeF windowSize)
{
    if (windowSize.width() <= 0 || windowSize.height() <= 0)
        return;
    setLayoutSize(screenUtilSizeFor(windowSize));
}

void UiScale::setLayoutSize(QSizeF layoutSize)
{
    if (layoutSize.width() <= 0 || layoutSize.height() <= 0)
        return;
    const QSizeF next = capped(layoutSize).boundedTo(QSizeF(kDesignWidth, kDesignHeight));
    if (next == m_layout)
        return;
    m_layout = next;
    emit unitsChanged();
}

double UiScale::heightUnit() const
{
    return std::max(m_layout.height(), kMinScaledHeight) / kDesignHeight;
}

double UiScale::radiusUnit() const
{
    return std::min(widthUnit(), heightUnit());
}

} // namespace kestrevan
