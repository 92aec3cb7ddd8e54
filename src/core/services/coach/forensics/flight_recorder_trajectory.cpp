/*
 * Condenses a time-sorted list of samples into one summary and writes that summary as ordered
 * JSON. A single pass collects the extremes, the latest values and the first and last memory
 * readings; the slope and then the verdicts are worked out from these afterwards. A figure no
 * sample carried stays absent, and an absent figure can't raise a verdict.
 */
#include "core/services/coach/forensics/flight_recorder_trajectory.h"

#include <algorithm>

namespace kestrevan {

namespace {

void keepLeast(std::optional<double> &least, const std::optional<double> &value)
{
    // An absent value changes nothing, and the first present one is taken as it is, so no made-up
    // starting value can end up in the result.
    if (value && (!least || *value < *least))
        least = value;
}

void keepGreatest(std::optional<double> &greatest, const std::optional<double> &value)
{
    if (value && (!greatest || *value > *greatest))
        greatest = value;
}

void insertPresent(OrderedJsonObject &json, const char *key, const std::optional<double> &value)
{
    if (value)
        json.insert(QLatin1String(key), *value);
}

} // namespace

TrajectorySummary analyzeTrajectory(const QList<FlightRecorderSample> &samples)
{
    TrajectorySummary summary;
    if (samples.isEmpty())
        return summary;
    summary.sampleCount = int(samples.size());
    // Needs the list in time order; a single sample gives a span of 0.
    summary.spanSec = samples.last().ts - samples.first().ts;
    summary.lastSampleTs = samples.last().ts;

    std::optional<FlightRecorderSample> firstRss;
    std::optional<FlightRecorderSample> lastRss;
    for (const FlightRecorderSample &sample : samples) {
        // The whole sample is kept, not only its reading, because the slope needs the times of
        // these two readings. They can differ from the list's first and last times when samples
        // lack the figure.
        if (sample.rssMb) {
            if (!firstRss)
                firstRss = sample;
            lastRss = sample;
        }
        keepLeast(summary.sysAvailMinMb, sample.availableMb);
        keepGreatest(summary.commitMaxPct, sample.commitPct);
        keepGreatest(summary.gpuTempMaxC, sample.gpuTempC);
        // Both figures must come from the same sample, and a total of 0 is left out to avoid
        // dividing by it. 11400 of 12000 MB gives 95.
        if (sample.gpuMemUsedMb && sample.gpuMemTotalMb && *sample.gpuMemTotalMb > 0.0)
            keepGreatest(summary.gpuMemMaxPct, *sample.gpuMemUsedMb * 100.0 / *sample.gpuMemTotalMb);
        if (sample.samplerTimedOut.value_or(false))
            summary.samplerEverTimedOut = true;
        if (sample.gpuCfgErrorCode)
            summary.gpuCfgErrorCode = sample.gpuCfgErrorCode;
        // A code without a name leaves the earlier provider in place: 3 followed by 0 still
        // reports "cuda".
        if (sample.providerInUse)
            if (std::optional<QString> name = flightRecorderProviderName(*sample.providerInUse))
                summary.lastProvider = name;
    }
    if (lastRss)
        summary.rssLastMb = lastRss->rssMb;
    // From 1200 to 1500 MB in 600 seconds is 300 / 10 = 30 MB per minute. A lone reading is both
    // first and last, so its span of 0 gives no slope.
    if (firstRss && lastRss && lastRss->ts - firstRss->ts > TrajectorySummary::kMinSlopeSpanSec)
        summary.rssSlopeMbPerMin = (*lastRss->rssMb - *firstRss->rssMb) / ((lastRss->ts - firstRss->ts) / 60.0);

    using T = TrajectorySummary;
    // Any one of three signs is enough, but growth counts only together with size: 30 MB per
    // minute at 1600 MB raises the verdict, the same growth at 1000 MB does not. Exactly 500 MB
    // available is not low, while a commit of exactly 92 counts.
    summary.oomSuspected = (summary.sysAvailMinMb && *summary.sysAvailMinMb < T::kOomAvailableBelowMb) ||
                           (summary.commitMaxPct && *summary.commitMaxPct >= T::kOomCommitAtLeastPct) ||
                           (summary.rssSlopeMbPerMin && *summary.rssSlopeMbPerMin > T::kOomSlopeAboveMbPerMin &&
                            summary.rssLastMb && *summary.rssLastMb > T::kOomRssAboveMb);
    summary.thermalRamp = summary.gpuTempMaxC && *summary.gpuTempMaxC >= T::kThermalAtLeastC;
    summary.vramExhaustion = summary.gpuMemMaxPct && *summary.gpuMemMaxPct >= T::kVramAtLeastPct;
    return summary;
}

OrderedJsonObject TrajectorySummary::toContext() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("sample_count"), sampleCount);
    json.insert(QStringLiteral("span_sec"), spanSec);
    json.insert(QStringLiteral("last_sample_ts"), lastSampleTs);
    // Absent figures are left out instead of written as null; the three verdicts and the time-out
    // flag are written even when false.
    insertPresent(json, "rss_last_mb", rssLastMb);
    insertPresent(json, "rss_slope_mb_per_min", rssSlopeMbPerMin);
    insertPresent(json, "sys_avail_min_mb", sysAvailMinMb);
    insertPresent(json, "commit_max_pct", commitMaxPct);
    insertPresent(json, "gpu_temp_max_c", gpuTempMaxC);
    insertPresent(json, "gpu_mem_max_pct", gpuMemMaxPct);
    if (lastProvider)
        json.insert(QStringLiteral("last_provider"), *lastProvider);
    json.insert(QStringLiteral("sampler_ever_timed_out"), samplerEverTimedOut);
    if (gpuCfgErrorCode)
        json.insert(QStringLiteral("gpu_cfg_error_code"), *gpuCfgErrorCode);
    json.insert(QStringLiteral("oom_suspected"), oomSuspected);
    json.insert(QStringLiteral("thermal_ramp"), thermalRamp);
    json.insert(QStringLiteral("vram_exhaustion"), vramExhaustion);
    return json;
}

} // namespace kestrevan
