#pragma once

#include "core/errors/failure.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrevan {

// The backend's receipt for an uploaded diagnostics report.
struct DiagnosticsUploadResponse {
    QString ticketId;
    QStringList filesReceived;

    // Strict: "ticket_id" and "received_at" must be texts (the time is read and dropped),
    // "files_received" a list of texts. Throws JsonTypeError otherwise.
    static DiagnosticsUploadResponse fromJson(const QJsonObject &json);
};

// An upload's outcome: exactly one of response and failure.
struct DiagnosticsUploadResult {
    std::optional<DiagnosticsUploadResponse> response;
    std::optional<Failure> failure;

    static DiagnosticsUploadResult success(DiagnosticsUploadResponse response)
    {
        return {std::move(response), std::nullopt};
    }
    static DiagnosticsUploadResult error(Failure failure) { return {std::nullopt, std::move(failure)}; }
};

} // namespace kestrevan
