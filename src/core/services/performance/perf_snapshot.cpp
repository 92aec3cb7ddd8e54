// The snapshot's parts and its two JSON forms: the full object of an exported report and the
// compact summary of each flush.
#include "core/services/performance/perf_snapshot.h"

#include "core/services/performance/operation_stats.h"
#include "core/services/performance/route_stats.h"
#include "core/utils/date_formatter.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace kestrevan {

namespace {

// Figures with one decimal are written with their fraction part: 12.0, not 12.
JsonDecimal oneDecimal(double value)
{
    return JsonDecimal::fixed(value, 1);
}

// Converts each item in list order. An empty list gives an empty array, so the key it is stored
// under still appears in the output.
template <typename T, typename ToJson> OrderedJsonArray arrayOf(const QList<T> &items, ToJson toJson)
{
    OrderedJsonArray out;
    for (const T &item : items)
        out.append(toJson(item));
    return out;
}

template <typename T> OrderedJsonArray arrayOf(const QList<T> &items)
{
    // The qualified name is looked up where this template is defined, so an overload for a new
    // item type must be declared above this point, as the ones from the headers are.
    return arrayOf(items, [](const T &item) { return kestrevan::toJson(item); });
}

// For item types that convert themselves through a toJson() member. It needs its own name because
// its signature would otherwise be the same as that of the one-argument arrayOf.
template <typename T> OrderedJsonArray arrayOfMembers(const QList<T> &items)
{
    return arrayOf(items, [](const T &item) { return item.toJson(); });
}

OrderedJsonObject resourceSampleJson(const ResourceSample &sample)
{
    OrderedJsonObject o;
    o.insert(QStringLiteral("t_ms"), sample.timeMs);
    o.insert(QStringLiteral("rss_mb"), oneDecimal(sample.residentMb));
    o.insert(QStringLiteral("phase"), perfPhaseName(sample.phase));
    return o;
}

// Leaves the key out when there is no value, so an unmeasured figure is not mistaken for 0.0. The
// overload for int below does the same but writes a plain integer; the type of the optional picks
// between them.
void insertKnown(OrderedJsonObject &o, const QString &key, const std::optional<double> &value)
{
    if (value)
        o.insert(key, oneDecimal(*value));
}

void insertKnown(OrderedJsonObject &o, const QString &key, const std::optional<int> &value)
{
    if (value)
        o.insert(key, *value);
}

} // namespace

// --- parts --------------------------------------------------------------------------------------

double PhaseSnapshot::fps() const
{
    // 120 frames in 2000 ms give 60.0. A phase that has lasted no time yet gives 0.0 instead of a
    // division by zero.
    return wallMs > 0 ? double(frames) / (double(wallMs) / 1000.0) : 0.0;
}

OrderedJsonObject PhaseSnapshot::toJson() const
{
    OrderedJsonObject o;
    o.insert(QStringLiteral("phase"), perfPhaseName(phase));
    o.insert(QStringLiteral("wall_ms"), wallMs);
    o.insert(QStringLiteral("frames"), frames);
    o.insert(QStringLiteral("fps"), oneDecimal(fps()));
    return o;
}

// Copies the running totals of a route and turns its sums into averages. A field added to the
// snapshot must be filled here as well, or the report shows its default.
RouteSnapshot RouteSnapshot::from(const RouteStats &stats)
{
    RouteSnapshot r;
    r.route = stats.route;
    r.frames = stats.frames;
    r.jank = stats.jank;
    r.severe = stats.severe;
    r.freeze = stats.freeze;
    r.worstFrameMs = stats.worstFrameMs;
    // 300 ms of build time over 40 frames give 7.5. A route can have stalls or time but no frames,
    // and then both averages are 0.0.
    r.avgBuildMs = stats.frames > 0 ? stats.buildMsSum / double(stats.frames) : 0.0;
    r.avgRasterMs = stats.frames > 0 ? stats.rasterMsSum / double(stats.frames) : 0.0;
    r.stalls = stats.stalls;
    r.worstStallMs = stats.worstStallMs;
    r.timeOnRouteMs = stats.timeOnRouteMs;
    r.worstWorkMs = stats.worstWorkMs;
    return r;
}

