#pragma once

#include "core/services/coach/forensics/flight_recorder.h"
#include "core/utils/ordered_json.h"

#include <QList>
#include <QString>

#include <optional>

namespace kestrevan {

// What the recent flight-recorder samples say about how the coach was doing: the figures a
// failure report carries, and three verdicts (memory exhausted, GPU hot, GPU memory full).
struct TrajectorySummary {
    // The verdicts' thresholds.
    static constexpr double kOomAvailableBelowMb = 500.0;
    static constexpr double kOomCommitAtLeastPct = 92.0;
    static constexpr double kOomSlopeAboveMbPerMin = 25.0;
    static constexpr double kOomRssAboveMb = 1500.0;
    static constexpr double kThermalAtLeastC = 87.0;
    static constexpr double kVramAtLeastPct = 95.0;
    // Two memory readings closer than this give no slope.
    static constexpr double kMinSlopeSpanSec = 1.0;

    int sampleCount = 0;
    double spanSec = 0.0;
    double lastSampleTs = 0.0;
    std::optional<double> rssLastMb;
    std::optional<double> rssSlopeMbPerMin;
    std::optional<double> sysAvailMinMb;
    std::optional<double> commitMaxPct;
    std::optional<double> gpuTempMaxC;
    std::optional<double> gpuMemMaxPct;
    std::optional<QString> lastProvider;
    bool samplerEverTimedOut = false;
    std::optional<qint64> gpuCfgErrorCode;
    bool oomSuspected = false;
    bool thermalRamp = false;
    bool vramExhaustion = false;

    // "sample_count", "span_sec", "last_sample_ts", then the present figures and the flags in the
    // order of the fields above.
    OrderedJsonObject toContext() const;
};

// The summary of `samples` (sorted by ts); the empty summary for an empty list.
TrajectorySummary analyzeTrajectory(const QList<FlightRecorderSample> &samples);

} // namespace kestrevan
