#include "core/network/network_failure_reporter.h"

#include "core/services/performance/normalize_route.h"
#include "core/utils/secret_redactor.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace kestrevan {

namespace {

QString textForm(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isDouble()) {
        const double d = value.toDouble();
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d);
    }
    return QStringLiteral("null");
}

} // namespace

QString networkFailureKindName(NetworkFailureKind kind)
{
    switch (kind) {
    case NetworkFailureKind::Timeout:
        return QStringLiteral("timeout");
    case NetworkFailureKind::Connection:
        return QStringLiteral("connection");
    case NetworkFailureKind::Server5xx:
        return QStringLiteral("server5xx");
    case NetworkFailureKind::AuthRejected:
        return QStringLiteral("authRejected");
    case NetworkFailureKind::ClientRejected:
        return QStringLiteral("clientRejected");
    case NetworkFailureKind::ContractError:
        return QStringLiteral("contractError");
    }
    return QStringLiteral("contractError");
}

NetworkFailureKind NetworkFailureReporter::classify(const TransportError &error)
{
    if (error.underlying.isFormatError())
        return NetworkFailureKind::ContractError;
    switch (error.kind) {
    case TransportErrorKind::ConnectionTimeout:
    case TransportErrorKind::SendTimeout:
    case TransportErrorKind::ReceiveTimeout:
        return NetworkFailureKind::Timeout;
    case TransportErrorKind::BadCertificate:
    case TransportErrorKind::Cancelled:
        return NetworkFailureKind::ContractError;
    case TransportErrorKind::BadResponse: {
        const int status = error.statusCode().value_or(0);
        if (status >= 500 && status <= 599)
            return NetworkFailureKind::Server5xx;
        if (status == 401 || status == 403)
            return NetworkFailureKind::AuthRejected;
        if (status == 404 || status == 410 || status == 429)
            return NetworkFailureKind::ClientRejected;
        return NetworkFailureKind::ContractError;
    }
    case TransportErrorKind::ConnectionError:
        return NetworkFailureKind::Connection;
    case TransportErrorKind::Unknown:
        return error.underlying.kind == UnderlyingErrorKind::Socket ||
                       error.underlying.kind == UnderlyingErrorKind::HttpProtocol
                   ? NetworkFailureKind::Connection
                   : NetworkFailureKind::ContractError;
    }
    return NetworkFailureKind::ContractError;
}

std::optional<QString> NetworkFailureReporter::category(NetworkFailureKind kind, std::optional<int> status)
{
    switch (kind) {
    case NetworkFailureKind::Timeout:
        return QStringLiteral("timeout");
    case NetworkFailureKind::Connection:
        return QStringLiteral("connection");
    case NetworkFailureKind::Server5xx:
        return QStringLiteral("server-error");
    case NetworkFailureKind::AuthRejected:
        return QStringLiteral("auth-rejected");
    case NetworkFailureKind::ClientRejected:
        return status == 429 ? QStringLiteral("rate-limited") : QStringLiteral("not-found");
    case NetworkFailureKind::ContractError:
        return std::nullopt;
    }
    return std::nullopt;
}

QString NetworkFailureReporter::scrub(const QString &text)
{
    static const QRegularExpression longHex(QStringLiteral(R"(\b[0-9a-fA-F-]{20,}\b)"));
    static const QRegularExpression digits(QStringLiteral(R"(\d{4,})"));
    QString out = text;
    out.replace(longHex, QStringLiteral("<id>"));
    out.replace(digits, QStringLiteral("<id>"));
    out = out.trimmed();
    if (out.size() > kMaxServerMessage)
        out = out.left(kMaxServerMessage) + QStringLiteral("...");
    return out;
}

std::optional<QString> NetworkFailureReporter::serverMessage(const ApiResponse &response)
{
    QJsonValue value;
    if (response.data.isObject()) {
        const QJsonObject body = response.data.toObject();
        for (const char *key : {"message", "error", "detail"}) {
            const QJsonValue candidate = body.value(QLatin1String(key));
            if (!candidate.isUndefined() && !candidate.isNull()) {
                value = candidate;
                break;
            }
        }
        if (value.isNull())
            return std::nullopt;
    } else if (response.data.isString()) {
        value = response.data;
    } else {
        return std::nullopt;
    }
    // Redacted before scrubbing and cutting, which would leave parts of a secret no longer matched.
    const QString scrubbed = scrub(SecretRedactor::redact(textForm(value)));
    return scrubbed.isEmpty() ? std::nullopt : std::optional<QString>(scrubbed);
}

NetworkFailureKind NetworkFailureReporter::reportNetworkFailure(const TransportError &error,
                                                                const QString &stackTrace,
                                                                const QString &endpoint, const QString &source)
{
    NetworkFailureKind kind = NetworkFailureKind::ContractError;
    try {
        kind = classify(error);
        const QString route = normalizeRoute(endpoint);
        const std::optional<int> status = error.statusCode();

        if (kind == NetworkFailureKind::ContractError) {
            // The text form cuts URLs short; a secret in one is replaced before that.
            TransportError redacted = error;
            redacted.message = SecretRedactor::redact(error.message);
            m_sink.error(redacted.toString(), stackTrace,
                         QStringLiteral("API Error - ") + source + QStringLiteral(": ") + route);
            return kind;
        }

        const QString categoryName = category(kind, status).value_or(QString());
        QMap<QString, QString> data{{QStringLiteral("endpoint"), route},
                                    {QStringLiteral("category"), categoryName}};
        if (status)
            data.insert(QStringLiteral("status"), QString::number(*status));
        m_sink.breadcrumb(QStringLiteral("Network failure: ") + categoryName, data);

        if (kind == NetworkFailureKind::ClientRejected && status != 429)
            return kind;
        const QString key = route + QLatin1Char('|') + categoryName;
        if (m_warned.contains(key))
            return kind;
        m_warned.insert(key);

        QMap<QString, QString> tags{{QStringLiteral("network_endpoint"), route},
                                    {QStringLiteral("network_category"), categoryName},
                                    {QStringLiteral("network_source"), source}};
        if (kind == NetworkFailureKind::AuthRejected) {
            if (status)
                tags.insert(QStringLiteral("status"), QString::number(*status));
            if (error.response) {
                if (const auto message = serverMessage(*error.response))
                    tags.insert(QStringLiteral("server_message"), *message);
            }
        }

        QString message;
        switch (kind) {
        case NetworkFailureKind::Timeout:
            message = QStringLiteral("Network request timed out");
            break;
        case NetworkFailureKind::Connection:
            message = QStringLiteral("Network connection failed");
            break;
        case NetworkFailureKind::Server5xx:
            message = QStringLiteral("Server returned an error");
            break;
        case NetworkFailureKind::AuthRejected:
            message = QStringLiteral("Request rejected by the server");
            break;
        default:
            message = QStringLiteral("Request rate limited");
            break;
        }
        m_sink.warning(message, {QStringLiteral("network"), route, categoryName}, tags);
    } catch (...) {
    }
    return kind;
}

void NetworkFailureReporter::reportBackendAnalysisFailure(const QJsonValue &error)
{
    try {
        const QString text = error.isUndefined() || error.isNull() ? QStringLiteral("-") : textForm(error);
        m_sink.warning(
            QStringLiteral("Backend analysis task failed"),
            {QStringLiteral("backend"), QStringLiteral("analytics-task"), QStringLiteral("analysis-failed")},
            {}, {{QStringLiteral("backend_error"), scrub(SecretRedactor::redact(text))}});
    } catch (...) {
    }
}

} // namespace kestrevan
