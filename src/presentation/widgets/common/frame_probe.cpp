/*
 * Times a window's frames by delivering its update and expose events itself and reading the clock
 * before and after. The filter on the window and its native handle leads into runFrame, while an
 * application-wide filter stamps the first paint that begins during that delivery. frameDone then
 * queues the timing and calls the frame driver, and deliver hands the queue over when it is full
 * or when the batch timer runs out. The depth counter and the first-paint stamp are what the two
 * filters share.
 */
#include "presentation/widgets/common/frame_probe.h"

#include "core/services/performance/perf_monitor.h"
#include "core/utils/timer.h"
#include "presentation/widgets/motion/animation_ticker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace kestrevan {

// Application-wide, because the first widget to paint in a frame may be any child of the window.
// It only looks while a frame is under way and never consumes an event.
class FrameProbe::PaintWatcher final : public QObject {
public:
    explicit PaintWatcher(FrameProbe *probe) : m_probe(probe) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Later paints find the stamp already set, and paints at depth zero fall outside a
        // measured delivery.
        if (m_probe->m_depth > 0 && !m_probe->m_firstPaintUs && event->type() == QEvent::Paint)
            m_probe->m_firstPaintUs = m_probe->nowUs();
        return false;
    }

private:
    FrameProbe *m_probe;
};

FrameProbe::FrameProbe(QWidget *window, PerfMonitor &monitor, QObject *parent)
    : QObject(parent), m_window(window), m_monitor(&monitor),
      m_paintWatcher(std::make_unique<PaintWatcher>(this)),
      m_batchTimer(std::make_unique<Timer>(Clock::instance(), nullptr)),
      m_runningAnimations([] { return AnimationTicker::runningCount(); })
{
    m_batchTimer->setSingleShot(true);
    connect(m_batchTimer.get(), &Timer::timeout, this, &FrameProbe::deliver);
    if (m_window)
        m_window->installEventFilter(this);
    watchWindowHandle();
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(m_paintWatcher.get());
    monitor.attachFrameSource(this);
}

FrameProbe::~FrameProbe()
{
    if (m_monitor)
        m_monitor->detachFrameSource(this);
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(m_paintWatcher.get());
    if (m_window)
        m_window->removeEventFilter(this);
    if (m_windowHandle)
        m_windowHandle->removeEventFilter(this);
}

qint64 FrameProbe::nowUs() const
{
    if (m_monitor)
        return m_monitor->clockUs();
    return std::chrono::duration_cast<std::chrono::microseconds>(m_fallbackClock.elapsed()).count();
}

void FrameProbe::setTimingsCallback(TimingsCallback callback)
{
    m_timings = std::move(callback);
    // Clearing the callback also drops the queue, so timings gathered before it never reach a
    // receiver set later.
    if (!m_timings) {
        m_pending.clear();
        m_batchTimer->stop();
    }
}

bool FrameProbe::animationFrameScheduled() const
{
    return m_runningAnimations && m_runningAnimations() > 0;
}

void FrameProbe::watchWindowHandle()
{
    QWindow *handle = m_window ? m_window->windowHandle() : nullptr;
    if (handle == m_windowHandle)
        return;
    if (m_windowHandle)
        m_windowHandle->removeEventFilter(this);
    m_windowHandle = handle;
    if (handle)
        handle->installEventFilter(this);
}

bool FrameProbe::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_window) {
        if (type == QEvent::UpdateRequest)
            return runFrame(watched, event);
        // The native window may not exist yet when the probe is made and can be replaced later, so
        // the handle is looked up again here.
        if (type == QEvent::Show || type == QEvent::WinIdChange)
            watchWindowHandle();
        return false;
    }
    if (watched == m_windowHandle && (type == QEvent::Expose || type == QEvent::UpdateRequest))
        return runFrame(watched, event);
    return false;
}

// Delivers the event to its receiver here, so that the end of its handling is seen too, and
// reports it as handled. Only the filters installed on the receiver before this probe do not see
// these events.
bool FrameProbe::runFrame(QObject *watched, QEvent *event)
{
    // Deliveries can nest, so only the outermost one resets the stamps and reports; an update
    // handled inside an expose adds no second frame.
    const bool outermost = m_depth == 0;
    qint64 startUs = 0;
    if (outermost) {
        startUs = nowUs();
        m_firstPaintUs.reset();
        m_lastFrameStartUs = startUs;
    }
    ++m_depth;
    // Calling event() directly skips the event filters, so this probe is not entered again for the
    // same event.
    watched->event(event);
    --m_depth;
    if (outermost && m_firstPaintUs)
        frameDone(startUs, *m_firstPaintUs, nowUs());
    return true;
}

void FrameProbe::frameDone(qint64 startUs, qint64 firstPaintUs, qint64 endUs)
{
    ++m_frames;
    if (m_timings) {
        // With a start at 1000, a first paint at 1400 and an end at 5000, the build takes 400 and
        // the raster 3600.
        m_pending.append(FrameTiming{startUs, startUs, firstPaintUs, firstPaintUs, endUs});
        // The timer is not restarted by later frames, so a batch leaves about 100 ms after its
        // first frame, or at 120 frames if that comes sooner.
        if (m_pending.size() >= kMaxBatch)
            deliver();
        else if (!m_batchTimer->isActive())
            m_batchTimer->start(kBatchDelay);
    }
    if (m_driver)
        m_driver();
}

void FrameProbe::deliver()
{
    m_batchTimer->stop();
    if (m_pending.isEmpty() || !m_timings)
        return;
    // The queue is emptied before the callback runs, so a frame finished during the call goes into
    // the next batch.
    const QList<FrameTiming> batch = std::exchange(m_pending, {});
    m_timings(batch);
}

} // namespace kestrevan
