#include "core/network/request_clock.h"

#include "core/utils/clock.h"

#include <chrono>

namespace kestrevan {

qint64 requestClockMicros()
{
    // Read from the current clock each time (not a stopwatch bound to one), so a test's manual
    // clock and the system clock are never mixed within one reading pair.
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::instance().now().time_since_epoch())
        .count();
}

} // namespace kestrevan
