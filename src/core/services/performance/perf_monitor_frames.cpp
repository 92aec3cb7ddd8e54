// The frame path of the performance monitor: frame timings, their attribution to the phase, route
// and hibernation state in force when each frame began, route statistics and frame drivers.
#include "core/services/performance/perf_monitor.h"

#include "core/services/performance/normalize_route.h"
#include "core/services/performance/perf_frame_source.h"
#include "core/services/performance/perf_math.h"
#include "core/services/performance/perf_route_source.h"

#include <algorithm>

namespace kestrevan {

namespace {

// Turns finished frame timings into samples, counters, route statistics, events and alerts.
// Timings arrive after their frames have run, so setRoute leaves a boundary holding the replaced
// route, and handleFrameTimings walks such boundaries back to find what was in force when a frame
// began, then prunes them. Unfocused frames also fill a time window, which unfocusedAttribution
// explains from the driver queues and source notes. setRoute and handleFrameTimings swallow
// exceptions, so a failure midway leaves what was already recorded.
const QString kArrow = QStringLiteral(" \u2192 ");

// The value in force at frame-clock time `v`: walking the changes from the newest, every change
// at or after `v` is undone.
template <typename T> T valueAtEngineUs(const std::deque<PerfBoundary<T>> &list, T current, qint64 v)
{
    // Each boundary holds the value its change replaced. With changes at 100 (before: A) and 200
    // (before: B) and C current, a frame at 150 undoes only the second and gets B. A frame at
    // exactly 200 also gets B, since a change at the frame's own start counts as later.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->engineUs < v)
            break;
        current = it->before;
    }
    return current;
}

// A boundary at or before the newest frame start cannot affect a frame that begins later, because
// valueAtEngineUs stops there. Only the front is examined, so the times must ascend.
template <typename T> void pruneUpTo(std::deque<PerfBoundary<T>> &list, qint64 engineUs)
{
    while (!list.empty() && list.front().engineUs <= engineUs)
        list.pop_front();
}

// The queue must be in ascending time order; an entry exactly at the cut stays.
void dropBefore(std::deque<qint64> &queue, qint64 cut)
{
    while (!queue.empty() && queue.front() < cut)
        queue.pop_front();
}

} // namespace

// --- router -------------------------------------------------------------------------------------

void PerfMonitor::attachRouter(PerfRouteSource *router)
{
    // Detach first: the listening flag would otherwise make attachRouterListener return early, and
    // the new router would not be connected.
    detachRouterListener();
    m_router = router;
    attachRouterListener();
}

void PerfMonitor::attachRouterListener()
{
    if (!m_router || m_state.listeningToRouter)
        return;
    try {
        m_routerConnection =
            connect(m_router.data(), &PerfRouteSource::locationChanged, this, &PerfMonitor::onRouterChanged);
        m_state.listeningToRouter = true;
        // The signal reports only later changes, so the path the router already has is taken over
        // here.
        onRouterChanged();
    } catch (...) {
    }
}

void PerfMonitor::detachRouterListener()
{
    if (!m_state.listeningToRouter)
        return;
    // Works from the stored connection, not from m_router, a QPointer that turns null when the
    // router is destroyed.
    disconnect(m_routerConnection);
    m_state.listeningToRouter = false;
}

void PerfMonitor::onRouterChanged()
{
    try {
        if (!m_router)
            return;
        if (const auto path = m_router->currentPath())
            setRoute(*path);
    } catch (...) {
    }
}

void PerfMonitor::setRoute(const QString &route)
{
    try {
        PerfMonitorState &s = m_state;
        const QString key = normalizeRoute(route);
        // Compared after normalizing, so raw paths that reduce to the same key cause no boundary,
        // no event and no restart of the time on route.
        if (key == s.route)
            return;
        const qint64 t = nowMs();
        // Credits the old route before s.route and routeEnteredMs are overwritten: entered at 4000
        // and left at 9500 adds 5500 ms. The boundary below needs the old value too.
        routeStatsFor(s.route).timeOnRouteMs += t - s.routeEnteredMs;
        pushBoundary(s.routeBoundaries, s.route);
        const QString old = s.route;
        s.route = key;
        s.routeEnteredMs = t;
        addEvent(PerfEventKind::Route, old + kArrow + key, std::nullopt, t);
    } catch (...) {
    }
}

