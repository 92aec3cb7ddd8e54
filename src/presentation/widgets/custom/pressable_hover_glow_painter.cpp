#include "presentation/widgets/custom/pressable_hover_glow_painter.h"

#include "core/theme/blur_cache.h"
#include "core/theme/ui_scale.h"

#include <QPainter>

namespace kestrevan {

void PressableHoverGlowPainter::paint(QPainter &painter) const
{
    if (qAlpha(m_color) == 0 || m_shape.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The blur is cached per shape and colour; the alpha goes through the painter's opacity so a
    // fading glow never blurs again.
    painter.setOpacity(painter.opacity() * qAlpha(m_color) / 255.0);
    BlurCache::drawShape(painter, m_shape.translated(0, zoomed(kDrop)),
                         qRgb(qRed(m_color), qGreen(m_color), qBlue(m_color)), zoomed(kSigma), m_shape);
    painter.restore();
}

} // namespace kestrevan
