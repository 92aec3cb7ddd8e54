#pragma once

#include <QFuture>
#include <QObject>

#include <chrono>
#include <exception>
#include <functional>

namespace kestrevan {

class Clock;

// How a bounded step ended.
enum class BoundedStepEnd { ok, timedOut, failed };

// A step that reports its end through the callback, with the error it failed with (or none).
using StepDone = std::function<void(const std::exception_ptr &error)>;
using AsyncStep = std::function<void(StepDone done)>;
// Told once how the step ended; `error` is set only for failed.
using BoundedStepDone = std::function<void(BoundedStepEnd end, const std::exception_ptr &error)>;

// Runs `step` and waits at most `bound` on `clock`. `done` runs exactly once, on the first of the
// step's end, its time-out or a throw from the step; a step's later answer is dropped. An empty
// step ends ok at once. Nothing is called once `context` is gone.
void runBoundedStep(Clock &clock, std::chrono::milliseconds bound, QObject *context, const AsyncStep &step,
                    BoundedStepDone done);

// A step that answers with a future: it ends when the future finishes, failed when the future
// holds an exception. Empty `start`: an empty step.
AsyncStep futureStep(std::function<QFuture<void>()> start);

} // namespace kestrevan
