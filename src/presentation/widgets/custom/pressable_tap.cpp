#include "presentation/widgets/custom/pressable_tap.h"

namespace kestrevan {

PressableTap::PressableTap(PressableTapOptions options, QWidget *parent)
    : PressableWidget(surfaceParams(options), parent), m_options(std::move(options))
{
}

PressableSurfaceParams PressableTap::surfaceParams(const PressableTapOptions &options)
{
    PressableSurfaceParams params;
    params.glowColor = options.glowColor;
    params.enabled = true;
    params.borderRadius = 0;
    params.shape = options.shape;
    params.restGlows = options.restGlows;
    params.hoverLift = options.hoverLift;
    return params;
}

void PressableTap::setOptions(PressableTapOptions options)
{
    m_options = std::move(options);
    setEnabled(true);
    surface().setParams(surfaceParams(m_options));
    updateGeometry();
    update();
}

void PressableTap::paintContent(QPainter &painter, const QRectF &rect)
{
    if (m_options.builder)
        m_options.builder(painter, rect, states().value());
}

void PressableTap::onActivated()
{
    if (m_options.onTap)
        m_options.onTap();
}

void PressableTap::statesChanged(WidgetStates)
{
    update();
}

} // namespace kestrevan
