// The performance web at radar 680, painted into images: both web layers after a hover change
// (the focus moves to another stat, so both repaint), and one breathing frame of the centre core,
// which repaints at the frame rate while the window is in front. Each is measured with its glows
// blurred as shipped and, in the same run, with the same strokes drawn unblurred as the
// reference. The goal is each paint under 4 ms (a quarter of a 60 Hz frame).
#include "data/models/role_insights/role_stat_tables.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/perf_web/perf_radar_painter.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_core/perf_core_painter.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_core/ri_web_core.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace kestrevan;

namespace {

constexpr double kRadar = 680;
constexpr int kSide = 680;

QList<RiPerfGroupStats> benchGroups()
{
    QList<RiStat> stats;
    int i = 0;
    for (const RiPerfGroup &group : riPerfGroups(RiRole::mid))
        for (const QString &key : group.keys) {
            RiStat stat;
            stat.key = key;
            stat.shortLabel = key.left(8).toUpper();
            stat.judged = true;
            stat.score = 3 + 6 * std::abs(std::sin(i++ * 1.7));
            if (i % 3 == 0)
                stat.verdict = RiVerdict::strength;
            stats.append(stat);
        }
    return riPerfGroupedStats(RiRole::mid, stats);
}

PerfRadarPainter benchPainter(bool blurred)
{
    PerfRadarPainter painter;
    painter.groups = benchGroups();
    for (const RiPerfGroupStats &group : painter.groups)
        painter.stats.append(group.stats);
    painter.geometry = riWebGeometry(int(painter.stats.size()), int(painter.groups[0].stats.size()), kRadar);
    painter.labelScale = 1.25;
    painter.blurGlow = blurred;
    return painter;
}

void hoverRepaint(benchmark::State &state, bool blurred)
{
    PerfRadarPainter painter = benchPainter(blurred);
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    int hovered = 0;
    for (auto _ : state) {
        painter.focusKey = painter.stats[hovered++ % painter.stats.size()].key;
        image.fill(Qt::transparent);
        QPainter p(&image);
        painter.layer = PerfLayer::wheel;
        painter.paint(p);
        painter.layer = PerfLayer::player;
        painter.paint(p);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void breathingFrame(benchmark::State &state, bool blurred)
{
    PerfCorePainter core;
    core.geometry = benchPainter(true).geometry;
    const RiWebCoreLogo logo = RiWebCoreLogo::load(QStringLiteral(":/assets/icons/kestrevan_appbar_logo.svg"));
    core.logo = logo.raster;
    core.logoBounds = logo.bounds;
    core.blurGlow = blurred;
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    // A 60 Hz walk along the breathing curve, forwards and back.
    int frame = 0;
    for (auto _ : state) {
        const double phase = std::fmod(frame++ / 60.0 * 1000 / RiWebCore::kBreathPeriod.count(), 2.0);
        core.animation = RiWebCore::breathTween(phase <= 1 ? phase : 2 - phase);
        image.fill(Qt::transparent);
        QPainter p(&image);
        core.paint(p, QSizeF(kRadar, kRadar));
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_PerfWebHoverRepaint680(benchmark::State &state) { hoverRepaint(state, true); }
void BM_PerfWebHoverRepaint680Unblurred(benchmark::State &state) { hoverRepaint(state, false); }
void BM_WebCoreBreathingFrame680(benchmark::State &state) { breathingFrame(state, true); }
void BM_WebCoreBreathingFrame680Unblurred(benchmark::State &state) { breathingFrame(state, false); }

BENCHMARK(BM_PerfWebHoverRepaint680)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerfWebHoverRepaint680Unblurred)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebCoreBreathingFrame680)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebCoreBreathingFrame680Unblurred)->Unit(benchmark::kMillisecond);

} // namespace
