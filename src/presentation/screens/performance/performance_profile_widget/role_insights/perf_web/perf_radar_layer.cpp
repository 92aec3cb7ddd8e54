/*
 * Shows a PerfRadarPainter through a cached pixmap. setPainter and resizeEvent only mark the
 * picture stale; the next paintEvent renders it again, and otherwise copies it. The sector nodes
 * are child widgets refreshed separately, since a new painter can call for a repaint, new nodes,
 * both or neither.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/perf_web/perf_radar_layer.h"

#include <QPainter>

#include <cmath>

namespace kestrevan {

PerfRadarLayer::PerfRadarLayer(PerfRadarPainter painter, QWidget *parent)
    : QWidget(parent), m_painter(std::move(painter))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    rebuildNodes();
}

void PerfRadarLayer::setPainter(PerfRadarPainter painter)
{
    // Both answers compare against the old painter, so they are taken before it is replaced.
    const bool repaint = painter.shouldRepaint(m_painter);
    const bool nodes = painter.shouldRebuildSemantics(m_painter);
    m_painter = std::move(painter);
    if (nodes)
        rebuildNodes();
    if (repaint) {
        m_stale = true;
        update();
    }
}

QList<QWidget *> PerfRadarLayer::sectorNodes() const
{
    return m_nodes;
}

QSize PerfRadarLayer::sizeHint() const
{
    const int side = int(std::ceil(m_painter.geometry.size));
    return {side, side};
}

void PerfRadarLayer::resizeEvent(QResizeEvent *event)
{
    m_stale = true;
    QWidget::resizeEvent(event);
}

void PerfRadarLayer::paintEvent(QPaintEvent *)
{
    const qreal dpr = devicePixelRatioF();
    if (m_stale || m_picture.devicePixelRatio() != dpr) {
        // Sized in device pixels: 300 wide at a ratio of 1.5 gives 450. At least 1 × 1, as
        // QPainter cannot paint on a null pixmap.
        m_picture = QPixmap((QSizeF(size()) * dpr).toSize().expandedTo(QSize(1, 1)));
        m_picture.setDevicePixelRatio(dpr);
        m_picture.fill(Qt::transparent);
        QPainter picture(&m_picture);
        m_painter.paint(picture);
        m_stale = false;
        ++m_renders;
    }
    QPainter(this).drawPixmap(0, 0, m_picture);
}

void PerfRadarLayer::rebuildNodes()
{
    // Pointers from an earlier sectorNodes() call are dead after this.
    qDeleteAll(m_nodes);
    m_nodes.clear();
    for (const PerfSectorNode &node : m_painter.sectorSemantics()) {
        // A bare region: it draws nothing and takes no input, it only names the sector.
        auto *region = new QWidget(this);
        region->setObjectName(node.key);
        region->setAccessibleName(node.label);
        region->setAttribute(Qt::WA_TransparentForMouseEvents);
        region->setGeometry(node.rect.toAlignedRect());
        // A child added to an already visible parent stays hidden until shown.
        region->show();
        m_nodes.append(region);
    }
}

} // namespace kestrevan
