/*
 * Runs an asynchronous step against a deadline and reports whichever end comes first. The step's
 * callback, the timer and a throw from the step all go through one settle closure, whose shared
 * state lets the first in and drops the rest. The closures own that state jointly, so a very late
 * answer still finds it valid. A step based on a future is adapted to the same callback form.
 */
#include "core/utils/bounded_step.h"

#include "core/utils/timer.h"

#include <QFutureWatcher>
#include <QPointer>

#include <memory>

namespace kestrevan {

void runBoundedStep(Clock &clock, std::chrono::milliseconds bound, QObject *context, const AsyncStep &step,
                    BoundedStepDone done)
{
    if (!step) {
        if (done)
            done(BoundedStepEnd::ok, nullptr);
        return;
    }
    struct Pending {
        bool settled = false;
        QPointer<Timer> deadline;
        BoundedStepDone done;
    };
    auto pending = std::make_shared<Pending>();
    pending->done = std::move(done);
    QPointer<QObject> alive(context);
    const auto settle = [pending, alive](BoundedStepEnd end, const std::exception_ptr &error) {
        if (pending->settled || !alive)
            return;
        pending->settled = true;
        if (pending->deadline) {
            pending->deadline->stop();
            pending->deadline->deleteLater();
        }
        // Emptied before the call, so what the callback captured is freed after it even if the
        // step keeps its own closure much longer.
        if (pending->done)
            std::exchange(pending->done, {})(end, error);
    };
    auto *deadline = new Timer(clock, context);
    deadline->setSingleShot(true);
    pending->deadline = deadline;
    QObject::connect(deadline, &Timer::timeout, context,
                     [settle] { settle(BoundedStepEnd::timedOut, nullptr); });
    // Armed before the step runs, so a step that answers at once finds a timer to stop.
    deadline->start(bound);
    try {
        step([settle](const std::exception_ptr &error) {
            settle(error ? BoundedStepEnd::failed : BoundedStepEnd::ok, error);
        });
    } catch (...) {
        // Has no effect if the step had already answered before it threw.
        settle(BoundedStepEnd::failed, std::current_exception());
    }
}

AsyncStep futureStep(std::function<QFuture<void>()> start)
{
    if (!start)
        return {};
    return [start = std::move(start)](StepDone done) {
        QFuture<void> operation = start();
        auto *watcher = new QFutureWatcher<void>();
        QObject::connect(watcher, &QFutureWatcher<void>::finished, watcher, [watcher, operation, done]() mutable {
            watcher->deleteLater();
            std::exception_ptr error;
            try {
                operation.waitForFinished(); // rethrows what the operation failed with
            } catch (...) {
                error = std::current_exception();
            }
            done(error);
        });
        // Set only after the connection is made, so the end of an already finished future is not
        // missed.
        watcher->setFuture(operation);
    };
}

} // namespace kestrevan
