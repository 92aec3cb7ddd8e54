#pragma once

#include "core/network/http_headers.h"
#include "core/network/request_options.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <variant>

namespace kestrevan {

// One HTTP response as the chain sees it.
struct ApiResponse {
    std::optional<int> statusCode; // absent when the transport had none
    QString statusMessage;
    HttpHeaders headers;
    QByteArray rawBody;
    // The decoded body: JSON values for a JSON body, the text of any other body, null when the
    // body is empty, undefined for ResponseType::Bytes.
    QJsonValue data;
    RequestOptions requestOptions; // the options of the attempt that got this response

    int status() const { return statusCode.value_or(0); }
};

// What went wrong on the way, in the order datasources test for them.
enum class TransportErrorKind {
    ConnectionTimeout,
    SendTimeout,
    ReceiveTimeout,
    BadCertificate,
    BadResponse, // a status the request does not accept; the response is attached
    Cancelled,
    ConnectionError,
    Unknown,
};

// "connectionTimeout", "sendTimeout", "receiveTimeout", "badCertificate", "badResponse",
// "cancel", "connectionError", "unknown".
QString transportErrorKindName(TransportErrorKind kind);

// The lower-level error behind a transport error.
enum class UnderlyingErrorKind {
    None,
    Socket,       // the operating system's socket layer
    HttpProtocol, // the HTTP exchange broke (connection closed mid-way, malformed answer)
    Format,       // malformed text: a JSON body that does not parse
    HeaderFormat, // malformed text: response headers that are not UTF-8
    ResponseTooLarge, // the body went past the request's size cap
    Other,
};

struct UnderlyingError {
    UnderlyingErrorKind kind = UnderlyingErrorKind::None;
    QString message;

    // Malformed text of any kind.
    bool isFormatError() const
    {
        return kind == UnderlyingErrorKind::Format || kind == UnderlyingErrorKind::HeaderFormat;
    }
};

// A failed request. Its message never holds a query string, and ids in URL paths appear as ":id".
struct TransportError {
    TransportErrorKind kind = TransportErrorKind::Unknown;
    RequestOptions requestOptions;
    std::optional<ApiResponse> response;
    UnderlyingError underlying;
    QString message;

    std::optional<int> statusCode() const { return response ? response->statusCode : std::nullopt; }
    bool isTimeout() const;
    // "TransportError [<kind>]: <message>", redacted.
    QString toString() const;
};

// The outcome of one request: a response or a transport error.
class HttpResult {
public:
    HttpResult(ApiResponse response) : m_value(std::move(response)) {}
    HttpResult(TransportError error) : m_value(std::move(error)) {}

    bool isOk() const { return std::holds_alternative<ApiResponse>(m_value); }
    const ApiResponse &response() const { return std::get<ApiResponse>(m_value); }
    const TransportError &error() const { return std::get<TransportError>(m_value); }
    ApiResponse &response() { return std::get<ApiResponse>(m_value); }
    TransportError &error() { return std::get<TransportError>(m_value); }

private:
    std::variant<ApiResponse, TransportError> m_value;
};

// Makes a transport text fit for logs and reports: every http(s) URL keeps scheme, host and port
// with its path as a stable key (ids become ":id") and loses query and fragment, then registered
// and secret-looking values are redacted.
QString redactTransportText(const QString &text);

} // namespace kestrevan
