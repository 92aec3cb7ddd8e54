/*
 * Checks how a list of flight recorder samples is condensed into one summary: warning verdicts,
 * the slope of memory use, and figures drawn from the whole list or from its newest reading.
 * Samples are built in memory at offsets from one fixed time and passed straight to the analysis,
 * so neither hardware nor a clock is read. Readings a sample leaves unset matter as much as those
 * it sets, since they must neither raise a verdict nor shift a figure.
 */
#include "core/services/coach/forensics/flight_recorder_trajectory.h"

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

// Whole and half second offsets stay exact in a double of this size, so spans and slopes can be
// compared with EXPECT_EQ.
constexpr double kTrajectoryT0 = 1767225600.0;

FlightRecorderSample sampleAfter(double offsetSec)
{
    FlightRecorderSample s;
    s.ts = kTrajectoryT0 + offsetSec;
    return s;
}

FlightRecorderSample withRss(double offsetSec, double rssMb)
{
    FlightRecorderSample s = sampleAfter(offsetSec);
    s.rssMb = rssMb;
    return s;
}

TEST(TrajectorySummaryTest, TheEmptySummary)
{
    const TrajectorySummary summary = analyzeTrajectory({});
    EXPECT_EQ(summary.sampleCount, 0);
    EXPECT_EQ(summary.spanSec, 0.0);
    EXPECT_EQ(summary.lastSampleTs, 0.0);
    // An optional holding 0.0 would count as true here, so this proves the figures are absent and
    // not merely zero.
    EXPECT_FALSE(summary.rssLastMb || summary.rssSlopeMbPerMin || summary.sysAvailMinMb || summary.lastProvider);
    EXPECT_FALSE(summary.oomSuspected || summary.thermalRamp || summary.vramExhaustion || summary.samplerEverTimedOut);
    // Comparing the full text also fixes the key order and shows that absent figures are left out,
    // not written as null.
    EXPECT_EQ(summary.toContext().toJson(),
              R"({"sample_count":0,"span_sec":0,"last_sample_ts":0,"sampler_ever_timed_out":false,)"
              R"("oom_suspected":false,"thermal_ramp":false,"vram_exhaustion":false})");
}

TEST(TrajectorySummaryTest, TheVerdictsAtTheirThresholds)
{
    struct Case {
        const char *name;
        QList<FlightRecorderSample> samples;
        bool oom, thermal, vram;
    };
    // Each helper sets a single kind of reading, so a verdict can have no other cause.
    const auto avail = [](double mb) { auto s = sampleAfter(0); s.availableMb = mb; return s; };
    const auto commit = [](double pct) { auto s = sampleAfter(0); s.commitPct = pct; return s; };
    const auto temp = [](double c) { auto s = sampleAfter(0); s.gpuTempC = c; return s; };
    // Optional arguments keep a missing total apart from a total of zero; neither may lead to a
    // verdict.
    const auto vram = [](std::optional<double> used, std::optional<double> total) {
        auto s = sampleAfter(0);
        s.gpuMemUsedMb = used;
        s.gpuMemTotalMb = total;
        return s;
    };
    // Available memory must fall below 500 MB, while 92 %, 87 °C and 95 % already count at the
    // limit itself. A slope needs both speed and size: (1600 - 1570) MB in 60 s is 30 MB/min and
    // trips, but the same slope ending at 1,400 MB does not, nor does 25 MB/min at 1,600 MB.
    const std::vector<Case> cases = {
        {"available 499 MB", {avail(499)}, true, false, false},
        {"available 500 MB", {avail(500)}, false, false, false},
        {"commit 92 %", {commit(92)}, true, false, false},
        {"commit 91.9 %", {commit(91.9)}, false, false, false},
        // 30 MB/min over one minute.
        {"slope 30 MB/min at 1,400 MB", {withRss(0, 1370), withRss(60, 1400)}, false, false, false},
        {"slope 30 MB/min at 1,600 MB", {withRss(0, 1570), withRss(60, 1600)}, true, false, false},
        {"slope 25 MB/min at 1,600 MB", {withRss(0, 1575), withRss(60, 1600)}, false, false, false},
        {"1,600 MB and no slope", {withRss(0, 1600)}, false, false, false},
        {"GPU 87 °C", {temp(87)}, false, true, false},
        {"GPU 86.9 °C", {temp(86.9)}, false, false, false},
        {"VRAM 95 %", {vram(95, 100)}, false, false, true},
        {"VRAM 94.9 %", {vram(94.9, 100)}, false, false, false},
        {"VRAM of a zero total", {vram(10, 0)}, false, false, false},
        {"VRAM without a total", {vram(8000, std::nullopt)}, false, false, false},
    };
    for (const Case &c : cases) {
        const TrajectorySummary s = analyzeTrajectory(c.samples);
        EXPECT_EQ(s.oomSuspected, c.oom) << c.name;
        EXPECT_EQ(s.thermalRamp, c.thermal) << c.name;
        EXPECT_EQ(s.vramExhaustion, c.vram) << c.name;
    }
}