// Rounding happens only here, on the way out; the snapshot itself keeps the full values for
// sorting and further arithmetic.
OrderedJsonObject RouteSnapshot::toJson() const
{
    OrderedJsonObject o;
    o.insert(QStringLiteral("route"), route);
    o.insert(QStringLiteral("frames"), frames);
    o.insert(QStringLiteral("jank"), jank);
    o.insert(QStringLiteral("severe"), severe);
    o.insert(QStringLiteral("freeze"), freeze);
    o.insert(QStringLiteral("worst_frame_ms"), oneDecimal(worstFrameMs));
    o.insert(QStringLiteral("worst_work_ms"), oneDecimal(worstWorkMs));
    o.insert(QStringLiteral("avg_build_ms"), oneDecimal(avgBuildMs));
    o.insert(QStringLiteral("avg_raster_ms"), oneDecimal(avgRasterMs));
    o.insert(QStringLiteral("stalls"), stalls);
    o.insert(QStringLiteral("worst_stall_ms"), oneDecimal(worstStallMs));
    o.insert(QStringLiteral("time_on_route_ms"), timeOnRouteMs);
    return o;
}

OperationSnapshot OperationSnapshot::from(const OperationStats &stats)
{
    OperationSnapshot s;
    s.name = stats.name();
    s.count = stats.count();
    s.failures = stats.failures();
    // 450 ms over 4 runs give 112.5; an operation without runs gives 0.0.
    s.avgMs = stats.count() > 0 ? stats.totalMs() / double(stats.count()) : 0.0;
    s.p50Ms = stats.p50();
    s.p95Ms = stats.p95();
    s.maxMs = stats.maxMs();
    s.lastMs = stats.lastMs();
    return s;
}

OrderedJsonObject OperationSnapshot::toJson() const
{
    OrderedJsonObject o;
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("count"), count);
    o.insert(QStringLiteral("failures"), failures);
    o.insert(QStringLiteral("avg_ms"), oneDecimal(avgMs));
    o.insert(QStringLiteral("p50_ms"), oneDecimal(p50Ms));
    o.insert(QStringLiteral("p95_ms"), oneDecimal(p95Ms));
    o.insert(QStringLiteral("max_ms"), oneDecimal(maxMs));
    o.insert(QStringLiteral("last_ms"), oneDecimal(lastMs));
    return o;
}

// The full form of a process: readings that are not known are left out, whereas toSummaryJson()
// writes null for a missing pid or thread count. The peak memory is written in either case, even
// if the current reading is missing.
OrderedJsonObject toJson(const ProcessSnapshot &p)
{
    OrderedJsonObject o;
    o.insert(QStringLiteral("name"), p.name);
    if (p.pid)
        o.insert(QStringLiteral("pid"), *p.pid);
    o.insert(QStringLiteral("restarts"), p.restarts);
    o.insert(QStringLiteral("samples"), p.samples);
    insertKnown(o, QStringLiteral("rss_mb"), p.rssMb);
    o.insert(QStringLiteral("rss_max_mb"), oneDecimal(p.rssMaxMb));
    insertKnown(o, QStringLiteral("rss_avg_mb"), p.rssAvgMb);
    insertKnown(o, QStringLiteral("cpu_pct"), p.cpuPct);
    insertKnown(o, QStringLiteral("cpu_avg_pct"), p.cpuAvgPct);
    insertKnown(o, QStringLiteral("cpu_live_pct"), p.cpuLivePct);
    insertKnown(o, QStringLiteral("cpu_idle_pct"), p.cpuIdlePct);
    insertKnown(o, QStringLiteral("cpu_startup_pct"), p.cpuStartupPct);
    insertKnown(o, QStringLiteral("threads"), p.threads);
    insertKnown(o, QStringLiteral("handles"), p.handles);
    return o;
}