RouteStats &PerfMonitor::routeStatsFor(const QString &route)
{
    if (RouteStats *existing = m_state.routes.find(route))
        return *existing;
    // Past 64 keys the statistics pool under "(other)"; the current route text stays as it is.
    const QString key = m_state.routes.size() >= kMaxRoutes ? QStringLiteral("(other)") : route;
    return m_state.routes.getOrInsert(key, [&] {
        RouteStats stats;
        stats.route = key;
        return stats;
    });
}

// --- frames -------------------------------------------------------------------------------------

void PerfMonitor::handleFrameTimings(const QList<FrameTiming> &timings)
{
    try {
        PerfMonitorState &s = m_state;
        const qint64 t = nowMs();
        QString statsRoute = s.route;
        RouteStats *stats = &routeStatsFor(statsRoute);
        for (const FrameTiming &timing : timings) {
            const qint64 v = timing.vsyncStartUs;
            // Keeps a maximum, so a frame out of order does not move it back.
            if (v > s.lastEngineUs)
                s.lastEngineUs = v;
            const PerfPhase phase = valueAtEngineUs(s.phaseBoundaries, s.phase, v);
            const QString route = valueAtEngineUs(s.routeBoundaries, s.route, v);
            const bool hibernating = valueAtEngineUs(s.hibernationBoundaries, s.hibernating, v);

            const FrameSample sample{t, v, timing.buildMs(), timing.rasterMs(), timing.totalMs()};
            s.frames.add(sample);
            if (route != statsRoute) {
                statsRoute = route;
                stats = &routeStatsFor(route);
            }
            stats->addFrame(sample);

            ++s.frameCount;
            ++s.phaseFrames[size_t(perfPhaseIndex(phase))];
            if (hibernating)
                ++s.hibernatingFrames;

            switch (classifyFrame(sample)) {
            case FrameClass::Jank:
                ++s.jankFrames;
                break;
            case FrameClass::Severe:
                ++s.severeFrames;
                break;
            case FrameClass::Freeze:
                ++s.freezeFrames;
                addEvent(PerfEventKind::Freeze,
                         QStringLiteral("frame work %1 ms, span %2 ms")
                             .arg(roundedText(sample.workMs()), roundedText(sample.totalMs)),
                         route, t, sample.totalMs);
                break;
            case FrameClass::Smooth:
                break;
            }

            // The alert goes by the span alone, whatever class classifyFrame gave, so it is
            // checked outside the switch.
            if (sample.totalMs >= PerfAlertPolicy::kFreezeFrameMs)
                raise(s.alertPolicy.onFreezeFrame(phase, route, sample.totalMs));

            if (phase != PerfPhase::Focused) {
                ++s.unfocusedFrames;
                if (phase == PerfPhase::Hidden)
                    ++s.hiddenFrames;
                // Expired entries go first, then the oldest if the queue is still full, so the
                // size handed to the policy includes this frame and stays within kMaxFrameTimes.
                dropBefore(s.unfocusedFrameTimes, t - kUnfocusedWindowMs);
                if (s.unfocusedFrameTimes.size() >= size_t(kMaxFrameTimes))
                    s.unfocusedFrameTimes.pop_front();
                s.unfocusedFrameTimes.push_back(t);
                // The attribution is passed as a callable, so it is worked out only if the policy
                // calls it.
                raise(s.alertPolicy.onUnfocusedFrames(
                    int(s.unfocusedFrameTimes.size()), [this, t] { return unfocusedAttribution(t); }, phase,
                    route));
            }
        }
        // Runs after the loop, because a frame further on in the batch may have begun earlier and
        // still need boundaries that the newest start already covers.
        pruneBoundaries();
    } catch (...) {
    }
}

