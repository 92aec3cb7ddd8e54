#pragma once

#include <functional>

namespace kestrevan {

class PerfRecorder;

// What the network layer reports to and asks, handed down by start-up (tests pass fakes): the
// layer never looks a service up itself.
struct NetworkSinks {
    // Every request attempt is timed here; null: nothing is timed.
    PerfRecorder *perf = nullptr;
    // Asked at the moment of each retry; empty: never hibernating.
    std::function<bool()> isHibernating;
};

} // namespace kestrevan