OrderedJsonObject toJson(const ProcessSample &s)
{
    OrderedJsonObject o;
    o.insert(QStringLiteral("t_ms"), s.timeMs);
    o.insert(QStringLiteral("pid"), s.pid);
    o.insert(QStringLiteral("name"), s.name);
    insertKnown(o, QStringLiteral("cpu_pct"), s.cpuPct);
    insertKnown(o, QStringLiteral("rss_mb"), s.residentMb);
    insertKnown(o, QStringLiteral("threads"), s.threads);
    insertKnown(o, QStringLiteral("handles"), s.handles);
    o.insert(QStringLiteral("phase"), perfPhaseName(s.phase));
    o.insert(QStringLiteral("coach_live"), s.coachLive);
    // Written only while the coach is not ready, so a missing key means it was ready when the
    // sample was taken.
    if (!s.coachReady)
        o.insert(QStringLiteral("coach_startup"), true);
    return o;
}

OrderedJsonObject toJson(const PerfEvent &event)
{
    OrderedJsonObject o;
    o.insert(QStringLiteral("t_ms"), event.timeMs);
    o.insert(QStringLiteral("kind"), perfEventKindName(event.kind));
    o.insert(QStringLiteral("route"), event.route);
    o.insert(QStringLiteral("message"), event.message);
    // Events without a figure have no "value_ms" at all.
    if (event.value)
        o.insert(QStringLiteral("value_ms"), JsonDecimal::shortest(*event.value)); // not rounded
    return o;
}

OrderedJsonObject toJson(const PerfMark &mark)
{
    OrderedJsonObject o;
    o.insert(QStringLiteral("name"), mark.name);
    o.insert(QStringLiteral("t_ms"), mark.timeMs);
    return o;
}

// --- the snapshot -------------------------------------------------------------------------------

double PerfSnapshot::jankRatio() const
{
    // 12 frames over budget out of 96 give 0.125, and no frames at all give 0.0. The value is not
    // rounded here; toJson() cuts it to three decimals, so 1 out of 3 is written as 0.333.
    return totalFrames > 0 ? double(overBudget()) / double(totalFrames) : 0.0;
}