void PerfMonitor::pruneBoundaries()
{
    pruneUpTo(m_state.phaseBoundaries, m_state.lastEngineUs);
    pruneUpTo(m_state.routeBoundaries, m_state.lastEngineUs);
    pruneUpTo(m_state.hibernationBoundaries, m_state.lastEngineUs);
}

void PerfMonitor::onFrameDriver()
{
    if (!m_state.running || m_state.phase == PerfPhase::Focused)
        return;
    // Without a frame source this is false, and the frame counts as a rebuild.
    recordFrameDriver(m_frameSource && m_frameSource->animationFrameScheduled());
}

void PerfMonitor::recordFrameDriver(bool ticker)
{
    std::deque<qint64> &queue = ticker ? m_state.tickerFrameTimes : m_state.rebuildFrameTimes;
    if (queue.size() >= size_t(kMaxFrameTimes))
        queue.pop_front();
    queue.push_back(nowMs());
}

PerfValueMap PerfMonitor::unfocusedAttribution(qint64 nowMs)
{
    PerfMonitorState &s = m_state;
    const qint64 cut = nowMs - kUnfocusedWindowMs;
    dropBefore(s.tickerFrameTimes, cut);
    dropBefore(s.rebuildFrameTimes, cut);
    std::erase_if(s.frameSourceNotes, [cut](const auto &note) { return note.first < cut; });

    QList<std::pair<QString, int>> counts; // in order of first appearance
    for (const auto &note : s.frameSourceNotes) {
        auto it =
            std::find_if(counts.begin(), counts.end(), [&](const auto &c) { return c.first == note.second; });
        if (it == counts.end())
            counts.append({note.second, 1});
        else
            ++it->second;
    }
    // Stable, so labels with equal counts stay in order of first appearance: notes A, B, C, B give
    // "B x2, A x1, C x1".
    std::stable_sort(counts.begin(), counts.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });

    const auto ticker = qint64(s.tickerFrameTimes.size());
    const auto rebuild = qint64(s.rebuildFrameTimes.size());
    PerfValueMap map;
    map.insert(QStringLiteral("ticker_frames"), ticker);
    map.insert(QStringLiteral("rebuild_frames"), rebuild);
    // With no driver frames the key is absent; a tie, say 3 against 3, is reported as ticker.
    if (ticker + rebuild > 0)
        map.insert(QStringLiteral("driver"),
                   rebuild > ticker ? QStringLiteral("rebuild") : QStringLiteral("ticker"));
    if (!counts.isEmpty()) {
        QStringList sources;
        for (const auto &[label, count] : counts)
            sources.append(label + QStringLiteral(" x") + QString::number(count));
        map.insert(QStringLiteral("sources"), sources.join(QStringLiteral(", ")));
    }
    return map;
}

const FramePercentiles &PerfMonitor::framePercentiles()
{
    PerfMonitorState &s = m_state;
    // frameCount grows with every handled frame, so it serves as the cache key: an equal count
    // means no new samples, and the four sorts are skipped.
    if (s.percentilesAtFrames == s.frameCount)
        return s.percentiles;
    QList<double> totals, builds, rasters, works;
    totals.reserve(s.frames.length());
    builds.reserve(s.frames.length());
    rasters.reserve(s.frames.length());
    works.reserve(s.frames.length());
    for (const FrameSample &frame : s.frames) {
        totals.append(frame.totalMs);
        builds.append(frame.buildMs);
        rasters.append(frame.rasterMs);
        works.append(frame.workMs());
    }
    // Each list is sorted on its own, so the 95th percentiles may come from different frames, and
    // those of build and raster need not add up to that of work.
    for (QList<double> *list : {&totals, &builds, &rasters, &works})
        std::sort(list->begin(), list->end());
    s.percentiles = FramePercentiles{percentile(builds, 95), percentile(totals, 50), percentile(totals, 95),
                                     percentile(rasters, 95), percentile(works, 95)};
    s.percentilesAtFrames = s.frameCount;
    return s.percentiles;
}

} // namespace kestrevan
