#pragma once

#include <QByteArray>

#include <chrono>
#include <optional>

namespace kestrevan {

// How long a response may be used without revalidation, from its Cache-Control header:
// "no-store" or "no-cache" give zero, "immutable" gives 365 days, else the first "max-age=N"
// with N a whole number (directives that do not parse are skipped), else `fallback`. An absent
// or blank header gives `fallback`.
std::chrono::seconds cacheLifetime(const std::optional<QByteArray> &cacheControl,
                                   std::chrono::seconds fallback);

} // namespace kestrevan
