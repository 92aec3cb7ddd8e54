/*
 * Lets tests wait by running the event loop instead of sleeping, sending deferred deletes by hand,
 * since processEvents() alone can leave deleteLater() objects alive.
 */
#include "wait.h"

#include "manual_clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

namespace kestrevan::test {

bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void drainEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void advanceSettling(ManualClock &clock, std::chrono::milliseconds d)
{
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            drainEvents();
    };
    const auto target = clock.now() + d;
    settle();
    while (auto due = clock.nextDue()) {
        if (*due > target)
            break;
        // Rounded up because a timer due in 2.4 ms needs a 3 ms step; 2 would stop short of it.
        // The target lies a whole number of milliseconds ahead, so the rounding cannot pass it.
        clock.advance(std::chrono::ceil<std::chrono::milliseconds>(std::max(*due - clock.now(), Clock::Duration{})));
        settle();
    }
    clock.advance(std::chrono::ceil<std::chrono::milliseconds>(target - clock.now()));
    settle();
}

bool settles(QFuture<void> future)
{
    if (!waitUntil([&] { return future.isFinished(); }))
        return false;
    try {
        // The future has finished, so this does not block; it rethrows the error the future holds,
        // if there is one.
        future.waitForFinished();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace kestrevan::test
