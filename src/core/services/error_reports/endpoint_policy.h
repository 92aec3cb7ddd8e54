#pragma once

#include <QString>
#include <QUrl>

namespace kestrevan {

// "127.0.0.1", "localhost", "::1" or "[::1]", in any capitals.
bool isLoopbackEndpointHost(const QString &host);

// Diagnostics (error reports, analytics) go out over https only; plain http only to a loopback
// host, which tests use. False for anything else, including a URL without a host.
bool isAllowedDiagnosticEndpoint(const QUrl &url);

} // namespace kestrevan
