#pragma once

#include <QFuture>

#include <chrono>
#include <functional>

namespace kestrevan::test {

class ManualClock;

// Runs the event loop until `done` holds or `limit` (real time) passes; returns `done()`.
// The limit only keeps a broken test from hanging: rules with time in them run on ManualClock.
bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds{10});

// Waits for `future` on the event loop, as waitUntil does; true when it finished without an error.
bool settles(QFuture<void> future);

// Runs the events that are already queued (and those they post), without waiting for more.
void drainEvents();

// Runs what is queued, then moves `clock` on by `d` one due timer at a time, running the events
// each firing posts before the next one is due.
void advanceSettling(ManualClock &clock, std::chrono::milliseconds d);

} // namespace kestrevan::test
