#pragma once

#include "core/network/http_client.h"
#include "data/models/coach_manifest.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace kestrevan {

class CoachManifestReports;

// The update track: the stored text, or "production" when absent, empty or not a text.
QString resolveTrack(const std::optional<QJsonValue> &stored);
// "staging" in any capitals reads "/coach/staging/manifest.json", every other track
// "/coach/manifest.json", on the static content host.
QUrl manifestUrlForTrack(const QString &track, const QString &baseUrl);
QUrl productionManifestUrl(const QString &baseUrl);
// `path` on the static content host at `baseUrl` (a trailing "/" of the base is dropped).
QUrl staticContentUrl(const QString &baseUrl, const QString &path);

// The client of a plain manifest GET: every status is an answer for the caller to read, with no
// backend identity headers and no retries of the HTTP layer.
HttpClient plainManifestClient();
// A plain GET of `location` with `headers`, its body kept as the bytes received; a `deadline` of
// zero sets none. `done` runs as HttpClient::get runs it.
QPointer<HttpCall> getManifestBytes(const HttpClient &client, const QUrl &location, const HttpHeaders &headers,
                                    std::chrono::milliseconds deadline, QObject *context,
                                    HttpClient::ResultCallback done);

// A manifest that verified: its body text (UTF-8), the model and the signature as sent (trimmed,
// lower-cased).
struct FetchedManifest {
    QString body;
    CoachManifest manifest;
    QString signature;
};

// One fetch attempt: a manifest, or a rejection with its tags (in report order), or neither.
struct ManifestFetchOutcome {
    std::optional<FetchedManifest> fetched;
    std::optional<CoachManifestRejection> rejection;
    QList<QPair<QString, QString>> tags;
};

// No header or a blank one: SignatureHeaderMissing; verified: none; otherwise SignatureMismatch.
std::optional<CoachManifestRejection> classifySignatureRejection(const std::optional<QString> &header, bool verified);

// Fetches signed coach manifests with a plain GET (no backend identity headers, no retries of the
// HTTP layer). The signature is checked over the raw body bytes before the body is read as UTF-8
// text, so any non-ASCII text verifies whatever charset the server names. A rejected manifest is
// fetched once more past any cache, and a rejection that remains is reported once. Never fails
// its caller: every failure ends as "no manifest" with a console line.
class CoachManifestFetcher : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kTimeout{15};
    static constexpr char kSignatureHeader[] = "x-coach-manifest-signature";

    using OutcomeCallback = std::function<void(const ManifestFetchOutcome &outcome)>;
    using ManifestCallback = std::function<void(const std::optional<FetchedManifest> &fetched)>;

    CoachManifestFetcher(CoachManifestReports &reports, QByteArray key, QObject *parent = nullptr);

    // One attempt with `extraHeaders`; `done` runs once, on a later turn of the event loop.
    void fetchManifestOnce(const QUrl &location, const HttpHeaders &extraHeaders, OutcomeCallback done);
    // An attempt, and when it was rejected one cache-busted retry ("cb" = now in ms, "Cache-Control:
    // no-cache"); a rejection that remains is reported once with "retried" = "true".
    void fetchVerifiedManifest(const QUrl &location, ManifestCallback done);

private:
    ManifestFetchOutcome readResponse(const QUrl &location, const ApiResponse &response) const;
    void reportRejection(const ManifestFetchOutcome &first, const ManifestFetchOutcome &second);

    CoachManifestReports &m_reports;
    QByteArray m_key;
    HttpClient m_client;
};

} // namespace kestrevan
