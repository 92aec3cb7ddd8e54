#pragma once

#include <QList>
#include <QString>

#include <exception>
#include <functional>

namespace kestrevan {

class NetworkFailureReporter;
struct TransportError;

// How a caller words "no such player": the statuses that mean it and the message for each
// (empty: "Player profile not found").
struct PlayerNotFound {
    QList<int> statuses{404};
    std::function<QString(int status)> message;
};

// What a failed request about a player becomes, after it is reported for `feature` at
// `endpoint`: a time-out, no connection, a bad Steam id (400), an unknown player (`notFound`), a
// refused token (401), or a server error carrying the status and the transport's message (else
// `fallbackMessage`).
std::exception_ptr playerRequestException(NetworkFailureReporter &reporter, const TransportError &error,
                                          const QString &endpoint, const QString &feature,
                                          const QString &timeoutMessage, const QString &fallbackMessage,
                                          const PlayerNotFound &notFound = {});

} // namespace kestrevan
