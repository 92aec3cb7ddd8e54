#pragma once

#include "core/services/performance/perf_frame_source.h"

#include <QPointer>

#include <functional>

namespace kestrevan {

class FrameProbe;

// One frame probe, two listeners: the performance monitor attaches to this as its frame source,
// and every batch also goes to `extra` (analytics), whether the monitor listens or not.
class FrameTimingsFanOut final : public PerfFrameSource {
public:
    FrameTimingsFanOut(FrameProbe &probe, TimingsCallback extra);
    ~FrameTimingsFanOut() override;

    void setTimingsCallback(TimingsCallback callback) override { m_monitor = std::move(callback); }
    void setFrameDriverCallback(std::function<void()> callback) override;
    bool animationFrameScheduled() const override;
    std::optional<qint64> currentFrameStartUs() const override;

private:
    QPointer<FrameProbe> m_probe;
    TimingsCallback m_monitor;
    TimingsCallback m_extra;
};

} // namespace kestrevan
