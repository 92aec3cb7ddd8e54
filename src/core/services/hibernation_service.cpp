#include "core/services/hibernation_service.h"

#include "core/di/process_instance.h"
#include "core/errors/error_text.h"
#include "core/services/performance/perf_recorder.h"
#include "core/utils/app_lifecycle.h"
#include "core/utils/clock.h"
#include "core/utils/secret_redactor.h"
#include "core/utils/timer.h"
#include "core/utils/window_focus_notifier.h"
#include "core/utils/window_foreground_channel.h"
#include "platform/window_manager.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QPromise>

#include <cmath>
#include <limits>

namespace kestrevan {

namespace {

const QString kCoalescedReason = QStringLiteral("coalesced request");

QString currentErrorText()
{
    return SecretRedactor::redact(errorText(std::current_exception()));
}

std::shared_ptr<QPromise<void>> startedPromise()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    return promise;
}

// Calls `done(ok)` once `future` has finished, on `context`, and never if `context` went first.
void whenFinished(QFuture<void> future, QObject *context, std::function<void(bool ok, QString error)> done)
{
    auto *watcher = new QFutureWatcher<void>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        try {
            watcher->future().waitForFinished(); // rethrows the operation's error
            done(true, {});
        } catch (...) {
            done(false, currentErrorText());
        }
    });
    watcher->setFuture(std::move(future));
}

} // namespace

QString hibernationStateName(HibernationState state)
{
    switch (state) {
    case HibernationState::Awake:
        return QStringLiteral("awake");
    case HibernationState::Hibernating:
        return QStringLiteral("hibernating");
    }
    return QStringLiteral("awake");
}

HibernationService::HibernationService(Dependencies dependencies, QObject *parent)
    : QObject(parent),
      m_deps(std::move(dependencies)),
      m_clock(m_deps.clock ? m_deps.clock : &Clock::instance())
{
}

HibernationService::~HibernationService() = default;

HibernationService &HibernationService::instance()
{
    return ProcessInstance<HibernationService>::get();
}

void HibernationService::attachShell(Shell shell)
{
    m_window = shell.window;
    m_toolkit = shell.toolkit;
}

void HibernationService::detachShell(const HibernationToolkit *toolkit)
{
    if (toolkit && toolkit == m_toolkit)
        attachShell({});
}

void HibernationService::registerPurgeTask(const QString &name, PurgeCallback callback)
{
    m_purgeTasks.push_back({name, std::move(callback)});
}

void HibernationService::start()
{
    start(GameFeed{});
}

void HibernationService::start(GameFeed feed)
{
    if (m_started)
        return;
    m_started = true;
    if (feed.subscribe) {
        feed.subscribe(this, [this](bool running) {
            if (running)
                hibernate(QStringLiteral("match started"));
            else
                wake(QStringLiteral("match ended"));
        });
    }
    if (feed.startMonitor)
        feed.startMonitor();
}

// --- collaborators ------------------------------------------------------------------------------

bool HibernationService::autoHideDuringMatches() const
{
    return m_deps.autoHideDuringMatches ? m_deps.autoHideDuringMatches() : true;
}

platform::WindowManager &HibernationService::window() const
{
    if (!m_window)
        throw platform::WindowManagerError("no window is attached");
    return *m_window;
}

// --- hibernate ----------------------------------------------------------------------------------

QFuture<void> HibernationService::hibernate(const QString &reason)
{
    if (!autoHideDuringMatches())
        return QtFuture::makeReadyFuture();
    if (m_busy) {
        m_pendingRequest = HibernationState::Hibernating;
        return QtFuture::makeReadyFuture();
    }
    if (m_state == HibernationState::Hibernating)
        return QtFuture::makeReadyFuture();

    if (m_deps.foreground)
        m_deps.foreground->requestStopFlashing();
    m_busy = true;
    auto watch = std::make_shared<Stopwatch>(*m_clock);
    auto promise = startedPromise();
    qInfo().noquote() << "[Hibernation] hibernating:" << reason;

    runPurgeTasks(0, [this, watch, promise] {
        pumpFrame([this, watch, promise](const std::optional<QString> &error) {
            if (error) {
                failHibernate(QStringLiteral("frame pump: ") + *error, watch, promise);
                return;
            }
            try {
                window().minimize();
            } catch (...) {
                failHibernate(QStringLiteral("minimise: ") + currentErrorText(), watch, promise);
                return;
            }
            afterMinimise(watch, promise);
        });
    });
    return promise->future();
}

