#pragma once

#include <QString>

namespace kestrevan {

// True when `host`, lower-cased, is "127.0.0.1", "localhost", "::1" or "[::1]". Never throws.
bool isLoopbackHost(const QString &host) noexcept;

// Where a host leads, as far as its name tells without a lookup.
enum class HostScope {
    Public,   // anything else, names that only a lookup could place among them
    Loopback, // localhost and names under it, 127.0.0.0/8, ::1
    Private,  // this machine's other addresses and its networks: 0.0.0.0/8, ::, 10/8, 172.16/12,
              // 192.168/16, 169.254/16, fc00::/7, fe80::/10
};

// The scope of a host name or address literal (bracketed or not, IPv4 in any form a URL accepts,
// IPv4-mapped IPv6 as its IPv4 address).
HostScope hostScope(const QString &host);

} // namespace kestrevan
