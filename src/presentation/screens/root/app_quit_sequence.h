#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

namespace kestrevan {

class Clock;

// The quit steps whose services live elsewhere; the start-up code wires them. Each answers the
// operation it started; an empty one counts as done at once.
struct QuitSteps {
    std::function<QFuture<void>()> stopCoach{};
    std::function<QFuture<void>()> unregisterHotkeys{};
    // An exit on purpose is a clean start for the restart-loop guard, however soon it comes.
    std::function<void()> markBootStable{};
};

// What the root view does when the window closes or the application detaches. Every step is
// bounded on the project clock; a step that fails or runs out of time is logged and the sequence
// goes on. "app_quit" is logged once, whichever path comes first.
class AppQuitSequence final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kCoachStopBound{8000};
    static constexpr std::chrono::milliseconds kHotkeysBound{2000};
    static constexpr std::chrono::milliseconds kPerfStopBound{2000};
    // Runs alongside the hotkeys' step, so the sequence takes no longer than before.
    static constexpr std::chrono::milliseconds kStoreFlushBound{2000};
    static constexpr int kExitCode = 0;

    // Empty steps count as done at once.
    struct Hooks {
        QuitSteps steps{};
        std::function<QFuture<void>()> stopPerfMonitor{};
        std::function<void(const QString &event)> logEvent{};     // analytics
        std::function<void()> cleanCache{};                       // the store's quit clean-up
        std::function<QFuture<void>()> flushStore{};              // the store's pending writes
        std::function<void()> destroyWindow{};                    // ends the window
        std::function<void(int code)> exitApplication{};          // default: QCoreApplication::exit
        Clock *clock = nullptr;                                   // default: the process clock
    };

    explicit AppQuitSequence(Hooks hooks, QObject *parent = nullptr);

    // The user closed the window: log, stop the coach and clean the cache while the performance
    // monitor stops, unregister the hotkeys while the store writes what is pending, destroy the
    // window, exit 0. Runs once.
    void onWindowClose();
    // The application detaches: log, release the hotkeys, stop the coach and the monitor, write
    // the store's pending changes. The cache stays and the window is left alone.
    void onDetached();

    bool isClosing() const { return m_closing; }
    bool isQuitLogged() const { return m_quitLogged; }

signals:
    void finished();

private:
    void logAppQuitSafely();
    // Starts `stop`, then stops the monitor under its bound; `done` once both ended.
    void shutdownPerfThenBackend(std::function<void(std::function<void()>)> stop, std::function<void()> done);
    void stopBackendSafely(std::function<void()> done);
    // Waits for `operation` at most `bound`; then `next`, whatever happened.
    void awaitBounded(const std::function<QFuture<void>()> &start, std::chrono::milliseconds bound,
                      const QString &what, std::function<void()> next);
    void finish();

    Hooks m_hooks;
    Clock *m_clock;
    bool m_closing = false;
    bool m_detached = false;
    bool m_quitLogged = false;
};

} // namespace kestrevan
