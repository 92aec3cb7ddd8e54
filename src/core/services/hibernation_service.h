#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrevan {

namespace platform {
class WindowManager;
}

class AppLifecycle;
class Clock;
class PerfRecorder;
class Stopwatch;
class WindowForegroundChannel;

enum class HibernationState {
    Awake,
    Hibernating, // the window is minimised for a match
};

// "awake" or "hibernating".
QString hibernationStateName(HibernationState state);

// How the renderer took a request for its GPU resource cache size.
enum class RendererCacheAnswer { Applied, NotSupported, Failed };

// What hibernation needs of the UI toolkit over the main window. The shell implements it; the
// service itself has no widgets.
class HibernationToolkit {
public:
    virtual ~HibernationToolkit() = default;

    // Whether the window produces frames now (shown and exposed).
    virtual bool framesEnabled() const = 0;
    // Schedules one frame and calls `done` on the UI loop once it has ended. May throw.
    virtual void pumpFrame(std::function<void()> done) = 0;
    // The physical pixel size of the window's first view; none without one.
    virtual std::optional<QSizeF> firstViewPhysicalSize() const = 0;
    // Asks the renderer to keep at most `bytes` of GPU resources; `done` gets the answer once.
    virtual void setRendererCacheBytes(qint64 bytes, std::function<void(RendererCacheAnswer, QString detail)> done) = 0;
};

// The process-wide hibernation service. While the user plays a match it minimises the window,
// empties the image caches, shrinks the renderer cache and makes the whole application see itself
// as hidden, so that animations and foreground-gated timers stop; at the match end it undoes all
// of it. Anyone may read the state at any moment; reading never fails and never waits.
//
// One sequence (hibernate or wake) runs at a time. Requests that arrive meanwhile are coalesced
// into one pending request (the last wins), served when the sequence ends. No failure reaches a
// caller: window-manager failures end a sequence and are recorded as a failed "hibernate" or
// "wake" operation in the performance monitor.
class HibernationService final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kHibernatingRendererCacheBytes = 8'388'608;   // 8 MiB
    static constexpr qint64 kFallbackRendererCacheBytes = 100'663'296;    // 96 MiB
    static constexpr int kRendererCacheBytesPerPhysicalPixel = 48;         // 4 bytes × 12
    static constexpr std::chrono::milliseconds kRendererCacheRequestTimeout{2000};
    static constexpr std::chrono::milliseconds kForcedHiddenCheckDelay{500};
    static constexpr std::chrono::milliseconds kFocusCheckDelay{400};
    static constexpr std::chrono::milliseconds kAlwaysOnTopPulse{120};

    struct Dependencies {
        AppLifecycle &lifecycle;                       // what a minimised window forces hidden
        std::function<bool()> autoHideDuringMatches{}; // the user's setting; empty: on, its default
        PerfRecorder *perf = nullptr;                  // where sequences are timed; null: nowhere
        Clock *clock = nullptr;                        // null: the process clock
        WindowForegroundChannel *foreground = nullptr; // native foreground requests; null: none
    };

    // The window the sequences drive. The shell attaches it once the window exists; until then
    // (and after the shell detaches) a sequence fails at its first window step.
    struct Shell {
        platform::WindowManager *window = nullptr;
        HibernationToolkit *toolkit = nullptr;
    };

    // The game-process monitor's change stream, as `start` subscribes to it.
    struct GameFeed {
        // Calls `onChange` on `context` whenever the game starts (true) or stops (false) running.
        std::function<void(QObject *context, std::function<void(bool running)> onChange)> subscribe{};
        std::function<void()> startMonitor{};
    };

    // A clean-up step run on every hibernation; it completes when the returned operation does.
    using PurgeCallback = std::function<QFuture<void>()>;

    explicit HibernationService(Dependencies dependencies, QObject *parent = nullptr);
    ~HibernationService() override;

    // The one start-up created.
    static HibernationService &instance();

    void attachShell(Shell shell);
    // Detaches the shell, if `toolkit` is still the attached one.
    void detachShell(const HibernationToolkit *toolkit);
    // Appends a purge task; tasks run in registration order, a failing one is skipped.
    void registerPurgeTask(const QString &name, PurgeCallback callback);
    // Only the first call acts: subscribes to the game's changes (started: hibernate with "match
    // started"; stopped: wake with "match ended"), then starts the monitor.
    void start();
    void start(GameFeed feed);
    bool isStarted() const { return m_started; }

    // Minimises the window for a match, when the user's auto-hide setting allows it. The
    // operation completes when the sequence, and the pending request served after it, is done;
    // at once when the request was coalesced or had nothing to do. `reason` only labels the logs.
    QFuture<void> hibernate(const QString &reason);
    // Brings the window back. Never gated by the setting. `deferWhileOccluded` travels with a
    // coalesced wake; the sequence is the same with or without it here.
    QFuture<void> wake(const QString &reason, bool deferWhileOccluded = false);
    // The user restored the minimised window: while hibernating and not busy, count it as awake.
    QFuture<void> noteWindowRestoredExternally();

    HibernationState state() const noexcept { return m_state; }
    bool isHibernating() const noexcept { return m_state == HibernationState::Hibernating; }
    bool isBusy() const { return m_busy; }
    std::optional<HibernationState> pendingRequest() const { return m_pendingRequest; }
    bool pendingDefersWhileOccluded() const { return m_pendingDefersWhileOccluded; }
    // The service itself posted the lifecycle state hidden and undoes it on wake.
    bool isForcedHidden() const { return m_forcedHidden; }

    // The renderer cache outside hibernation: physical width × height × 48 bytes, rounded; the
    // fallback when there is no size or the product is not a positive integer.
    static qint64 defaultRendererCacheBytes(std::optional<QSizeF> physicalSize);