TEST(TrajectorySummaryTest, TheSlopeNeedsMoreThanOneSecondBetweenMemoryReadings)
{
    struct Case {
        const char *name;
        QList<FlightRecorderSample> samples;
        // No value means the slope is unknown, which differs from 0.0 for steady memory.
        std::optional<double> slope;
    };
    // One MB in 1.5 s gives 1 / 1.5 * 60 = 40 MB/min. In the last row (900 - 1000) / 120 * 60 =
    // -50, so falling memory keeps its sign.
    const std::vector<Case> cases = {
        {"one sample", {withRss(0, 100)}, std::nullopt},
        {"1.0 s apart", {withRss(0, 100), withRss(1.0, 101)}, std::nullopt},
        {"1.5 s apart", {withRss(0, 100), withRss(1.5, 101)}, 40.0},
        // Samples without memory do not count: first and last with a reading, 120 s apart.
        {"readings among others", {sampleAfter(-30), withRss(0, 1000), sampleAfter(30), withRss(120, 900), sampleAfter(200)}, -50.0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(analyzeTrajectory(c.samples).rssSlopeMbPerMin, c.slope) << c.name;
}

TEST(TrajectorySummaryTest, FiguresComeFromTheWholeTailAndTheNewestWhereSaid)
{
    QList<FlightRecorderSample> samples;
    FlightRecorderSample a = withRss(0, 700);
    a.availableMb = 4000;
    a.commitPct = 70;
    a.gpuTempC = 80;
    a.gpuMemUsedMb = 4096;
    a.gpuMemTotalMb = 8192;
    a.providerInUse = 3;
    a.gpuCfgErrorCode = 5;
    a.samplerTimedOut = true;
    // Has no memory reading, so the slope spans its neighbours: (760 - 700) MB over 90 s is 40
    // MB/min.
    FlightRecorderSample b = sampleAfter(30);
    b.availableMb = 3500;
    b.commitPct = 65;
    b.gpuTempC = 84;
    b.providerInUse = 7; // no name: leaves "cuda"
    // A later false must not clear the timeout seen in the first sample.
    b.samplerTimedOut = false;
    FlightRecorderSample c = withRss(90, 760);
    c.providerInUse = 0;
    // Zero is a real reading here and replaces the earlier 5.
    c.gpuCfgErrorCode = 0;
    samples << a << b << c;

    const TrajectorySummary s = analyzeTrajectory(samples);
    EXPECT_EQ(s.sampleCount, 3);
    EXPECT_EQ(s.spanSec, 90.0);
    EXPECT_EQ(s.lastSampleTs, kTrajectoryT0 + 90);
    EXPECT_EQ(s.rssLastMb, 760.0);
    EXPECT_EQ(s.rssSlopeMbPerMin, 40.0);
    // The extremes lie in different samples: lowest available memory and highest temperature in
    // the second, highest commit in the first.
    EXPECT_EQ(s.sysAvailMinMb, 3500.0);
    EXPECT_EQ(s.commitMaxPct, 70.0);
    EXPECT_EQ(s.gpuTempMaxC, 84.0);
    EXPECT_EQ(s.gpuMemMaxPct, 50.0);
    EXPECT_EQ(s.lastProvider, "cuda");
    EXPECT_TRUE(s.samplerEverTimedOut);
    EXPECT_EQ(s.gpuCfgErrorCode, 0);
    // With every optional figure present, each key has its fixed place among those that are always
    // written.
    EXPECT_EQ(s.toContext().keys(),
              (QStringList{"sample_count", "span_sec", "last_sample_ts", "rss_last_mb", "rss_slope_mb_per_min",
                           "sys_avail_min_mb", "commit_max_pct", "gpu_temp_max_c", "gpu_mem_max_pct", "last_provider",
                           "sampler_ever_timed_out", "gpu_cfg_error_code", "oom_suspected", "thermal_ramp",
                           "vram_exhaustion"}));
}

} // namespace
