#pragma once

#include <chrono>
#include <functional>

namespace kestrevan::test {

// Runs the event loop until `done` holds or `limit` (real time) passes; returns `done()`.
// The limit only keeps a broken test from hanging: rules with time in them run on ManualClock.
bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds{10});

// Runs the events that are already queued (and those they post), without waiting for more.
void drainEvents();

} // namespace kestrevan::test
