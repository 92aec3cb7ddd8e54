#pragma once

#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_atoms.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/perf_web/perf_radar_layer.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace kestrevan {

class RiWebCore;

// The all-stats web's painter for one layer: every stat an axis, one sector per category run.
PerfRadarPainter allStatsWebPainter(const QList<RiStat> &stats, const RiRadarGeometry &geometry, double labelScale,
                                    std::optional<QString> focusKey, RiWebLayer layer);

// The all-stats web: the wheel layer, the centre core, the player layer and one 24 × 24 hover
// area per stat tip, stacked in a size × size box. The hover areas only report hovers; a click
// passes on to the panel, since pinning in this mode goes through the chips.
class RoleInsightsRadar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHoverSide = 24;

    struct Options {
        QList<RiStat> stats;
        double size = 0;
        double labelScale = 1;
        std::optional<QString> focusKey;
        RiHoverRegion::OnHover onHover;
        // The panel's core, moved in so its breathing survives a switch of views; none makes one.
        QPointer<RiWebCore> core;
    };

    explicit RoleInsightsRadar(Options options, QWidget *parent = nullptr);

    // Every stat an axis; the first category run sets where the axes start.
    static RiRadarGeometry geometryFor(const QList<RiStat> &stats, double size);
    const RiRadarGeometry &web() const { return m_geometry; }

    PerfRadarLayer *wheelLayer() const { return m_wheel; }
    PerfRadarLayer *playerLayer() const { return m_player; }
    RiWebCore *core() const { return m_core; }
    // In axis order.
    const QList<RiHoverRegion *> &hoverAreas() const { return m_hoverAreas; }

private:
    RiRadarGeometry m_geometry;
    PerfRadarLayer *m_wheel;
    RiWebCore *m_core;
    PerfRadarLayer *m_player;
    QList<RiHoverRegion *> m_hoverAreas;
};

} // namespace kestrevan
