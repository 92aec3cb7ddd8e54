// Snapshots of the performance monitor, the summary each flush writes, and the exported report.
#include "core/services/performance/perf_monitor.h"

#include <QDir>
#include <QSaveFile>
#include <QFuture>

#include <algorithm>

namespace kestrevan {

namespace {

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// yyyyMMdd_HHmmss in local time, the year not padded.
QString reportStamp(const QDateTime &wall)
{
    const QDateTime local = wall.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    return QString::number(date.year()) + twoDigits(date.month()) + twoDigits(date.day()) + QLatin1Char('_') +
           twoDigits(time.hour()) + twoDigits(time.minute()) + twoDigits(time.second());
}

// Runs on a worker with its own copy of the report. A file written before a failure is kept
// untouched: the text goes to a temporary sibling that replaces the target only when complete.
std::optional<QString> writeReport(const QString &directory, const QString &path,
                                   const OrderedJsonObject &report)
{
    if (!QDir().mkpath(directory))
        return std::nullopt;
    const QByteArray text = report.toPrettyJson(2);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::nullopt;
    if (file.write(text) != text.size())
        return std::nullopt;
    if (!file.commit()) // flushes and syncs to disk before the rename
        return std::nullopt;
    return path;
}

} // namespace

PerfSnapshot PerfMonitor::snapshot(bool includeSeries, const ProcessNameFilter &processFilter)
{
    const PerfMonitorState &s = m_state;
    const qint64 now = nowMs();
    PerfSnapshot snap;

    for (int i = 0; i < kPerfPhaseCount; ++i) {
        const auto phase = PerfPhase(i);
        qint64 wall = s.phaseWallMs[size_t(i)];
        if (phase == s.phase)
            wall += now - s.phaseEnteredMs;
        snap.phases.append(PhaseSnapshot{phase, wall, s.phaseFrames[size_t(i)]});
    }

    // The entry that collects the current route's time: its own, or the pool once the keys ran out.
    QString currentKey;
    if (s.routes.contains(s.route))
        currentKey = s.route;
    else if (s.routes.size() >= kMaxRoutes)
        currentKey = QStringLiteral("(other)");
    std::vector<const RouteStats *> routes;
    for (const auto &entry : s.routes)
        routes.push_back(&entry.second);
    std::stable_sort(routes.begin(), routes.end(), [](const RouteStats *a, const RouteStats *b) {
        return RouteStats::compareBySeverity(*a, *b) < 0;
    });
    for (const RouteStats *stats : routes) {
        RouteSnapshot route = RouteSnapshot::from(*stats);
        if (!currentKey.isNull() && stats->route == currentKey)
            route.timeOnRouteMs += now - s.routeEnteredMs;
        snap.routes.append(route);
    }

    if (includeSeries) {
        snap.frameSamples = s.frames.toList();
        const FramePercentiles &p = framePercentiles();
        snap.recentP50Ms = p.totalP50;
        snap.recentP95Ms = p.totalP95;
        snap.recentBuildP95Ms = p.buildP95;
        snap.recentRasterP95Ms = p.rasterP95;
        snap.recentWorkP95Ms = p.workP95;
    }
    snap.takenAt = m_clock->wallNow();
    snap.recentFps = recentFps(snap.frameSamples, now);

    for (const auto &entry : s.operations)
        snap.operations.append(OperationSnapshot::from(entry.second));
    snap.marks = s.marks;
    if (includeSeries) {
        snap.events = s.events.toList();
        snap.resourceSamples = s.resources.toList();
    }
    snap.alerts = s.alertNames;
    for (const auto &entry : s.processStats)
        snap.processes.append(entry.second.toSnapshot());
    if (includeSeries)
        snap.processSamples = mergedProcessSamples(processFilter);
    snap.unfocusedFramesLastMinute =
        qint64(std::count_if(s.unfocusedFrameTimes.begin(), s.unfocusedFrameTimes.end(),
                             [&](qint64 t) { return t >= now - kUnfocusedWindowMs; }));

    snap.uptimeMs = now;
    snap.phase = s.phase;
    snap.hibernating = s.hibernating;
    snap.route = s.route;
    snap.cores = s.cores;
    snap.totalFrames = s.frameCount;
    snap.jank = s.jankFrames;
    snap.severe = s.severeFrames;
    snap.freeze = s.freezeFrames;
    snap.unfocusedFrames = s.unfocusedFrames;
    snap.hiddenFrames = s.hiddenFrames;
    snap.hibernatingFrames = s.hibernatingFrames;
    snap.stalls = s.stalls;
    snap.worstStallMs = s.worstStallMs;
    snap.rssMb = s.residentMb;
    snap.rssMaxMb = s.residentMaxMb;
    snap.coachLive = s.coachLive;
    snap.coachVersion = s.coachVersion;
    return snap;
}

OrderedJsonObject PerfMonitor::summaryJson()
{
    return snapshot(false).toSummaryJson();
}

QFuture<std::optional<QString>> PerfMonitor::exportJson()
{
    try {
        const QString directory = supportDirectory();
        if (directory.isEmpty())
            return QtFuture::makeReadyFuture(std::optional<QString>());
        const QString path = directory + QStringLiteral("/perf_report_") + reportStamp(m_clock->wallNow()) +
                             QStringLiteral(".json");
        OrderedJsonObject report = snapshot().toJson();
        // Chained, so two exports within one second land in call order and the later one wins.
        QFuture<std::optional<QString>> written =
            m_exportChain.then(QtFuture::Launch::Async,
                               [directory, path, report = std::move(report)]() -> std::optional<QString> {
                                   try {
                                       return writeReport(directory, path, report);
                                   } catch (...) {
                                       return std::nullopt;
                                   }
                               });
        m_exportChain = written.then([](const std::optional<QString> &) {});
        return written;
    } catch (...) {
        return QtFuture::makeReadyFuture(std::optional<QString>());
    }
}

} // namespace kestrevan
