#pragma once

#include "core/services/performance/frame_timing.h"

#include <QList>

#include <functional>
#include <optional>

namespace kestrevan {

// What the performance monitor needs of the UI layer's frame pipeline. All times are µs of the
// pipeline's frame clock; all callbacks arrive on the UI thread.
class PerfFrameSource {
public:
    using TimingsCallback = std::function<void(const QList<FrameTiming> &)>;

    virtual ~PerfFrameSource() = default;

    // Reports finished frames in batches, after the fact. An empty callback stops the reports.
    virtual void setTimingsCallback(TimingsCallback callback) = 0;
    // Runs for every rendered frame; set once and kept for the life of the source.
    virtual void setFrameDriverCallback(std::function<void()> callback) = 0;
    // Whether an animation has asked for the next frame at this moment.
    virtual bool animationFrameScheduled() const = 0;
    // When the most recent frame began; nothing before the first frame.
    virtual std::optional<qint64> currentFrameStartUs() const = 0;
};

} // namespace kestrevan
