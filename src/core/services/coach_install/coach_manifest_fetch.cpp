/*
 * Fetches the coach manifest over HTTP and hands it on only when the signature header matches an
 * HMAC-SHA256 of the raw body. One fetch gives an outcome with a manifest, with a signature
 * rejection and its diagnostic tags, or with neither. Only a rejection leads to a second,
 * cache-busted fetch, and if that brings no manifest either, one report is sent. Network errors, a
 * status other than 200 and an empty body give neither, so on the first fetch they end the work
 * with none.
 */
#include "core/services/coach_install/coach_manifest_fetch.h"

#include "core/services/coach_install/coach_manifest_reports.h"
#include "core/services/coach_install/file_digest.h"
#include "core/services/coach_install/manifest_signature.h"
#include "core/utils/clock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUrlQuery>

namespace kestrevan {

namespace {

constexpr auto kManifestTag = "[CoachUpdater] ";
const QString kProductionPath = QStringLiteral("/coach/manifest.json");
const QString kStagingPath = QStringLiteral("/coach/staging/manifest.json");

QString headerOr(const ApiResponse &response, const QByteArray &name, const QString &fallback)
{
    const auto value = response.headers.value(name);
    return value ? QString::fromLatin1(*value) : fallback;
}

} // namespace

QString resolveTrack(const std::optional<QJsonValue> &stored)
{
    // A missing, non-string or empty setting means production. Other text is returned as stored,
    // and manifestUrlForTrack() decides where it leads.
    if (!stored || !stored->isString() || stored->toString().isEmpty())
        return QStringLiteral("production");
    return stored->toString();
}

QUrl manifestUrlForTrack(const QString &track, const QString &baseUrl)
{
    // Only the exact word in any letter case picks the staging path: "Staging" does, while "beta",
    // or "staging" with a space before it, leads to production.
    const bool staging = track.compare(QLatin1String("staging"), Qt::CaseInsensitive) == 0;
    return staticContentUrl(baseUrl, staging ? kStagingPath : kProductionPath);
}

QUrl productionManifestUrl(const QString &baseUrl)
{
    return staticContentUrl(baseUrl, kProductionPath);
}

QUrl staticContentUrl(const QString &baseUrl, const QString &path)
{
    QString base = baseUrl;
    // Every trailing slash goes, because the manifest paths start with their own: a base ending in
    // "//" still joins with a single slash.
    while (base.endsWith(u'/'))
        base.chop(1);
    return QUrl(base + path);
}

HttpClient plainManifestClient()
{
    HttpClient client;
    // Every status is an answer here: the caller reads it, not the HTTP layer.
    client.options().validateStatus = [](int) { return true; };
    return client;
}

QPointer<HttpCall> getManifestBytes(const HttpClient &client, const QUrl &location, const HttpHeaders &headers,
                                    std::chrono::milliseconds deadline, QObject *context,
                                    HttpClient::ResultCallback done)
{
    PerRequestOptions request;
    request.headers = headers;
    // The signature covers the bytes as they came.
    request.responseType = ResponseType::Bytes;
    // Zero or a negative value sets nothing, so the request keeps its default.
    if (deadline > std::chrono::milliseconds{0})
        request.deadline = deadline;
    return client.get(location.toString(), context, std::move(done), {}, request);
}

std::optional<CoachManifestRejection> classifySignatureRejection(const std::optional<QString> &header, bool verified)
{
    // Tested before verified, so that a blank header is classified as missing and not as a
    // mismatch.
    if (!header || header->trimmed().isEmpty())
        return CoachManifestRejection::SignatureHeaderMissing;
    if (verified)
        return std::nullopt;
    return CoachManifestRejection::SignatureMismatch;
}

CoachManifestFetcher::CoachManifestFetcher(CoachManifestReports &reports, QByteArray key, QObject *parent)
    : QObject(parent), m_reports(reports), m_key(std::move(key)), m_client(plainManifestClient())
{
}

void CoachManifestFetcher::fetchManifestOnce(const QUrl &location, const HttpHeaders &extraHeaders,
                                             OutcomeCallback done)
{
    getManifestBytes(
        m_client, location, extraHeaders, kTimeout, this,
        [this, location, done = std::move(done)](const HttpResult &result) {
            if (!result.isOk()) {
                const TransportError &error = result.error();
                if (error.isTimeout())
                    qWarning().noquote() << kManifestTag + QStringLiteral("manifest fetch timed out after %1s").arg(kTimeout.count());
                else
                    qWarning().noquote() << kManifestTag + QStringLiteral("manifest fetch error: ") + error.toString();
                // An empty outcome holds no rejection, so fetchVerifiedManifest() does not retry a
                // transport failure and passes on none.
                done({});
                return;
            }
            done(readResponse(location, result.response()));
        });
}

ManifestFetchOutcome CoachManifestFetcher::readResponse(const QUrl &location, const ApiResponse &response) const
{
    ManifestFetchOutcome outcome;
    try {
        if (response.status() != 200) {
            qWarning().noquote() << kManifestTag + QStringLiteral("manifest fetch returned HTTP %1 from ").arg(response.status()) +
                                        location.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
            return outcome;
        }
        const QByteArray &raw = response.rawBody;
        // An empty body leaves before the signature is looked at, so it is neither a rejection nor
        // a reason to retry.
        if (raw.isEmpty())
            return outcome;
        const auto headerValue = response.headers.value(kSignatureHeader);
        const std::optional<QString> header =
            headerValue ? std::optional<QString>(QString::fromLatin1(*headerValue)) : std::nullopt;
        // Over the bytes as they came: re-encoding decoded text would change any non-ASCII body.
        const bool verified = header && verifyHmacSha256Hex(m_key, raw, *header);
        outcome.rejection = classifySignatureRejection(header, verified);
        if (!outcome.rejection) {
            // Parsed only once the signature holds. A signed body that is not a JSON object leaves
            // the outcome with neither manifest nor rejection. The signature is kept trimmed and
            // in lowercase, so equal ones compare equal as text.
            const QJsonDocument document = QJsonDocument::fromJson(raw);
            if (document.isObject())
                outcome.fetched = FetchedManifest{QString::fromUtf8(raw), CoachManifest::fromJson(document.object()),
                                                  header->trimmed().toLower()};
            return outcome;
        }
        const QString reason = coachManifestRejectionReason(*outcome.rejection);
        // The tags help tell a stale cached copy from a wrong signature without sending the body:
        // only the first 12 hex digits of its SHA-256, 6 of 32 bytes, go along. Without a
        // content-length header the received size stands in.
        outcome.tags = {
            {QStringLiteral("http_status"), QString::number(response.status())},
            {QStringLiteral("etag"), headerOr(response, "etag", QStringLiteral("none"))},
            {QStringLiteral("age"), headerOr(response, "age", QStringLiteral("none"))},
            {QStringLiteral("content_length"), headerOr(response, "content-length", QString::number(raw.size()))},
            {QStringLiteral("body_sha256_prefix"), QString::fromLatin1(Sha256::hex(raw).left(12))},
            {QStringLiteral("header_present"),
             header && !header->trimmed().isEmpty() ? QStringLiteral("true") : QStringLiteral("false")},
        };
        qWarning().noquote() << kManifestTag + QStringLiteral("manifest HMAC verification FAILED (") + reason +
                                    QStringLiteral(", key=configured) — rejecting fetch");
    } catch (const std::exception &e) {
        qWarning().noquote() << kManifestTag + QStringLiteral("manifest fetch error: ") + QString::fromUtf8(e.what());
        // Also drops a rejection found before the throw, so an exception is handled like a network
        // error.
        return {};
    }
    return outcome;
}

void CoachManifestFetcher::fetchVerifiedManifest(const QUrl &location, ManifestCallback done)
{
    fetchManifestOnce(location, {}, [this, location, done = std::move(done)](const ManifestFetchOutcome &first) {
        // Without a rejection there is either a manifest or a plain failure, and both are final.
        // The retry is kept for a body and signature that do not match, which a cache can cause by
        // serving an old copy.
        if (!first.rejection) {
            done(first.fetched);
            return;
        }
        QList<QPair<QString, QString>> data{{QStringLiteral("reason"), coachManifestRejectionReason(*first.rejection)}};
        data += first.tags;
        m_reports.breadcrumb(QStringLiteral("manifest signature rejected; retrying cache-busted"),
                             QStringLiteral("coach_updater"), data);

        QUrl busted = location;
        QUrlQuery query(busted);
        // The wall clock in milliseconds makes the address new to a cache that goes by URL, and
        // query items already there stay. The signature covers the body alone, so the extra item
        // does not disturb it.
        query.addQueryItem(QStringLiteral("cb"), QString::number(Clock::instance().wallNow().toMSecsSinceEpoch()));
        busted.setQuery(query);
        // The lambda copies first, since the reference ends with the outer callback while its
        // rejection is still needed when the second answer arrives.
        fetchManifestOnce(busted, {{"Cache-Control", "no-cache"}},
                          [this, first, done](const ManifestFetchOutcome &second) {
                              if (second.fetched) {
                                  done(second.fetched);
                                  return;
                              }
                              reportRejection(first, second);
                              done(std::nullopt);
                          });
    });
}

void CoachManifestFetcher::reportRejection(const ManifestFetchOutcome &first, const ManifestFetchOutcome &second)
{
    // A retry that failed only by time-out, status or network reports the first rejection.
    const ManifestFetchOutcome &reported = second.rejection ? second : first;
    // Never empty here: the only caller retries just when first holds a rejection, and second is
    // chosen only when it has one. An empty body or a signed non-object on the retry also falls
    // back to first.
    const CoachManifestRejection rejection = *reported.rejection;
    const QString reason = coachManifestRejectionReason(rejection);
    const QString message = coachManifestRejectionMessage(rejection);
    qWarning().noquote() << kManifestTag + message + QStringLiteral(" after a cache-busted retry — rejecting fetch");
    QMap<QString, QString> tags{{QStringLiteral("coach_updater"), reason}};
    for (const auto &[key, value] : reported.tags)
        tags.insert(key, value);
    tags.insert(QStringLiteral("retried"), QStringLiteral("true"));
    m_reports.report(message, coachManifestRejectionLevel(rejection), coachManifestRejectionFingerprint(rejection),
                     tags);
}

} // namespace kestrevan
