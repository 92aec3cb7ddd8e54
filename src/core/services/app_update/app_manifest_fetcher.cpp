/*
 * Downloads a release manifest with a single GET and turns whatever happens into one
 * AppManifestFetchResult. fetch() races the request against a timer, and both report to one shared
 * closure that lets only the first outcome through to the caller. An answer that arrives goes to
 * judge(), which stops at the first failing step, so the body is not parsed until the signature
 * verdict has let it through.
 */
#include "core/services/app_update/app_manifest_fetcher.h"

#include "core/config/app_config.h"
#include "core/services/coach_install/coach_manifest_fetch.h"
#include "core/utils/timer.h"

#include <memory>

namespace kestrevan {

QString appManifestFetchErrorName(AppManifestFetchError error)
{
    switch (error) {
    case AppManifestFetchError::network:
        return QStringLiteral("network");
    case AppManifestFetchError::http:
        return QStringLiteral("http");
    case AppManifestFetchError::signature:
        return QStringLiteral("signature");
    case AppManifestFetchError::parse:
        return QStringLiteral("parse");
    }
    // Reached only by a value outside the enumeration; with no default label the compiler can warn
    // when a new enumerator is not handled.
    return QString();
}

AppManifestFetchResult AppManifestFetchResult::success(AppReleaseManifest manifest,
                                                       ManifestSignatureVerdict verdict)
{
    AppManifestFetchResult result;
    result.manifest = std::move(manifest);
    result.verdict = verdict;
    return result;
}

AppManifestFetchResult AppManifestFetchResult::failure(AppManifestFetchError error, QString detail,
                                                       std::optional<ManifestSignatureVerdict> verdict)
{
    AppManifestFetchResult result;
    result.error = error;
    result.detail = std::move(detail);
    result.verdict = verdict;
    return result;
}

QUrl appManifestUrlForTrack(const QString &track, const QString &baseUrl)
{
    const bool staging = track.trimmed().compare(QLatin1String("staging"), Qt::CaseInsensitive) == 0;
    return staticContentUrl(baseUrl, staging ? QStringLiteral("/app/staging/manifest.json")
                                             : QStringLiteral("/app/manifest.json"));
}

QUrl appManifestUrlForTrack(const QString &track)
{
    return appManifestUrlForTrack(track, AppConfig::staticContentBaseUrl());
}

AppManifestFetcher::AppManifestFetcher(Get get, QObject *parent) : QObject(parent), m_get(std::move(get))
{
    // The lambda holds the client by shared pointer, so the client lives as long as m_get or a
    // copy of it.
    if (!m_get) {
        auto client = std::make_shared<HttpClient>(plainManifestClient());
        m_get = [client](const QUrl &uri, QObject *context, HttpClient::ResultCallback done) {
            // The fetch's own timer bounds the wait and cancels the call.
            return getManifestBytes(*client, uri, {}, std::chrono::milliseconds{0}, context, std::move(done));
        };
    }
}

void AppManifestFetcher::fetch(const QUrl &uri, QObject *context, Done done)
{
    // State shared by the timer and the answer, which both run after fetch() has returned. The
    // call is a QPointer, so a call object deleted in the meantime reads as null.
    struct Attempt {
        QPointer<HttpCall> call;
        Timer *timer = nullptr;
        bool ended = false;
    };
    auto attempt = std::make_shared<Attempt>();
    attempt->timer = new Timer(this);
    attempt->timer->setSingleShot(true);
    // Whichever comes first, the answer or the time-out, ends the attempt; the other is dropped.
    auto end = [attempt, receiver = QPointer<QObject>(context),
                done = std::move(done)](const AppManifestFetchResult &result) {
        if (attempt->ended)
            return;
        // Set before cancel(), so that if cancelling reports back through the result callback,
        // that second run returns at the check above.
        attempt->ended = true;
        attempt->timer->stop();
        // end() may be running inside this timer's own timeout signal, so the timer must not be
        // deleted on the spot.
        attempt->timer->deleteLater();
        // Still null when the answer came before m_get returned, or when m_get threw.
        if (attempt->call)
            attempt->call->cancel();
        // A context destroyed in the meantime, or null from the start, means the result is dropped
        // without a word.
        if (receiver)
            done(result);
    };
    connect(attempt->timer, &Timer::timeout, attempt->timer, [end] {
        end(AppManifestFetchResult::failure(AppManifestFetchError::network, QStringLiteral("timeout")));
    });
    // Started before the request, so that end() can stop it even if the answer arrives inside
    // m_get.
    attempt->timer->start(kTimeout);
    try {
        // The fetcher, not the caller's context, is the receiver here: the attempt is then still
        // ended and its timer removed when the caller has gone.
        attempt->call = m_get(uri, this, [end](const HttpResult &result) {
            if (!result.isOk()) {
                const TransportError &error = result.error();
                end(AppManifestFetchResult::failure(AppManifestFetchError::network,
                                                    error.isTimeout() ? QStringLiteral("timeout")
                                                                      : error.toString()));
                return;
            }
            end(judge(result.response()));
        });
    } catch (const std::exception &error) {
        // Copied out because the exception no longer exists when the queued call runs. Queuing
        // keeps the promise that `done` runs on a later turn of the event loop.
        const QString text = QString::fromUtf8(error.what());
        QMetaObject::invokeMethod(
            this, [end, text] { end(AppManifestFetchResult::failure(AppManifestFetchError::network, text)); },
            Qt::QueuedConnection);
    }
}

AppManifestFetchResult AppManifestFetcher::judge(const ApiResponse &response)
{
    // Other 2xx answers fail too, so 206 gives "HTTP 206". No verdict is attached, since the
    // signature was not looked at.
    if (response.status() != 200)
        return AppManifestFetchResult::failure(AppManifestFetchError::http,
                                               QStringLiteral("HTTP %1").arg(response.status()));
    const auto headerValue = response.headers.value(kSignatureHeader);
    // A missing header stays distinct from an empty one.
    const std::optional<QString> header =
        headerValue ? std::optional<QString>(QString::fromLatin1(*headerValue)) : std::nullopt;
    // Over the bytes as they came, before anything reads them.
    const ManifestSignatureVerdict verdict = evaluateManifestSignature(response.rawBody, header);
    // Two verdicts go on to parsing, and the result carries the verdict so that the caller can
    // tell them apart.
    if (verdict != ManifestSignatureVerdict::verified && verdict != ManifestSignatureVerdict::unsignedAllowed)
        return AppManifestFetchResult::failure(AppManifestFetchError::signature,
                                               manifestSignatureVerdictName(verdict), verdict);
    try {
        return AppManifestFetchResult::success(AppReleaseManifest::parse(response.rawBody), verdict);
    } catch (const AppManifestFormatException &error) {
        return AppManifestFetchResult::failure(AppManifestFetchError::parse, error.message(), verdict);
    } catch (const std::exception &error) {
        // Anything else unexpected is a parse failure too: a check must never be left hanging.
        return AppManifestFetchResult::failure(AppManifestFetchError::parse, QString::fromUtf8(error.what()),
                                               verdict);
    }
}

} // namespace kestrevan