void HibernationService::runPurgeTasks(std::size_t index, Done done)
{
    if (index >= m_purgeTasks.size()) {
        done();
        return;
    }
    const PurgeTask &task = m_purgeTasks[index];
    auto next = [this, index, done, name = task.name](bool ok, const QString &error) {
        if (!ok)
            qWarning().noquote() << "[Hibernation] purge task" << name << "failed:" << error;
        runPurgeTasks(index + 1, done);
    };
    QFuture<void> operation;
    try {
        operation = task.callback ? task.callback() : QtFuture::makeReadyFuture();
    } catch (...) {
        next(false, currentErrorText());
        return;
    }
    whenFinished(std::move(operation), this, std::move(next));
}

void HibernationService::pumpFrame(std::function<void(const std::optional<QString> &error)> done)
{
    bool enabled = false;
    try {
        enabled = m_toolkit && m_toolkit->framesEnabled();
        if (enabled) {
            QPointer<HibernationService> self(this);
            m_toolkit->pumpFrame([self, done] {
                if (self)
                    done(std::nullopt);
            });
        }
    } catch (...) {
        done(currentErrorText());
        return;
    }
    // Without frames there is nothing to pump.
    if (!enabled)
        done(std::nullopt);
}

void HibernationService::afterMinimise(const StopwatchPtr &watch, const PromisePtr &promise)
{
    setState(HibernationState::Hibernating);
    setRendererCache(kHibernatingRendererCacheBytes, [this, watch, promise] {
        record(QStringLiteral("hibernate"), watch, false);
        // Stays busy through the check: a request meanwhile waits for it.
        forcedHiddenCheck([this, promise] { endSequence(promise); });
    });
}

void HibernationService::forcedHiddenCheck(Done done)
{
    // A minimise does not always move the lifecycle to hidden; then the service does it itself.
    Timer::singleShot(*m_clock, kForcedHiddenCheckDelay, this, [this, done] {
        enum class Next { Stop, UserRestore, PostHidden } next = Next::Stop;
        try {
            if (m_state == HibernationState::Hibernating && m_pendingRequest != HibernationState::Awake &&
                m_toolkit && m_toolkit->framesEnabled()) {
                // Frames still run: the window may have been brought back meanwhile.
                next = window().isMinimized() ? Next::PostHidden : Next::UserRestore;
            }
        } catch (...) {
            next = Next::Stop;
        }
        switch (next) {
        case Next::Stop:
            done();
            return;
        case Next::UserRestore:
            qInfo().noquote() << "[Hibernation] the window was restored during the minimise";
            userRestore(done);
            return;
        case Next::PostHidden:
            if (postLifecycleIfChanged(m_deps.lifecycle, LifecycleState::Hidden))
                m_forcedHidden = true;
            done();
            return;
        }
    });
}

void HibernationService::failHibernate(const QString &error, const StopwatchPtr &watch, const PromisePtr &promise)
{
    qWarning().noquote() << "[Hibernation] hibernate failed:" << error;
    record(QStringLiteral("hibernate"), watch, true);
    endSequence(promise);
}

// --- wake ---------------------------------------------------------------------------------------

