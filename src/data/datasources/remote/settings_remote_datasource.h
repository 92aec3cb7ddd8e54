#pragma once

#include "data/models/diagnostics_upload_response.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace kestrevan {

// The settings screen's backend calls.
class SettingsRemoteDatasource {
public:
    // Exactly one of response and error; `error` holds a data-layer exception.
    using UploadDone = std::function<void(const std::optional<DiagnosticsUploadResponse> &response,
                                          const std::exception_ptr &error)>;

    virtual ~SettingsRemoteDatasource() = default;

    // Sends the recent logs to the diagnostics endpoint with "X-API-Key" = `sessionToken`. The
    // answer comes through `context` on a later turn of its event loop, never once it is gone.
    virtual void uploadDiagnostics(const QString &sessionToken, QObject *context, UploadDone done) = 0;
};

// One multipart POST to "/diagnostics/upload" on the backend API host with a "metadata" field and
// up to three gzipped logs, each cut to its last 5 MiB and redacted on a worker. Its own plain
// client: the identity headers and the key, no retries but one for a 503 after 3 s, and 30 s to
// the answer on the project clock. Every failure is an UnauthorizedException or a
// ServerException with the text the user sees.
class SettingsRemoteDatasourceImpl final : public SettingsRemoteDatasource {
public:
    static constexpr qint64 kMaxLogBytes = 5 * 1024 * 1024;
    static constexpr std::chrono::seconds kSendLimit{30};
    static constexpr std::chrono::seconds kRetryDelay{3};
    static constexpr char kPath[] = "/diagnostics/upload";
    static constexpr char kGenericMessage[] =
        "Could not send the report. Please try again, or contact support if it keeps failing.";

    struct Dependencies {
        std::function<QString()> baseUrl;            // empty: the configured backend API host
        std::function<QString()> applicationSupport; // empty: the application-support directory
        std::function<QString()> appVersion;         // empty: the application's version, without build
        // Tokens registered with the redactor before each request is built: the coach's launch
        // tokens and the stored game-state token, which whoever builds the datasource reaches.
        std::function<QList<std::optional<QString>>()> coachSecrets;
    };

    // One file part as sent.
    struct FilePart {
        QString field;
        QString fileName;
        QByteArray bytes;
    };

    // The request before it is encoded.
    struct Request {
        QUrl url;
        QList<QPair<QString, QString>> headers; // in sending order
        QList<QPair<QString, QString>> fields;
        QList<FilePart> files;
    };

    explicit SettingsRemoteDatasourceImpl(Dependencies dependencies = {});

    void uploadDiagnostics(const QString &sessionToken, QObject *context, UploadDone done) override;

    // The log's bytes to send: whole up to kMaxLogBytes, else its tail from a ranged read with the
    // partial first line dropped. None when the file does not exist; throws when it cannot be read.
    static std::optional<QByteArray> readLogTail(const QString &path, const QString &field);
    // The first file under the coach folder of `applicationSupport` that `matches`: the live
    // bundle is searched first, then the rest of the folder without the swap's staging,
    // previous and failed bundles. None without the folder.
    static std::optional<QString> findInCoachFolder(const QString &applicationSupport,
                                                    const std::function<bool(const QString &path)> &matches);
    // "multipart/form-data; boundary=…" and the body.
    static QPair<QByteArray, QByteArray> encodeMultipart(const Request &request, const QByteArray &boundary);

private:
    void buildRequest(const QString &sessionToken, QObject *context, std::function<void(Request)> done) const;
    void send(const QString &sessionToken, bool retry, QObject *context, UploadDone done) const;

    QString baseUrl() const;
    QString applicationSupport() const;
    QString appVersion() const;
    void registerCoachSecrets() const;

    Dependencies m_deps;
};

} // namespace kestrevan
