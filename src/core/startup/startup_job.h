#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace kestrevan {

class Clock;

// What a failed start-up step hands back: its text and the stack it came from.
struct StartupError {
    QString text;
    QString stackTrace;

    static StartupError fromException(const std::exception_ptr &error);
};

// A start-up step that answers later: `done` gets nothing on success, else the error. A job may
// also throw while it starts; that counts as its error.
using JobDone = std::function<void(const std::optional<StartupError> &error)>;
using AsyncJob = std::function<void(JobDone done)>;

// How a budgeted wait ended.
struct BudgetOutcome {
    std::optional<StartupError> error; // set for a failure and for a timeout
    bool timedOut = false;

    bool ok() const { return !error; }
};

// Runs `job` and calls `done` exactly once: with the job's result, or with a timeout error when
// `budget` passes first on `clock`. A timed-out job is not cancelled; its late answer is dropped.
// Nothing is delivered once `context` is gone.
void runWithBudget(Clock &clock, QObject *context, std::chrono::milliseconds budget, const AsyncJob &job,
                   std::function<void(const BudgetOutcome &)> done);

// Runs `job` without a budget; a job that throws while starting fails at once.
void runJob(const AsyncJob &job, std::function<void(const std::optional<StartupError> &)> done);

// The text a budget that ran out reports, e.g. "TimeoutException after 30s: Future not completed".
QString budgetTimeoutText(std::chrono::milliseconds budget);

} // namespace kestrevan