// The full form: each list is written whole and in its stored order, while toSummaryJson()
// shortens routes and operations to three entries.
OrderedJsonObject PerfSnapshot::toJson() const
{
    OrderedJsonObject o;
    o.insert(QStringLiteral("taken_at"), isoDateTimeText(takenAt));
    o.insert(QStringLiteral("uptime_ms"), uptimeMs);
    o.insert(QStringLiteral("phase"), perfPhaseName(phase));
    o.insert(QStringLiteral("hibernating"), hibernating);
    o.insert(QStringLiteral("route"), route);
    o.insert(QStringLiteral("cores"), cores);

    OrderedJsonObject frames;
    frames.insert(QStringLiteral("total"), totalFrames);
    frames.insert(QStringLiteral("jank"), jank);
    frames.insert(QStringLiteral("severe"), severe);
    frames.insert(QStringLiteral("freeze"), freeze);
    // Three decimals, then written like every other fraction: 0.0, 0.125.
    frames.insert(QStringLiteral("over_budget_ratio"),
                  JsonDecimal::shortest(JsonDecimal::fixed(jankRatio(), 3).value()));
    frames.insert(QStringLiteral("unfocused"), unfocusedFrames);
    frames.insert(QStringLiteral("hidden"), hiddenFrames);
    // A frame count, unlike the top-level "hibernating" above, which is a flag.
    frames.insert(QStringLiteral("hibernating"), hibernatingFrames);
    frames.insert(QStringLiteral("recent_fps"), oneDecimal(recentFps));
    frames.insert(QStringLiteral("recent_p50_ms"), oneDecimal(recentP50Ms));
    frames.insert(QStringLiteral("recent_p95_ms"), oneDecimal(recentP95Ms));
    frames.insert(QStringLiteral("recent_build_p95_ms"), oneDecimal(recentBuildP95Ms));
    frames.insert(QStringLiteral("recent_raster_p95_ms"), oneDecimal(recentRasterP95Ms));
    frames.insert(QStringLiteral("recent_work_p95_ms"), oneDecimal(recentWorkP95Ms));
    o.insert(QStringLiteral("frames"), frames);

    OrderedJsonObject stallFigures;
    stallFigures.insert(QStringLiteral("count"), stalls);
    stallFigures.insert(QStringLiteral("worst_ms"), oneDecimal(worstStallMs));
    o.insert(QStringLiteral("stalls"), stallFigures);

    OrderedJsonObject memory;
    memory.insert(QStringLiteral("rss_mb"), oneDecimal(rssMb));
    memory.insert(QStringLiteral("rss_max_mb"), oneDecimal(rssMaxMb));
    o.insert(QStringLiteral("memory"), memory);

    o.insert(QStringLiteral("phases"), arrayOfMembers(phases));
    o.insert(QStringLiteral("routes"), arrayOfMembers(routes));
    o.insert(QStringLiteral("operations"), arrayOfMembers(operations));
    o.insert(QStringLiteral("marks"), arrayOf(marks));
    o.insert(QStringLiteral("alerts"), QJsonArray::fromStringList(alerts));
    o.insert(QStringLiteral("events"), arrayOf(events));
    // The converter for this type is local to this file and has its own name, so it is passed
    // explicitly.
    o.insert(QStringLiteral("resource_samples"), arrayOf(resourceSamples, resourceSampleJson));
    o.insert(QStringLiteral("coach_live"), coachLive);
    // Left out when the version is not known, here and in the summary.
    if (coachVersion)
        o.insert(QStringLiteral("coach_version"), *coachVersion);
    o.insert(QStringLiteral("processes"), arrayOf(processes));
    o.insert(QStringLiteral("process_samples"), arrayOf(processSamples));
    return o;
}

