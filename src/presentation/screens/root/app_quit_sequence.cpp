/*
 * Runs the shutdown steps in order without letting a stuck asynchronous one hold up the rest. Both
 * entry points stop the coach and the performance monitor side by side through
 * shutdownPerfThenBackend and flush the store afterwards; only the window-close path cleans the
 * cache, destroys the window and exits. awaitBounded wraps the asynchronous steps, so a failure or
 * a timeout still leads to the next one. Counters shared between callbacks tell when both halves
 * of a parallel pair have ended.
 */
#include "presentation/screens/root/app_quit_sequence.h"

#include "core/errors/error_text.h"
#include "core/utils/bounded_step.h"
#include "core/utils/clock.h"

#include <QCoreApplication>
#include <QDebug>

#include <exception>
#include <memory>

namespace kestrevan {

// m_clock is initialised from m_hooks, so m_hooks has to stay declared before it in the class.
AppQuitSequence::AppQuitSequence(Hooks hooks, QObject *parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_clock(m_hooks.clock ? m_hooks.clock : &Clock::instance())
{
    // finish calls this hook without testing it, so an empty one gets its default here.
    if (!m_hooks.exitApplication)
        m_hooks.exitApplication = [](int code) { QCoreApplication::exit(code); };
}

void AppQuitSequence::onWindowClose()
{
    if (m_closing)
        return;
    // Set before the first wait: a second close while this runs is ignored.
    m_closing = true;
    logAppQuitSafely();
    if (m_hooks.steps.markBootStable) {
        // A throw here must not keep the shutdown below from starting.
        try {
            m_hooks.steps.markBootStable();
        } catch (...) {
            qWarning().noquote() << "[App] boot-stable mark failed: " + errorText(std::current_exception());
        }
    }
    // The longest waits add up to about 10 s: 8000 ms for the coach, with the monitor's 2000
    // running alongside, then 2000 for the hotkeys and the store together. cleanCache runs in
    // between and has no bound.
    shutdownPerfThenBackend([this](std::function<void()> done) { stopBackendSafely(std::move(done)); },
                            [this] {
                                // After the cache clean-up, so that its changes are written too.
                                auto pending = std::make_shared<int>(2);
                                // The count stands at 2 before either step starts, so an empty
                                // hook, which counts as done at once, cannot finish the sequence
                                // alone.
                                auto oneDone = [this, pending] {
                                    if (--*pending == 0)
                                        finish();
                                };
                                awaitBounded(m_hooks.steps.unregisterHotkeys, kHotkeysBound,
                                             QStringLiteral("hotkey unregister"), oneDone);
                                awaitBounded(m_hooks.flushStore, kStoreFlushBound, QStringLiteral("store flush"),
                                             oneDone);
                            });
}

void AppQuitSequence::onDetached()
{
    logAppQuitSafely();
    // A close already under way stops everything itself.
    if (m_detached || m_closing)
        return;
    m_detached = true;
    // Nothing waits for the hotkeys here, and nothing follows the store flush at the end: this
    // path emits no finished signal and does not exit.
    awaitBounded(m_hooks.steps.unregisterHotkeys, kHotkeysBound, QStringLiteral("hotkey release"), [] {});
    shutdownPerfThenBackend(
        [this](std::function<void()> done) {
            awaitBounded(m_hooks.steps.stopCoach, kCoachStopBound, QStringLiteral("coach stop"), std::move(done));
        },
        [this] { awaitBounded(m_hooks.flushStore, kStoreFlushBound, QStringLiteral("store flush"), [] {}); });
}

void AppQuitSequence::logAppQuitSafely()
{
    if (m_quitLogged)
        return;
    // Set before the call, so a logger that throws is not tried again by the other path.
    m_quitLogged = true;
    try {
        if (m_hooks.logEvent)
            m_hooks.logEvent(QStringLiteral("app_quit"));
    } catch (...) {
        qWarning().noquote() << "[App] app_quit logging failed: " + errorText(std::current_exception());
    }
}

void AppQuitSequence::shutdownPerfThenBackend(std::function<void(std::function<void()>)> stop,
                                              std::function<void()> done)
{
    // The coach stop starts first and runs while the monitor flushes.
    auto pending = std::make_shared<int>(2);
    auto oneDone = [pending, done = std::move(done)] {
        if (--*pending == 0)
            done();
    };
    stop(oneDone);
    awaitBounded(m_hooks.stopPerfMonitor, kPerfStopBound, QStringLiteral("performance monitor stop"), oneDone);
}

void AppQuitSequence::stopBackendSafely(std::function<void()> done)
{
    // The cache is cleaned once the coach stop has ended, failed or timed out. done is called even
    // if the cleaning throws; otherwise the count in shutdownPerfThenBackend would never reach 0.
    awaitBounded(m_hooks.steps.stopCoach, kCoachStopBound, QStringLiteral("coach stop"),
                 [this, done = std::move(done)] {
                     try {
                         if (m_hooks.cleanCache)
                             m_hooks.cleanCache();
                     } catch (...) {
                         qWarning().noquote()
                             << "[App] stopBackend on close failed: " + errorText(std::current_exception());
                     }
                     done();
                 });
}

void AppQuitSequence::awaitBounded(const std::function<QFuture<void>()> &start, std::chrono::milliseconds bound,
                                   const QString &what, std::function<void()> next)
{
    // The label and next are captured by value, since the end of the step can come long after this
    // call has returned.
    runBoundedStep(*m_clock, bound, this, futureStep(start),
                   [what, bound, next = std::move(next)](BoundedStepEnd end, const std::exception_ptr &error) {
                       if (end == BoundedStepEnd::failed)
                           qWarning().noquote() << "[App] " + what + " failed: " + errorText(error);
                       else if (end == BoundedStepEnd::timedOut)
                           qWarning().noquote() << QStringLiteral("[App] %1 did not end within %2 ms; going on")
                                                       .arg(what)
                                                       .arg(qint64(bound.count()));
                       next();
                   });
}

void AppQuitSequence::finish()
{
    // The window may own this sequence: everything after the destroy runs on copies.
    const auto destroyWindow = m_hooks.destroyWindow;
    const auto exitApplication = m_hooks.exitApplication;
    // Emitted before the destroy, while the sequence still exists for its listeners.
    emit finished();
    if (destroyWindow)
        destroyWindow();
    exitApplication(kExitCode);
}

} // namespace kestrevan
