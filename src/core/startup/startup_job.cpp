/*
 * Wraps callback-style start-up steps so that each gives at most one answer, with or without a
 * time limit. runJob() turns an exception thrown while starting into an error answer and drops
 * repeated ones. runWithBudget() sets a timer against runJob(), and whichever comes first settles
 * a shared state that makes the other a no-op. That state has no lock, so a job has to answer on
 * the thread the timer runs on.
 */
#include "core/startup/startup_job.h"

#include "core/errors/error_text.h"
#include "core/errors/stack_trace.h"
#include "core/utils/timer.h"

#include <QPointer>

#include <memory>

namespace kestrevan {

StartupError StartupError::fromException(const std::exception_ptr &error)
{
    return StartupError{errorText(error), currentStackTrace()};
}

QString budgetTimeoutText(std::chrono::milliseconds budget)
{
    // The cast cuts fractions off: 30000 ms gives "30s", 1500 ms gives "1s".
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(budget).count();
    return QStringLiteral("TimeoutException after %1s: Future not completed").arg(seconds);
}

void runJob(const AsyncJob &job, std::function<void(const std::optional<StartupError> &)> done)
{
    // A job may answer synchronously and then throw: only its first answer counts.
    auto answered = std::make_shared<bool>(false);
    auto once = [answered, done](const std::optional<StartupError> &error) {
        if (*answered)
            return;
        *answered = true;
        // The flag is already set here, so an exception out of done() that returns through job()
        // cannot cause a second call.
        done(error);
    };
    try {
        if (!job)
            throw std::runtime_error("start-up step not provided");
        job(once);
    } catch (...) {
        once(StartupError::fromException(std::current_exception()));
    }
}

void runWithBudget(Clock &clock, QObject *context, std::chrono::milliseconds budget, const AsyncJob &job,
                   std::function<void(const BudgetOutcome &)> done)
{
    struct State {
        bool finished = false;
        std::function<void(const BudgetOutcome &)> done;
        QPointer<Timer> timer;
    };
    auto state = std::make_shared<State>();
    state->done = std::move(done);
    QPointer<QObject> guard(context);

    auto *timer = new Timer(clock, context);
    timer->setSingleShot(true);
    state->timer = timer;
    QObject::connect(timer, &Timer::timeout, timer, [state, budget] {
        if (state->finished)
            return;
        state->finished = true;
        state->timer->deleteLater();
        state->done(BudgetOutcome{StartupError{budgetTimeoutText(budget), QString()}, true});
    });
    // Started before the job, so a job that answers at once finds a running timer to stop, and
    // slow starting counts against the budget.
    timer->start(budget);

    runJob(job, [state, guard](const std::optional<StartupError> &error) {
        if (state->finished || !guard)
            return;
        state->finished = true;
        if (state->timer) {
            state->timer->stop();
            state->timer->deleteLater();
        }
        state->done(BudgetOutcome{error, false});
    });
}

} // namespace kestrevan
