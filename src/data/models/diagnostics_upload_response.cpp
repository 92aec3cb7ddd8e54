/*
 * Turns the backend's upload receipt into a response, checking the JSON kind of each required
 * field before it is used. The first mismatch throws, so a caller gets a complete receipt or none.
 */
#include "data/models/diagnostics_upload_response.h"

#include "core/utils/json_errors.h"

#include <QJsonArray>

namespace kestrevan {

namespace {

// A missing key gives Undefined, which is not a string, so absent, null and numeric fields fail
// alike; an empty text passes.
QString requireText(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (!value.isString())
        throw JsonTypeError(
            QStringLiteral("DiagnosticsUploadResponse: \"%1\" must be a text").arg(QLatin1String(key)));
    return value.toString();
}

} // namespace

DiagnosticsUploadResponse DiagnosticsUploadResponse::fromJson(const QJsonObject &json)
{
    DiagnosticsUploadResponse response;
    response.ticketId = requireText(json, "ticket_id");
    // Called for its check alone.
    requireText(json, "received_at");
    const QJsonValue files = json.value(QLatin1String("files_received"));
    if (!files.isArray())
        throw JsonTypeError(QStringLiteral("DiagnosticsUploadResponse: \"files_received\" must be a list"));
    for (const QJsonValue &file : files.toArray()) {
        if (!file.isString())
            throw JsonTypeError(
                QStringLiteral("DiagnosticsUploadResponse: \"files_received\" must hold texts"));
        response.filesReceived.append(file.toString());
    }
    return response;
}

} // namespace kestrevan
