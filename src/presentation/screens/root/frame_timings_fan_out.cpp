/*
 * Hands each batch of frame timings from one probe to the monitor's callback and then to the extra
 * one, and forwards the other frame calls while the probe lives.
 */
#include "presentation/screens/root/frame_timings_fan_out.h"

#include "presentation/widgets/common/frame_probe.h"

namespace kestrevan {

FrameTimingsFanOut::FrameTimingsFanOut(FrameProbe &probe, TimingsCallback extra)
    : m_probe(&probe), m_extra(std::move(extra))
{
    probe.setTimingsCallback([this](const QList<FrameTiming> &frames) {
        // Read at each batch, so a callback set later takes effect without touching the probe.
        if (m_monitor)
            m_monitor(frames);
        if (m_extra)
            m_extra(frames);
    });
}

FrameTimingsFanOut::~FrameTimingsFanOut()
{
    // The probe's callback captures this object and must not outlive it.
    if (m_probe)
        m_probe->setTimingsCallback({});
}

void FrameTimingsFanOut::setFrameDriverCallback(std::function<void()> callback)
{
    if (m_probe)
        m_probe->setFrameDriverCallback(std::move(callback));
}

bool FrameTimingsFanOut::animationFrameScheduled() const
{
    return m_probe && m_probe->animationFrameScheduled();
}

std::optional<qint64> FrameTimingsFanOut::currentFrameStartUs() const
{
    return m_probe ? m_probe->currentFrameStartUs() : std::nullopt;
}

} // namespace kestrevan
