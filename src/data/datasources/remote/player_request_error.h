#pragma once

#include <QString>

#include <exception>

namespace kestrevan {

class NetworkFailureReporter;
struct TransportError;

// What a failed request about a player becomes, after it is reported for `feature` at
// `endpoint`: a time-out, no connection, a bad Steam id (400), an unknown player (404), a refused
// token (401), or a server error carrying the status and the transport's message (else
// `fallbackMessage`).
std::exception_ptr playerRequestException(NetworkFailureReporter &reporter, const TransportError &error,
                                          const QString &endpoint, const QString &feature,
                                          const QString &timeoutMessage, const QString &fallbackMessage);

} // namespace kestrevan