signals:
    // One emission per change, in order, on a later turn of the event loop.
    void stateChanged(kestrevan::HibernationState state);

private:
    using Done = std::function<void()>;
    using StopwatchPtr = std::shared_ptr<Stopwatch>;
    using PromisePtr = std::shared_ptr<QPromise<void>>;
    struct PurgeTask {
        QString name;
        PurgeCallback callback;
    };

    bool autoHideDuringMatches() const;
    platform::WindowManager &window() const;

    void runPurgeTasks(std::size_t index, Done done);
    void pumpFrame(std::function<void(const std::optional<QString> &error)> done);
    void afterMinimise(const StopwatchPtr &watch, const PromisePtr &promise);
    void forcedHiddenCheck(Done done);
    void failHibernate(const QString &error, const StopwatchPtr &watch, const PromisePtr &promise);

    void restoreWindow(const StopwatchPtr &watch, const PromisePtr &promise);
    void bringForward(Done done);
    void failWake(const QString &error, const StopwatchPtr &watch, const PromisePtr &promise);

    void settleForcedLifecycle(Done done);
    void userRestore(Done done);
    void endSequence(const PromisePtr &promise);
    void drainPendingRequest(Done done);

    void setRendererCache(qint64 bytes, Done done);
    qint64 defaultRendererCacheBytes() const;
    void queryFocus(std::function<void(std::optional<bool>)> done);
    void record(const QString &operation, const StopwatchPtr &watch, bool failed);
    void setState(HibernationState state);

    Dependencies m_deps;
    Clock *m_clock;
    QPointer<platform::WindowManager> m_window;
    HibernationToolkit *m_toolkit = nullptr;
    std::vector<PurgeTask> m_purgeTasks;
    HibernationState m_state = HibernationState::Awake;
    std::optional<HibernationState> m_pendingRequest;
    bool m_pendingDefersWhileOccluded = false;
    bool m_busy = false;
    bool m_forcedHidden = false;
    bool m_started = false;
};

} // namespace kestrevan
