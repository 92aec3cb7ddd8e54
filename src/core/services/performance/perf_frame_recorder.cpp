#include "core/services/performance/perf_frame_recorder.h"

#include "core/services/performance/perf_math.h"
#include "core/services/performance/perf_snapshot.h"

#include <QStringList>

#include <algorithm>

namespace kestrevan {

namespace {

void dropBefore(std::deque<qint64> &queue, qint64 cut)
{
    while (!queue.empty() && queue.front() < cut)
        queue.pop_front();
}

void pushBounded(std::deque<qint64> &queue, qint64 t)
{
    if (queue.size() >= size_t(PerfFrameRecorder::kMaxFrameTimes))
        queue.pop_front();
    queue.push_back(t);
}

} // namespace

PerfFrameRecorder::Recorded PerfFrameRecorder::add(const FrameSample &sample, PerfPhase phase,
                                                   bool hibernating, qint64 nowMs)
{
    m_frames.add(sample);
    ++m_count;
    ++m_phaseFrames[size_t(perfPhaseIndex(phase))];
    if (hibernating)
        ++m_hibernating;

    Recorded recorded;
    recorded.frameClass = classifyFrame(sample);
    m_overBudget.add(recorded.frameClass);

    if (phase != PerfPhase::Focused) {
        ++m_unfocused;
        if (phase == PerfPhase::Hidden)
            ++m_hidden;
        dropBefore(m_unfocusedTimes, nowMs - kUnfocusedWindowMs);
        pushBounded(m_unfocusedTimes, nowMs);
        recorded.unfocusedLastMinute = int(m_unfocusedTimes.size());
    }
    return recorded;
}

void PerfFrameRecorder::noteDriver(bool ticker, qint64 nowMs)
{
    pushBounded(ticker ? m_tickerTimes : m_rebuildTimes, nowMs);
}

void PerfFrameRecorder::noteSource(const QString &label, qint64 nowMs)
{
    if (m_sourceNotes.size() >= size_t(kMaxFrameSourceNotes))
        m_sourceNotes.pop_front();
    m_sourceNotes.emplace_back(nowMs, label);
}

PerfValueMap PerfFrameRecorder::unfocusedAttribution(qint64 nowMs)
{
    const qint64 cut = nowMs - kUnfocusedWindowMs;
    dropBefore(m_tickerTimes, cut);
    dropBefore(m_rebuildTimes, cut);
    std::erase_if(m_sourceNotes, [cut](const auto &note) { return note.first < cut; });

    QList<std::pair<QString, int>> counts; // in order of first appearance
    for (const auto &note : m_sourceNotes) {
        auto it =
            std::find_if(counts.begin(), counts.end(), [&](const auto &c) { return c.first == note.second; });
        if (it == counts.end())
            counts.append({note.second, 1});
        else
            ++it->second;
    }
    std::stable_sort(counts.begin(), counts.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });

    const auto ticker = qint64(m_tickerTimes.size());
    const auto rebuild = qint64(m_rebuildTimes.size());
    PerfValueMap map;
    map.insert(QStringLiteral("ticker_frames"), ticker);
    map.insert(QStringLiteral("rebuild_frames"), rebuild);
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

const FramePercentiles &PerfFrameRecorder::percentiles()
{
    if (m_percentilesAtCount == m_count)
        return m_percentiles;
    QList<double> totals, builds, rasters, works;
    totals.reserve(m_frames.length());
    builds.reserve(m_frames.length());
    rasters.reserve(m_frames.length());
    works.reserve(m_frames.length());
    for (const FrameSample &frame : m_frames) {
        totals.append(frame.totalMs);
        builds.append(frame.buildMs);
        rasters.append(frame.rasterMs);
        works.append(frame.workMs());
    }
    for (QList<double> *list : {&totals, &builds, &rasters, &works})
        std::sort(list->begin(), list->end());
    m_percentiles = FramePercentiles{percentile(builds, 95), percentile(totals, 50), percentile(totals, 95),
                                     percentile(rasters, 95), percentile(works, 95)};
    m_percentilesAtCount = m_count;
    return m_percentiles;
}

void PerfFrameRecorder::clear()
{
    m_frames.clear();
    m_count = 0;
    m_overBudget = {};
    m_unfocused = m_hidden = m_hibernating = 0;
    m_phaseFrames.fill(0);
    m_percentilesAtCount = -1;
    m_unfocusedTimes.clear();
    m_tickerTimes.clear();
    m_rebuildTimes.clear();
    m_sourceNotes.clear();
}

void PerfFrameRecorder::addTo(PerfSnapshot &snapshot, bool includeSeries, qint64 nowMs)
{
    for (PhaseSnapshot &phase : snapshot.phases)
        phase.frames = m_phaseFrames[size_t(perfPhaseIndex(phase.phase))];
    if (includeSeries) {
        snapshot.frameSamples = m_frames.toList();
        const FramePercentiles &p = percentiles();
        snapshot.recentP50Ms = p.totalP50;
        snapshot.recentP95Ms = p.totalP95;
        snapshot.recentBuildP95Ms = p.buildP95;
        snapshot.recentRasterP95Ms = p.rasterP95;
        snapshot.recentWorkP95Ms = p.workP95;
    }
    snapshot.recentFps = recentFps(snapshot.frameSamples, nowMs);
    snapshot.unfocusedFramesLastMinute =
        qint64(std::count_if(m_unfocusedTimes.begin(), m_unfocusedTimes.end(),
                             [&](qint64 t) { return t >= nowMs - kUnfocusedWindowMs; }));
    snapshot.totalFrames = m_count;
    snapshot.jank = m_overBudget.jank;
    snapshot.severe = m_overBudget.severe;
    snapshot.freeze = m_overBudget.freeze;
    snapshot.unfocusedFrames = m_unfocused;
    snapshot.hiddenFrames = m_hidden;
    snapshot.hibernatingFrames = m_hibernating;
}

} // namespace kestrevan