// The short form, meant to fit on one log line. It carries no time of its own: PerfSessionLog puts
// "ts" in front, and PerfReportWriter::flush() may add "fg_gate" at the end. Some keys differ in
// shape from toJson(): "frames" and "stalls" are plain numbers here but objects there, so one
// reader cannot treat both forms alike.
OrderedJsonObject PerfSnapshot::toSummaryJson() const
{
    OrderedJsonObject o;
    o.insert(QStringLiteral("uptime_ms"), uptimeMs);
    o.insert(QStringLiteral("phase"), perfPhaseName(phase));
    o.insert(QStringLiteral("route"), route);
    o.insert(QStringLiteral("frames"), totalFrames);
    o.insert(QStringLiteral("over_budget"), overBudget());
    o.insert(QStringLiteral("freeze"), freeze);
    o.insert(QStringLiteral("unfocused_frames"), unfocusedFrames);
    o.insert(QStringLiteral("hidden_frames"), hiddenFrames);
    o.insert(QStringLiteral("stalls"), stalls);
    o.insert(QStringLiteral("worst_stall_ms"), oneDecimal(worstStallMs));
    o.insert(QStringLiteral("rss_mb"), oneDecimal(rssMb));
    o.insert(QStringLiteral("rss_max_mb"), oneDecimal(rssMaxMb));
    // No per-phase CPU share is measured.
    o.insert(QStringLiteral("phase_cpu_pct"), QJsonObject());

    OrderedJsonArray worstRoutes;
    // Takes the first three as they stand, without sorting, so the list must already have the
    // worst routes at the front. With fewer than three routes, those present are written.
    for (qsizetype i = 0; i < routes.size() && i < 3; ++i) {
        const RouteSnapshot &r = routes.at(i);
        OrderedJsonObject item;
        item.insert(QStringLiteral("route"), r.route);
        item.insert(QStringLiteral("over_budget"), r.overBudget());
        item.insert(QStringLiteral("worst_ms"), oneDecimal(r.worstFrameMs));
        item.insert(QStringLiteral("worst_work_ms"), oneDecimal(r.worstWorkMs));
        item.insert(QStringLiteral("stalls"), r.stalls);
        worstRoutes.append(item);
    }
    o.insert(QStringLiteral("worst_routes"), worstRoutes);

    // Sorts a copy, since the method is const and toJson() lists the operations in their stored
    // order.
    QList<OperationSnapshot> slowest = operations;
    // Slowest first by the unrounded 95th percentile; equal values keep their stored order. With
    // 40, 90, 40 and 12 ms the summary gets 90 and then both 40s, the earlier one first, and drops
    // the 12.
    std::stable_sort(
        slowest.begin(), slowest.end(),
        [](const OperationSnapshot &a, const OperationSnapshot &b) { return a.p95Ms > b.p95Ms; });
    OrderedJsonArray slowestOps;
    for (qsizetype i = 0; i < slowest.size() && i < 3; ++i) {
        OrderedJsonObject item;
        item.insert(QStringLiteral("name"), slowest.at(i).name);
        item.insert(QStringLiteral("p95_ms"), oneDecimal(slowest.at(i).p95Ms));
        item.insert(QStringLiteral("n"), slowest.at(i).count);
        slowestOps.append(item);
    }
    o.insert(QStringLiteral("slowest_ops"), slowestOps);

    o.insert(QStringLiteral("alerts"), QJsonArray::fromStringList(alerts));
    o.insert(QStringLiteral("coach_live"), coachLive);
    if (coachVersion)
        o.insert(QStringLiteral("coach_version"), *coachVersion);
    o.insert(QStringLiteral("cores"), cores);

    OrderedJsonArray procs;
    // Processes are not cut to three, so the line grows with their number.
    for (const ProcessSnapshot &p : processes) {
        OrderedJsonObject item;
        item.insert(QStringLiteral("name"), p.name);
        // Null instead of a missing key, so each entry has a "pid". Both branches are wrapped in
        // QJsonValue because the conditional operator needs one common type.
        item.insert(QStringLiteral("pid"), p.pid ? QJsonValue(*p.pid) : QJsonValue(QJsonValue::Null));
        insertKnown(item, QStringLiteral("rss_mb"), p.rssMb);
        item.insert(QStringLiteral("rss_max_mb"), oneDecimal(p.rssMaxMb));
        // Each CPU figure also as a share of one core, the way process tools show it.
        const std::pair<QString, const std::optional<double> *> cpus[] = {
            {QStringLiteral("cpu"), &p.cpuPct},
            {QStringLiteral("cpu_live"), &p.cpuLivePct},
            {QStringLiteral("cpu_idle"), &p.cpuIdlePct},
            {QStringLiteral("cpu_startup"), &p.cpuStartupPct}};
        // The pairs hold pointers to the optionals inside `p`, so `*value` is the optional and
        // `**value` its figure. The prefix yields both key names: "cpu_live" becomes
        // "cpu_live_pct" and "cpu_live_one_core_pct".
        for (const auto &[prefix, value] : cpus) {
            // An unknown figure drops both of its keys, so the two appear together or not at all.
            if (!*value)
                continue;
            item.insert(prefix + QStringLiteral("_pct"), oneDecimal(**value));
            // With 8 cores, 12.5 becomes 100.0 and 25.0 becomes 200.0, so values above 100 are
            // normal here. The product uses the unrounded figure: 3.14 is written as 3.1 and 25.1,
            // not 24.8.
            item.insert(prefix + QStringLiteral("_one_core_pct"), oneDecimal(**value * cores));
        }
        // Null when unknown, like "pid". The handle count appears only in the full form.
        item.insert(QStringLiteral("threads"),
                    p.threads ? QJsonValue(*p.threads) : QJsonValue(QJsonValue::Null));
        item.insert(QStringLiteral("restarts"), p.restarts);
        procs.append(item);
    }
    o.insert(QStringLiteral("procs"), procs);
    return o;
}

} // namespace kestrevan
