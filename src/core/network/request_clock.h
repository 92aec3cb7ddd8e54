#pragma once

#include <QtGlobal>

namespace kestrevan {

// Microseconds on the project's monotonic clock, for the time stamps requests carry in their
// value map. Only differences between two readings mean anything.
qint64 requestClockMicros();

} // namespace kestrevan
