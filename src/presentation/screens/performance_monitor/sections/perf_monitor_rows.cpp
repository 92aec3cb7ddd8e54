/*
 * Turns a performance snapshot into ready text for the tiles and table rows, with a tone where a
 * figure reaches its limit. The tone functions hold the limits, and the row builders format each
 * figure and ask them for its colour. Nothing is stored between calls, and sorting is done on
 * copies, so the snapshot keeps its order. An optional figure that is absent becomes a dash or is
 * left out, so it cannot be mistaken for a measured zero.
 */
#include "presentation/screens/performance_monitor/sections/perf_monitor_rows.h"

#include "core/services/performance/perf_report.h"
#include "presentation/screens/performance_monitor/kit/perf_formats.h"

#include <algorithm>

namespace kestrevan::perf_monitor {

namespace {

PerfTone perfRowsAmberIf(bool condition)
{
    return condition ? PerfTone::Amber : PerfTone::None;
}

QString perfRowsOptionalNumber(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : QStringLiteral("—");
}

} // namespace

// The severe limit is tested first, as a value that reaches it is normally over the budget too. A
// value exactly on the budget still has no tone.
PerfTone workP95Tone(double workP95Ms)
{
    if (workP95Ms >= kSevereFrameMs)
        return PerfTone::Red;
    return perfRowsAmberIf(workP95Ms > kFrameBudgetMs);
}

// Takes a fraction, not a percentage: 0.12 means 12 % and gives amber, 0.09 gives no tone.
PerfTone overBudgetTone(double jankRatio)
{
    return perfRowsAmberIf(jankRatio >= 0.1);
}

// The last minute decides red and the running total decides amber. With 400 frames in total and
// none in the last minute the tile is amber, so earlier frames stay visible after things go quiet.
PerfTone unfocusedTone(qint64 totalUnfocused, qint64 lastMinute)
{
    if (lastMinute >= 300)
        return PerfTone::Red;
    return perfRowsAmberIf(totalUnfocused >= 1);
}

// Length outweighs number: a single stall of 2500 ms is red, while ten stalls of at most 300 ms
// are amber.
PerfTone stallTone(qint64 stalls, double worstStallMs)
{
    if (worstStallMs >= 2000)
        return PerfTone::Red;
    return perfRowsAmberIf(stalls >= 1);
}

PerfTone appRssTone(double rssMb)
{
    return perfRowsAmberIf(rssMb >= 1500);
}

// The average is multiplied by the core count before it is compared with 50. On 8 cores 7 % gives
// 56 and amber, while 6 % gives 48 and no tone. An absent average gives no tone.
PerfTone idleCpuTone(std::optional<double> idleAvgPct, int cores)
{
    return perfRowsAmberIf(idleAvgPct && *idleAvgPct * cores >= 50);
}

// The peak alone is enough for red, so a process that once reached 3200 MB and now holds 800 MB
// stays marked.
PerfTone processRssTone(std::optional<double> rssMb, double peakMb)
{
    return (rssMb && *rssMb >= 3000) || peakMb >= 3000 ? PerfTone::Red : PerfTone::None;
}

// Drawing is expected only in the focused phase, which has no limit here. In the other phases 1
// frame per second is already amber.
PerfTone phaseFpsTone(PerfPhase phase, double fps)
{
    return perfRowsAmberIf(phase != PerfPhase::Focused && fps >= 1);
}

PerfTone routeOverTone(double ratio)
{
    return perfRowsAmberIf(ratio >= 0.1);
}

PerfTone routeWorstWorkTone(double worstWorkMs)
{
    if (worstWorkMs >= 100)
        return PerfTone::Red;
    return perfRowsAmberIf(worstWorkMs >= kSevereFrameMs);
}

// Builds the tiles in a fixed order with the coach's tile last. Entries that give only a label and
// a value, or those and a detail, leave the remaining fields at their defaults.
QList<PerfTileContent> statTiles(const PerfSnapshot &s, const std::optional<FlightRecorderSample> &coach)
{
    const QString unfocusedDetail = QString::number(s.unfocusedFramesLastMinute) + " in the last minute · budget 0";
    const QString stallDetail = s.stalls > 0 ? "worst " + fmtMs(s.worstStallMs) + " ms" : QStringLiteral("none");
    return {
        {"FPS (recent)", fixed(s.recentFps, 1)},
        {"Frame work p95 (recent)", fmtMs(s.recentWorkP95Ms) + " ms",
         "build " + fmtMs(s.recentBuildP95Ms) + " · raster " + fmtMs(s.recentRasterP95Ms) + " · span " +
             fmtMs(s.recentP95Ms) + " ms",
         workP95Tone(s.recentWorkP95Ms)},
        {"Over-budget frames", QString::number(s.overBudget()),
         fmtRatio(s.jankRatio()) + " of " + QString::number(s.totalFrames) + " · build or raster > " +
             fmtMs(kFrameBudgetMs) + " ms",
         overBudgetTone(s.jankRatio())},
        {"Frames while unfocused", QString::number(s.unfocusedFrames), unfocusedDetail,
         unfocusedTone(s.unfocusedFrames, s.unfocusedFramesLastMinute)},
        {"Main-thread stalls", QString::number(s.stalls), stallDetail, stallTone(s.stalls, s.worstStallMs)},
        {"RSS (MB)", fmtMb(s.rssMb), "max " + fmtMb(s.rssMaxMb) + " MB", appRssTone(s.rssMb)},
        // The app's own CPU use is not measured.
        {"App CPU", QStringLiteral("—"), "of " + QString::number(s.cores) + " cores"},
        coachTile(coach),
    };
}

// Formats the newest coach sample, or a placeholder when there is none. The label and the width
// differ between the two cases, so neither should be relied on to recognise this tile.
PerfTileContent coachTile(const std::optional<FlightRecorderSample> &coach)
{
    if (!coach)
        return {"Coach self-report", QStringLiteral("—"), QStringLiteral("coach not reporting")};
    const FlightRecorderSample &c = *coach;
    const QString value = (c.rssMb ? fmtMb(*c.rssMb) : QStringLiteral("—")) + " MB · " + fmtPctValue(c.cpuPct, 0);
    // Only the figures that are present are joined. A sample with 40 % GPU use and 61 °C and
    // nothing else reads "GPU 40% · 61°C". The total video memory is shown only behind the used
    // amount, not by itself.
    QStringList parts;
    if (c.gpuUtil)
        parts << "GPU " + fixed(*c.gpuUtil, 0) + "%";
    if (c.gpuMemUsedMb)
        parts << "VRAM " + fmtMb(*c.gpuMemUsedMb) + (c.gpuMemTotalMb ? "/" + fmtMb(*c.gpuMemTotalMb) : QString()) +
                     " MB";
    if (c.gpuTempC)
        parts << fixed(*c.gpuTempC, 0) + "°C";
    // A provider that has no known name is left out rather than shown as a raw value.
    if (c.providerInUse)
        if (const std::optional<QString> provider = flightRecorderProviderName(*c.providerInUse))
            parts << *provider;
    const QString detail = parts.isEmpty() ? QStringLiteral("no GPU data") : parts.join(QStringLiteral(" · "));
    return {"Coach self-report (RSS · CPU)", value, detail, PerfTone::None, PerfTileContent::kCoachWidth};
}

QList<PerfRow> phaseRows(const PerfSnapshot &snapshot)
{
    QList<PerfRow> rows;
    for (const PhaseSnapshot &phase : snapshot.phases) {
        // The wall time is in milliseconds, so 600 frames in 20000 ms give 30 frames per second. A
        // phase that has taken no time gives 0 instead of a division by zero.
        const double fps = phase.wallMs > 0 ? double(phase.frames) / (double(phase.wallMs) / 1000.0) : 0.0;
        rows.append({{perfPhaseName(phase.phase)},
                     {fmtDuration(phase.wallMs)},
                     {fixed(fps, 1), phaseFpsTone(phase.phase, fps)},
                     {QStringLiteral("—")}});
    }
    return rows;
}

// Puts the coach's processes before the others and sorts each group by peak memory, largest first.
// The sort is stable, so processes with equal peaks keep their incoming order and do not swap
// places between refreshes.
QList<ProcessSnapshot> orderProcesses(const QList<ProcessSnapshot> &processes)
{
    QList<ProcessSnapshot> coach;
    QList<ProcessSnapshot> others;
    for (const ProcessSnapshot &process : processes)
        (ProcessSnapshot::isCoachName(process.name) ? coach : others).append(process);
    const auto byPeak = [](const ProcessSnapshot &a, const ProcessSnapshot &b) { return a.rssMaxMb > b.rssMaxMb; };
    std::stable_sort(coach.begin(), coach.end(), byPeak);
    std::stable_sort(others.begin(), others.end(), byPeak);
    return coach + others;
}

PerfRow processRow(const ProcessSnapshot &p, int cores)
{
    PerfRow row{
        {p.name, PerfTone::None, true},
        {perfRowsOptionalNumber(p.pid)},
        {fmtPctValue(p.cpuPct)},
        {fmtPctValue(p.cpuLivePct)},
        {fmtPctValue(p.cpuIdlePct), idleCpuTone(p.cpuIdlePct, cores)},
        {(p.rssMb ? fmtMb(*p.rssMb) : QStringLiteral("—")) + " / " + fmtMb(p.rssMaxMb), processRssTone(p.rssMb, p.rssMaxMb)},
        {p.threads ? QString::number(*p.threads) : QStringLiteral("—")},
    };
    // The restarts cell is appended after this loop on purpose of order: it keeps its own weight
    // while the rest of a coach row turns bold.
    if (p.isCoach())
        for (PerfCell &cell : row)
            cell.bold = true;
    row.append(restartsCell(p.restarts));
    return row;
}

// No restarts give a plain zero. Any other count carries an icon and a word beside the amber tone,
// so the warning does not rest on colour alone.
PerfCell restartsCell(qint64 restarts)
{
    if (restarts == 0)
        return {QStringLiteral("0")};
    return {QString::number(restarts) + " restarted", PerfTone::Amber, false, false, PerfCellIcon::Warning,
            QStringLiteral("restarted")};
}

QList<PerfRow> routeRows(const PerfSnapshot &snapshot)
{
    QList<PerfRow> rows;
    for (const RouteSnapshot &r : snapshot.routes) {
        // The ratio stays a fraction for the tone and becomes a percentage only in the text: 12 of
        // 80 frames give 0.15, shown as 15.0% in amber. A route without frames counts as 0.
        const double ratio = r.frames > 0 ? double(r.overBudget()) / double(r.frames) : 0.0;
        // The worst stall in milliseconds follows the count in brackets, so 3 stalls with a worst
        // of 2100 ms read "3 (2100.0)".
        const PerfCell stalls = r.stalls == 0 ? PerfCell{QStringLiteral("0")}
                                              : PerfCell{QString::number(r.stalls) + " (" + fixed(r.worstStallMs, 1) + ")",
                                                         PerfTone::Amber};
        rows.append({{r.route, PerfTone::None, true},
                     {fmtDuration(r.timeOnRouteMs)},
                     {QString::number(r.frames)},
                     {fixed(ratio * 100.0, 1) + "%", routeOverTone(ratio)},
                     {fixed(r.worstWorkMs, 1), routeWorstWorkTone(r.worstWorkMs)},
                     stalls});
    }
    return rows;
}

QList<PerfRow> operationRows(const PerfSnapshot &snapshot)
{
    // Sorts a copy with the highest p95 first; operations with equal values keep the order of the
    // snapshot.
    QList<OperationSnapshot> operations = snapshot.operations;
    std::stable_sort(operations.begin(), operations.end(),
                     [](const OperationSnapshot &a, const OperationSnapshot &b) { return a.p95Ms > b.p95Ms; });
    QList<PerfRow> rows;
    rows.reserve(operations.size());
    for (const OperationSnapshot &o : operations) {
        // Failures are added in brackets and turn the cell amber: 12 runs with 2 failures read "12
        // (2)".
        const PerfCell count = o.failures > 0
                                   ? PerfCell{QString::number(o.count) + " (" + QString::number(o.failures) + ")",
                                              PerfTone::Amber}
                                   : PerfCell{QString::number(o.count)};
        rows.append({{o.name, PerfTone::None, true}, count, {fixed(o.p50Ms, 1)}, {fixed(o.p95Ms, 1)},
                     {fixed(o.maxMs, 1)}});
    }
    return rows;
}

QList<PerfRow> markRows(const PerfSnapshot &snapshot)
{
    QList<PerfRow> rows;
    rows.reserve(snapshot.marks.size());
    for (const PerfMark &mark : snapshot.marks)
        rows.append({{mark.name, PerfTone::None, true}, {QString::number(mark.timeMs)}});
    return rows;
}

// Walks back from the end of the list, so the last events come first, at most limit of them. With
// 120 events and a limit of 50, first is 70 and the rows run from index 119 down to 70.
QList<PerfRow> eventRows(const QList<PerfEvent> &events, int limit)
{
    QList<PerfRow> rows;
    const qsizetype first = std::max<qsizetype>(0, events.size() - limit);
    // The index must be signed: when first is 0 the loop ends by reaching -1, and so does an empty
    // list.
    for (qsizetype i = events.size() - 1; i >= first; --i) {
        const PerfEvent &e = events.at(i);
        rows.append({{fmtDuration(e.timeMs)},
                     eventKindCell(e.kind),
                     {e.route, PerfTone::None, true},
                     {e.message, PerfTone::None, true}});
    }
    return rows;
}

// Stalls, freezes and alerts get a tone and an icon, and the name is passed a second time to go
// with that icon. Every other kind is plain text.
PerfCell eventKindCell(PerfEventKind kind)
{
    const QString name = perfEventKindName(kind);
    switch (kind) {
    case PerfEventKind::Stall: return {name, PerfTone::Amber, false, false, PerfCellIcon::Hourglass, name};
    case PerfEventKind::Freeze: return {name, PerfTone::Red, false, false, PerfCellIcon::Error, name};
    case PerfEventKind::Alert: return {name, PerfTone::Red, false, false, PerfCellIcon::Warning, name};
    default: return {name};
    }
}

} // namespace kestrevan::perf_monitor
