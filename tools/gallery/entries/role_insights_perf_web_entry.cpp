// The performance web of a mid sheet: the wheel layer, the breathing core (its still frame) and
// the player's web, at radar 680 and 330 side by side, without a focus and with one stat focused.
#include "../gallery_registry.h"
#include "page_surface.h"

#include "data/models/role_insights/role_stat_tables.h"
#include "data/models/role_insights/stat_vocabulary.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/perf_web/perf_radar_layer.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_core/ri_web_core.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QTimer>

#include <cmath>

namespace kestrevan::gallery {
namespace {

// A mid sheet: every web stat of the role, with scores and verdicts spread over the range and
// one placeholder.
QList<RiPerfGroupStats> riPerfGalleryGroups()
{
    QList<RiStat> stats;
    int i = 0;
    for (const RiPerfGroup &group : riPerfGroups(RiRole::mid))
        for (const QString &key : group.keys) {
            RiStat stat;
            stat.key = key;
            const RiStatTerm *term = riStatTerm(key);
            stat.label = term ? term->label : key;
            stat.shortLabel = term ? term->shortLabel : key.toUpper();
            stat.judged = i != 6;
            stat.score = stat.judged ? 3 + 6 * std::abs(std::sin(i * 1.7)) : 0;
            static const std::optional<RiVerdict> verdicts[] = {RiVerdict::strength, std::nullopt,
                                                                RiVerdict::areaToImprove, std::nullopt,
                                                                RiVerdict::inconsistent};
            stat.verdict = stat.judged ? verdicts[i % 5] : std::nullopt;
            stats.append(stat);
            ++i;
        }
    return riPerfGroupedStats(RiRole::mid, stats);
}

// One web: the wheel layer under the core, the player's layer over it.
QWidget *riPerfGalleryWeb(double radar, const std::optional<QString> &focus)
{
    const QList<RiPerfGroupStats> groups = riPerfGalleryGroups();
    PerfRadarPainter painter;
    for (const RiPerfGroupStats &group : groups)
        painter.stats.append(group.stats);
    painter.groups = groups;
    painter.geometry = riWebGeometry(int(painter.stats.size()), int(groups.value(0).stats.size()), radar);
    painter.focusKey = focus;
    painter.labelScale = radar / 680 * 1.25;

    auto *web = new QWidget;
    const int side = int(std::ceil(radar));
    web->setFixedSize(side, side);
    auto *wheel = new PerfRadarLayer(painter, web);
    wheel->setGeometry(0, 0, side, side);
    auto *core = new RiWebCore(painter.geometry, radar, web);
    core->move(0, 0);
    painter.layer = PerfLayer::player;
    auto *player = new PerfRadarLayer(painter, web);
    player->setGeometry(0, 0, side, side);
    // The mark is rasterised on a worker: wait for it, so the picture shows it.
    if (core->logo().isNull()) {
        QEventLoop loop;
        QObject::connect(core, &RiWebCore::logoLoaded, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return web;
}

class RiPerfWebPage final : public PageSurface {
public:
    explicit RiPerfWebPage(const std::optional<QString> &focus)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(40, 40, 40, 40);
        row->setSpacing(60);
        row->addWidget(riPerfGalleryWeb(680, focus), 0, Qt::AlignTop);
        row->addWidget(riPerfGalleryWeb(330, focus), 0, Qt::AlignTop);
        row->addStretch(1);
    }
};

const Registration kRiPerfWeb({
    QStringLiteral("role_insights_perf_web"),
    QStringLiteral("Performance web of a mid sheet without a focus, at radar 680 and 330"),
    kWindowSizes,
    [] { return std::make_unique<RiPerfWebPage>(std::nullopt); },
});

const Registration kRiPerfWebFocus({
    QStringLiteral("role_insights_perf_web_focus"),
    QStringLiteral("Performance web of a mid sheet with hero damage focused, at radar 680 and 330"),
    kWindowSizes,
    [] { return std::make_unique<RiPerfWebPage>(QStringLiteral("hero_damage")); },
});

} // namespace
} // namespace kestrevan::gallery