QFuture<void> HibernationService::wake(const QString &reason, bool deferWhileOccluded)
{
    if (m_busy) {
        // A pending wake that need not wait keeps that; anything else takes the new flag.
        const bool plainWakePending =
            m_pendingRequest == HibernationState::Awake && !m_pendingDefersWhileOccluded;
        if (!plainWakePending)
            m_pendingDefersWhileOccluded = deferWhileOccluded;
        m_pendingRequest = HibernationState::Awake;
        return QtFuture::makeReadyFuture();
    }
    if (m_state == HibernationState::Awake)
        return QtFuture::makeReadyFuture();

    m_busy = true;
    auto watch = std::make_shared<Stopwatch>(*m_clock);
    auto promise = startedPromise();
    qInfo().noquote() << "[Hibernation] waking:" << reason;
    setRendererCache(defaultRendererCacheBytes(), [this, watch, promise] { restoreWindow(watch, promise); });
    return promise->future();
}

void HibernationService::restoreWindow(const StopwatchPtr &watch, const PromisePtr &promise)
{
    try {
        platform::WindowManager &wm = window();
        if (wm.isMinimized())
            wm.restore();
        wm.show();
    } catch (...) {
        failWake(currentErrorText(), watch, promise);
        return;
    }
    bringForward([this, watch, promise] {
        settleForcedLifecycle([this, watch, promise] {
            setState(HibernationState::Awake);
            record(QStringLiteral("wake"), watch, false);
            endSequence(promise);
        });
    });
}

void HibernationService::bringForward(Done done)
{
    if (m_deps.foreground)
        m_deps.foreground->requestBringToFront();
    Timer::singleShot(*m_clock, kFocusCheckDelay, this, [this, done] {
        queryFocus([this, done](std::optional<bool> focused) {
            // Only a window that says it is not focused gets the pulse; "unknown" does not.
            if (focused != false) {
                done();
                return;
            }
            try {
                window().setAlwaysOnTop(true);
            } catch (...) {
                done();
                return;
            }
            Timer::singleShot(*m_clock, kAlwaysOnTopPulse, this, [this, done] {
                try {
                    window().setAlwaysOnTop(false);
                } catch (...) {
                }
                done();
            });
        });
    });
}

void HibernationService::failWake(const QString &error, const StopwatchPtr &watch, const PromisePtr &promise)
{
    qWarning().noquote() << "[Hibernation] wake failed:" << error;
    bool minimized = false;
    try {
        minimized = window().isMinimized();
    } catch (...) {
        minimized = false; // a failing query counts as not minimised
    }
    if (minimized) {
        // Still out of sight: stay hibernating, so a later wake tries again.
        setRendererCache(kHibernatingRendererCacheBytes, [this, watch, promise] {
            record(QStringLiteral("wake"), watch, true);
            endSequence(promise);
        });
        return;
    }
    settleForcedLifecycle([this, watch, promise] {
        setState(HibernationState::Awake);
        record(QStringLiteral("wake"), watch, true);
        endSequence(promise);
    });
}

// --- shared steps -------------------------------------------------------------------------------

QFuture<void> HibernationService::noteWindowRestoredExternally()
{
    if (m_state != HibernationState::Hibernating || m_busy)
        return QtFuture::makeReadyFuture();
    qInfo().noquote() << "[Hibernation] the user restored the window";
    auto promise = startedPromise();
    userRestore([promise] { promise->finish(); });
    return promise->future();
}

void HibernationService::userRestore(Done done)
{
    if (m_pendingRequest == HibernationState::Hibernating)
        m_pendingRequest.reset();
    setState(HibernationState::Awake);
    setRendererCache(defaultRendererCacheBytes(), [] {}); // not waited for
    settleForcedLifecycle(std::move(done));
}

void HibernationService::settleForcedLifecycle(Done done)
{
    if (!m_forcedHidden) {
        done();
        return;
    }
    m_forcedHidden = false;
    queryFocus([this, done](std::optional<bool> focused) {
        AppLifecycle &lifecycle = m_deps.lifecycle;
        if (lifecycle.state() == LifecycleState::Hidden)
            postLifecycleIfChanged(lifecycle,
                                   focused == true ? LifecycleState::Resumed : LifecycleState::Inactive);
        done();
    });
}

void HibernationService::endSequence(const PromisePtr &promise)
{
    m_busy = false;
    drainPendingRequest([promise] { promise->finish(); });
}

