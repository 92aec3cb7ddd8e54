#pragma once

#include "core/network/client_identity.h"

#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace kestrevan {

// The lower-case hosts of the backend services that receive identity headers, computed once
// from the backend endpoints and the lessons base URL. Loopback hosts, hosts that do not parse
// and empty hosts are left out; the static content host, the public bucket and the
// error-report and analytics hosts are not backend hosts.
QSet<QString> kestrevanBackendHosts();

// True when `host`, lower-cased, is not empty, not a loopback host and a backend host.
bool isKestrevanBackendHost(const QString &host);

// The identity headers for `url` when its host is a backend host; otherwise, and on any error,
// none.
ClientIdentity::Headers clientIdentityHeadersFor(const QUrl &url);

// Test hook: `hosts` replaces the computed set (loopback still never qualifies); nullopt goes
// back to the computed one.
void setKestrevanBackendHostsForTesting(const std::optional<QSet<QString>> &hosts);

} // namespace kestrevan
