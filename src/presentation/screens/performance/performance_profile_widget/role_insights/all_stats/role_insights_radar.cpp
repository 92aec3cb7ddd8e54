/*
 * Draws the all-stats web as a stack of widgets of one size: the wheel, the core, the player's
 * layer and, on top, one hover area per stat. The layers and the core share one geometry, so they
 * line up.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/all_stats/role_insights_radar.h"

#include "presentation/screens/performance/performance_profile_widget/role_insights/web_core/ri_web_core.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_labels/ri_web_labels.h"

#include <cmath>

namespace kestrevan {

// The wheel and the player's layer differ only in the layer value passed here.
PerfRadarPainter allStatsWebPainter(const QList<RiStat> &stats, const RiRadarGeometry &geometry, double labelScale,
                                    std::optional<QString> focusKey, RiWebLayer layer)
{
    PerfRadarPainter painter;
    painter.stats = stats;
    painter.geometry = geometry;
    painter.labelScale = labelScale;
    painter.focusKey = std::move(focusKey);
    painter.layer = layer;
    painter.scheme = RiWebScheme::allStats;
    return painter;
}

RiRadarGeometry RoleInsightsRadar::geometryFor(const QList<RiStat> &stats, double size)
{
    const QList<RiCategoryGroup> runs = riGroupsOf(stats);
    // A run's end is inclusive, hence the + 1: a first run from 0 to 4 holds 5 stats. With no
    // stats it counts as 1.
    const int firstRun = runs.isEmpty() ? 1 : runs.first().end - runs.first().start + 1;
    return riWebGeometry(int(stats.size()), firstRun, size);
}

RoleInsightsRadar::RoleInsightsRadar(Options options, QWidget *parent)
    : QWidget(parent), m_geometry(geometryFor(options.stats, options.size))
{
    // Rounds up so that the drawing isn't cut off: 420.3 gives 421. A size that is not finite or
    // not positive gives 0.
    const int side = std::isfinite(options.size) && options.size > 0 ? int(std::ceil(options.size)) : 0;
    setFixedSize(side, side);

    m_wheel = new PerfRadarLayer(
        allStatsWebPainter(options.stats, m_geometry, options.labelScale, options.focusKey, RiWebLayer::wheel), this);
    m_wheel->setGeometry(0, 0, side, side);

    if (options.core) {
        m_core = options.core;
        // Takes over the panel's core and fits it to this geometry. Changing the parent hides a
        // widget, hence the show() below.
        m_core->setParent(this);
        m_core->setWeb(m_geometry, options.size);
    } else {
        m_core = new RiWebCore(m_geometry, options.size, this);
    }
    m_core->move(0, 0);
    m_core->show();

    // Must come after the core, since later children are stacked above earlier ones.
    m_player = new PerfRadarLayer(
        allStatsWebPainter(options.stats, m_geometry, options.labelScale, options.focusKey, RiWebLayer::player), this);
    m_player->setGeometry(0, 0, side, side);

    for (int i = 0; i < options.stats.size(); ++i) {
        const RiStat &stat = options.stats[i];
        auto *area = new RiHoverRegion(stat.key, options.onHover, nullptr, this);
        area->setObjectName(QStringLiteral("web-point-") + stat.key);
        // The index must follow the list the geometry was built from, so that the area is centred
        // on its own stat's tip.
        const QPointF tip = perfTip(m_geometry, i, stat);
        area->setGeometry(int(std::lround(tip.x() - kHoverSide / 2.0)), int(std::lround(tip.y() - kHoverSide / 2.0)),
                          kHoverSide, kHoverSide);
        m_hoverAreas.append(area);
    }
}

} // namespace kestrevan
