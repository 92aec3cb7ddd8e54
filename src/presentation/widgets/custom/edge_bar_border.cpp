#include "presentation/widgets/custom/edge_bar_border.h"

#include "core/theme/ui_scale.h"

#include <QHashFunctions>
#include <QPainter>

#include <algorithm>

namespace kestrevan {

QPainterPath EdgeBarBorder::outerPath(const QRectF &rect) const
{
    QPainterPath path;
    path.addRoundedRect(rect, zoomed(kRadius), zoomed(kRadius));
    return path;
}

void EdgeBarBorder::paint(QPainter &painter, const QRectF &rect) const
{
    if (m_barWidth <= 0 || qAlpha(m_barColor) == 0)
        return;
    QPainterPath bar;
    bar.addRect(QRectF(rect.left(), rect.top(), std::min(m_barWidth, rect.width()), rect.height()));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outerPath(rect).intersected(bar), QColor::fromRgba(m_barColor));
    painter.restore();
}

EdgeBarBorder EdgeBarBorder::scaled(double t) const
{
    return EdgeBarBorder(m_barColor, m_barWidth * t, m_side.scaled(t));
}

EdgeBarBorder EdgeBarBorder::copyWith(std::optional<BorderSide> side) const
{
    return EdgeBarBorder(m_barColor, m_barWidth, side.value_or(m_side));
}

size_t qHash(const EdgeBarBorder &border, size_t seed)
{
    return qHashMulti(seed, border.barColor(), border.barWidth(), border.side());
}

} // namespace kestrevan
