#pragma once

#include <optional>

namespace kestrevan {

// This process's resident set size in bytes, from /proc/self/statm; nothing when unreadable.
std::optional<double> ownResidentMemoryBytes();

// The number of online processors; 1 when the system does not say.
int processorCount();

} // namespace kestrevan