void HibernationService::drainPendingRequest(Done done)
{
    const std::optional<HibernationState> pending = m_pendingRequest;
    const bool defer = m_pendingDefersWhileOccluded;
    m_pendingRequest.reset();
    m_pendingDefersWhileOccluded = false;
    if (!pending || *pending == m_state) {
        done();
        return;
    }
    QFuture<void> next = *pending == HibernationState::Awake ? wake(kCoalescedReason, defer)
                                                             : hibernate(kCoalescedReason);
    if (next.isFinished()) {
        done();
        return;
    }
    whenFinished(std::move(next), this, [done](bool, const QString &) { done(); });
}

void HibernationService::setRendererCache(qint64 bytes, Done done)
{
    if (!m_toolkit) {
        done();
        return;
    }
    // The answer or the time-out, whichever comes first; a late answer is dropped.
    struct Pending {
        Done done;
        QPointer<Timer> timeout;
        void settle()
        {
            if (!done)
                return;
            Done next = std::move(done);
            done = nullptr;
            if (timeout)
                timeout->deleteLater();
            next();
        }
    };
    auto pending = std::make_shared<Pending>();
    pending->done = std::move(done);
    auto *timeout = new Timer(*m_clock, this);
    timeout->setSingleShot(true);
    connect(timeout, &Timer::timeout, this, [pending, bytes] {
        qWarning().noquote() << "[Hibernation] renderer cache request for" << bytes << "bytes timed out";
        pending->settle();
    });
    pending->timeout = timeout;
    timeout->start(kRendererCacheRequestTimeout);

    QPointer<HibernationService> self(this);
    try {
        m_toolkit->setRendererCacheBytes(bytes, [self, pending, bytes](RendererCacheAnswer answer, QString detail) {
            if (!self || !pending->done)
                return;
            // "Not supported" is how a renderer without such a cache answers: nothing to say.
            if (answer == RendererCacheAnswer::Failed)
                qWarning().noquote() << "[Hibernation] renderer cache request for" << bytes
                                     << "bytes failed:" << SecretRedactor::redact(detail);
            pending->settle();
        });
    } catch (...) {
        qWarning().noquote() << "[Hibernation] renderer cache request for" << bytes
                             << "bytes failed:" << currentErrorText();
        pending->settle();
    }
}

qint64 HibernationService::defaultRendererCacheBytes(std::optional<QSizeF> physicalSize)
{
    if (!physicalSize)
        return kFallbackRendererCacheBytes;
    const double bytes = physicalSize->width() * physicalSize->height() * kRendererCacheBytesPerPhysicalPixel;
    if (!std::isfinite(bytes) || bytes >= double(std::numeric_limits<qint64>::max()))
        return kFallbackRendererCacheBytes;
    const qint64 rounded = std::llround(bytes);
    return rounded > 0 ? rounded : kFallbackRendererCacheBytes;
}

qint64 HibernationService::defaultRendererCacheBytes() const
{
    try {
        return defaultRendererCacheBytes(m_toolkit ? m_toolkit->firstViewPhysicalSize() : std::nullopt);
    } catch (...) {
        return kFallbackRendererCacheBytes;
    }
}

void HibernationService::queryFocus(std::function<void(std::optional<bool>)> done)
{
    WindowFocusNotifier(m_window, m_clock).queryFocusedFresh(this, std::move(done));
}

void HibernationService::record(const QString &operation, const StopwatchPtr &watch, bool failed)
{
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(watch->elapsed()).count();
    if (PerfRecorder *recorder = m_deps.perf)
        recorder->recordOperation(operation, double(us) / 1000.0, failed);
}

void HibernationService::setState(HibernationState state)
{
    if (state == m_state)
        return;
    m_state = state;
    // Listeners hear of it on a later turn, in order.
    QMetaObject::invokeMethod(this, [this, state] { emit stateChanged(state); }, Qt::QueuedConnection);
}

} // namespace kestrevan
