#pragma once

#include "presentation/screens/performance/performance_profile_widget/role_insights/perf_web/perf_radar_painter.h"

#include <QPixmap>
#include <QWidget>

namespace kestrevan {

// One layer of the performance web as a view: it paints its painter into a cached picture, so a
// neighbour that repaints over it (the breathing core) only copies pixels, and offers the
// painter's sector nodes to accessibility as named child regions. It lets the pointer through.
class PerfRadarLayer final : public QWidget {
    Q_OBJECT

public:
    explicit PerfRadarLayer(PerfRadarPainter painter, QWidget *parent = nullptr);

    // Repaints only when the new painter says so; rebuilds the nodes only when they may move.
    void setPainter(PerfRadarPainter painter);
    const PerfRadarPainter &painter() const { return m_painter; }
    // The accessibility nodes, in sector order.
    QList<QWidget *> sectorNodes() const;
    // Times the layer's picture was painted since creation.
    int renders() const { return m_renders; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildNodes();

    PerfRadarPainter m_painter;
    QPixmap m_picture;
    bool m_stale = true;
    int m_renders = 0;
    QList<QWidget *> m_nodes;
};

} // namespace kestrevan
