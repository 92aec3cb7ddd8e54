#pragma once

#include <QString>

namespace kestrevan {

// True when `host`, lower-cased, is "127.0.0.1", "localhost", "::1" or "[::1]". Never throws.
bool isLoopbackHost(const QString &host) noexcept;

} // namespace kestrevan
