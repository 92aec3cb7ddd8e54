#pragma once

#include "core/network/transport_error.h"

#include <QJsonValue>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace kestrevan {

enum class NetworkFailureKind { Timeout, Connection, Server5xx, AuthRejected, ClientRejected, ContractError };

// "timeout", "connection", "server5xx", "authRejected", "clientRejected", "contractError".
QString networkFailureKindName(NetworkFailureKind kind);

// Where failure reports go: error reports, breadcrumbs and warnings.
class NetworkFailureSink {
public:
    virtual ~NetworkFailureSink() = default;
    virtual void error(const QString &error, const QString &stackTrace, const QString &reason) = 0;
    virtual void breadcrumb(const QString &message, const QMap<QString, QString> &data) = 0;
    virtual void warning(const QString &message, const QStringList &fingerprint,
                         const QMap<QString, QString> &tags = {}, const QVariantMap &extras = {}) = 0;
};

// Leaves a trail of network failures in the error reports without flooding them: contract errors
// become error reports; other failures a breadcrumb, plus one warning per endpoint and category
// for the life of the reporter (404 and 410 leave the breadcrumb only). Endpoints are reported as
// route keys; texts are redacted. Nothing here throws or waits for delivery. Start-up makes one
// for the process and hands it to the remote datasources.
class NetworkFailureReporter {
public:
    static constexpr qsizetype kMaxServerMessage = 150;

    // `sink` must outlive the reporter.
    explicit NetworkFailureReporter(NetworkFailureSink &sink) : m_sink(sink) {}

    static NetworkFailureKind classify(const TransportError &error);
    // "timeout", "connection", "server-error", "auth-rejected", "rate-limited" (429) or
    // "not-found"; nothing for a contract error.
    static std::optional<QString> category(NetworkFailureKind kind, std::optional<int> status);
    // The body's "message", "error" or "detail" (a text body itself), redacted, then scrubbed;
    // nothing if empty.
    static std::optional<QString> serverMessage(const ApiResponse &response);
    // Long hexadecimal ids and runs of 4 or more digits become "<id>"; trimmed; cut at 150
    // characters followed by "...".
    static QString scrub(const QString &text);

    // Reports a transport error a remote datasource caught, under the endpoint (the request path
    // as the datasource knows it) and the datasource's label ("Player Stats", "PGA Detail", ...).
    // Returns its kind; the datasource then maps the error to an exception itself.
    NetworkFailureKind reportNetworkFailure(const TransportError &error, const QString &stackTrace,
                                            const QString &endpoint, const QString &source);

    // Reports a session-analysis task that the backend says failed, with its error value (null or
    // undefined when absent).
    void reportBackendAnalysisFailure(const QJsonValue &error);

private:
    NetworkFailureSink &m_sink;
    QSet<QString> m_warned; // endpoint "|" category
};

} // namespace kestrevan
