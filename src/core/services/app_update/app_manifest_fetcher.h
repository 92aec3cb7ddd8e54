#pragma once

#include "core/network/http_client.h"
#include "core/services/app_update/app_release_manifest.h"
#include "core/services/coach_install/manifest_signature.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace kestrevan {

// Why a manifest fetch gave no manifest, in this order.
enum class AppManifestFetchError { network, http, signature, parse };

// "network", "http", "signature", "parse".
QString appManifestFetchErrorName(AppManifestFetchError error);

// Exactly one of: a manifest with its signature verdict, or an error with a detail (and the
// verdict for signature and parse errors).
struct AppManifestFetchResult {
    std::optional<AppReleaseManifest> manifest;
    std::optional<AppManifestFetchError> error;
    QString detail;
    std::optional<ManifestSignatureVerdict> verdict;

    bool isOk() const { return manifest.has_value(); }

    static AppManifestFetchResult success(AppReleaseManifest manifest, ManifestSignatureVerdict verdict);
    static AppManifestFetchResult failure(AppManifestFetchError error, QString detail,
                                          std::optional<ManifestSignatureVerdict> verdict = std::nullopt);
};

// The release manifest of a track on the static content host: "staging" (trimmed, any capitals)
// reads "/app/staging/manifest.json", every other track "/app/manifest.json".
QUrl appManifestUrlForTrack(const QString &track, const QString &baseUrl);
QUrl appManifestUrlForTrack(const QString &track); // on AppConfig::staticContentBaseUrl

// Fetches the signed release manifest: one plain GET, no cache-busting and no retry (the next
// scheduled check is the retry), the whole answer within 15 s on the project clock. The body is
// parsed only once its signature over the exact bytes received verified.
class AppManifestFetcher : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kTimeout{15};
    static constexpr char kSignatureHeader[] = "x-app-manifest-signature";

    // One GET of `uri`: `done` gets the answer, whatever its status, or the transport failure.
    // The returned call is cancelled when the fetch times out.
    using Get =
        std::function<QPointer<HttpCall>(const QUrl &uri, QObject *context, HttpClient::ResultCallback done)>;
    using Done = std::function<void(const AppManifestFetchResult &result)>;

    // Without `get`, a plain GET of its own (no extra headers, no retries).
    explicit AppManifestFetcher(Get get = {}, QObject *parent = nullptr);

    // One attempt. `done` runs once, on a later turn of the event loop, unless `context` is gone
    // by then. Never throws: every failure is a result.
    void fetch(const QUrl &uri, QObject *context, Done done);

    // The verdict on one answer: status, then signature, then format.
    static AppManifestFetchResult judge(const ApiResponse &response);

private:
    Get m_get;
};

} // namespace kestrevan
