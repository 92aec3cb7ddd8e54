#pragma once

#include "core/services/performance/perf_frame_source.h"
#include "core/utils/clock.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWidget;
class QWindow;

namespace kestrevan {

class PerfMonitor;
class Timer;

// Measures every frame of one top-level window and reports it to the performance monitor.
//
// A widget frame is the repaint manager's sync of the window: it runs inside the top-level
// widget's handling of its update request (posted by update(), sent by repaint()) or inside the
// native window's handling of an expose event, and within that call it paints every dirty widget
// into the backing store and flushes the store to the window. The probe wraps those calls, so the
// whole frame lies between their start and their end, and notes when the first paint event begins:
//   vsync start = build start = the sync began;
//   build finish = raster start = the first widget began to paint (before it: dirty regions,
//     backing-store size, what the toolkit prepares before drawing);
//   raster finish = painting and the flush to the window are done.
// A sync that painted nothing is not a frame. Frames are reported in batches, like a toolkit that
// reports timings after the fact.
class FrameProbe final : public QObject, public PerfFrameSource {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kBatchDelay{100};
    static constexpr int kMaxBatch = 120;

    FrameProbe(QWidget *window, PerfMonitor &monitor, QObject *parent = nullptr);
    ~FrameProbe() override;

    // The number of animations running now; a frame rendered while one runs is ticker-driven.
    // By default the motion kit's running animations.
    void setRunningAnimationsHook(std::function<int()> hook) { m_runningAnimations = std::move(hook); }

    // Frames measured since the probe was made.
    qint64 framesMeasured() const { return m_frames; }

    // PerfFrameSource
    void setTimingsCallback(TimingsCallback callback) override;
    void setFrameDriverCallback(std::function<void()> callback) override { m_driver = std::move(callback); }
    bool animationFrameScheduled() const override;
    std::optional<qint64> currentFrameStartUs() const override { return m_lastFrameStartUs; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class PaintWatcher;

    bool runFrame(QObject *watched, QEvent *event);
    void frameDone(qint64 startUs, qint64 firstPaintUs, qint64 endUs);
    void watchWindowHandle();
    void deliver();
    qint64 nowUs() const;

    QPointer<QWidget> m_window;
    QPointer<QWindow> m_windowHandle;
    QPointer<PerfMonitor> m_monitor;
    Stopwatch m_fallbackClock;
    std::unique_ptr<PaintWatcher> m_paintWatcher;
    std::unique_ptr<Timer> m_batchTimer;

    TimingsCallback m_timings;
    std::function<void()> m_driver;
    std::function<int()> m_runningAnimations;

    QList<FrameTiming> m_pending;
    int m_depth = 0;
    std::optional<qint64> m_firstPaintUs;
    std::optional<qint64> m_lastFrameStartUs;
    qint64 m_frames = 0;
};

} // namespace kestrevan
