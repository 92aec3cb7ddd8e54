/*
 * Drives the manifest fetcher against a loopback HTTP server on a manual clock and checks what
 * reaches the callback: a verified, parsed manifest, or an error of kind signature, http, parse or
 * network. Helpers build a body, sign its exact bytes and wrap both in a canned answer. A test
 * registers that answer first and then calls fetch(), which blocks until the callback has filled
 * the fixture's result. The timeout tests start a request without that wait and move the clock by
 * hand. The result has to be empty before a new wait, or the wait would end on the previous
 * outcome.
 */
#include "core/services/app_update/app_manifest_fetcher.h"
#include "core/services/coach_install/manifest_signature.h"
#include "loopback_http_server.h"
#include "manual_clock.h"
#include "wait.h"

#include <QMessageAuthenticationCode>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

const QByteArray kReleaseSha(64, 'b');

// The arguments are spliced in unescaped between fixed text, so the exact bytes are known for
// signing. A non-empty extra has to be whole members with a trailing comma, such as
// "headline":"x", because "platforms" follows it directly.
QByteArray releaseBody(const QByteArray &version = "1.5.0", const QByteArray &extra = {})
{
    return R"({"version":")" + version + R"(",)" + extra +
           R"("platforms":{"linux":{"url":"https://cdn.example/k.zip","sha256":")" + kReleaseSha +
           R"(","size":7}}})";
}

// HMAC-SHA256 over the raw bytes, as 64 lower-case hex characters. Sign the very array that is
// sent: the same JSON with one more blank has another digest.
QByteArray releaseSignature(const QByteArray &body)
{
    return QMessageAuthenticationCode::hash(body, manifestKeyBytes(), QCryptographicHash::Sha256).toHex();
}

// No value leaves the header out altogether, while a blank value still sends one; the signature
// cases need both.
HttpResponse releaseAnswer(const QByteArray &body, const std::optional<QByteArray> &signature)
{
    HttpResponse response = HttpResponse::json(200, body);
    if (signature)
        response.header(AppManifestFetcher::kSignatureHeader, *signature);
    return response;
}

TEST(AppManifestUrl, StagingInAnyFormElseTheStableManifest)
{
    // The trailing slash must not double up: the expected URLs have a single slash before "app".
    // Among the tracks, "beta" is no alias for staging and ends at the stable manifest like the
    // empty text.
    const QString host = "https://static.example/";
    struct Case {
        QString track;
        QString url;
    } cases[] = {
        {"Staging ", "https://static.example/app/staging/manifest.json"},
        {"STAGING", "https://static.example/app/staging/manifest.json"},
        {"stable", "https://static.example/app/manifest.json"},
        {"", "https://static.example/app/manifest.json"},
        {"beta", "https://static.example/app/manifest.json"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(appManifestUrlForTrack(c.track, host).toString(), c.url) << c.track.toStdString();
    // Without a host argument the built-in one applies, so just the path is pinned here.
    EXPECT_EQ(appManifestUrlForTrack("stable").path(), "/app/manifest.json");
}

class AppManifestFetcherTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs against a
    // server that has no port.
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    QUrl manifestUrl() const { return appManifestUrlForTrack("stable", server.url("/").toString()); }

    // Returns the result as it stands right after the call and does not clear an older one. The
    // callback writes into the fixture, not into a local, so an outcome that comes late still
    // finds live memory.
    std::optional<AppManifestFetchResult> startFetch(QObject *context)
    {
        fetcher.fetch(manifestUrl(), context, [this](const AppManifestFetchResult &r) { result = r; });
        return result;
    }

    // The context stays on the stack until the wait is over, because delivery depends on it being
    // alive. If nothing arrives, the failure is recorded and a default result returned, so callers
    // never read an empty optional.
    AppManifestFetchResult fetch()
    {
        QObject context;
        result.reset();
        startFetch(&context);
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(AppManifestFetchResult{});
    }

    // The override and the server both take this clock, so it has to be declared before them and
    // is destroyed after them.
    ManualClock clock;
    ScopedClockOverride useClock{clock};
    LoopbackHttpServer server{QHostAddress::LocalHost, clock};
    AppManifestFetcher fetcher;
    std::optional<AppManifestFetchResult> result;
};

TEST_F(AppManifestFetcherTest, ASignedManifestIsFetchedOnceWithAPlainGet)
{
    const QByteArray body = releaseBody();
    // Upper-case hex and trailing blanks still have to verify: the header value is normalised
    // before it is compared.
    server.route("GET", "/app/manifest.json", releaseAnswer(body, releaseSignature(body).toUpper() + "  "));

    const AppManifestFetchResult fetched = fetch();
    ASSERT_TRUE(fetched.isOk()) << fetched.detail.toStdString();
    EXPECT_EQ(fetched.verdict, ManifestSignatureVerdict::verified);
    EXPECT_EQ(fetched.manifest->version, (AppVersion{1, 5, 0}));
    EXPECT_FALSE(fetched.error.has_value());
    ASSERT_EQ(server.requestCount(), 1);
    const HttpRequest request = server.requests().first();
    // The target is compared whole, so an added query string would fail here.
    EXPECT_EQ(request.target, "/app/manifest.json") << "no cache-busting";
    EXPECT_FALSE(request.hasHeader("X-API-Key"));
    EXPECT_FALSE(request.hasHeader("X-Kestrevan-Client"));
}

TEST_F(AppManifestFetcherTest, AnUnprovenBodyIsNeverParsed)
{
    // Not JSON at all: a parse would say so; the signature check must answer first.
    const QByteArray body = "{ not json";
    // Blanks alone count as a missing signature, not as a wrong one. The last case is a
    // well-formed digest made with the right key, so it can be refused only by computing the
    // digest of the body that actually arrived.
    struct Case {
        const char *name;
        std::optional<QByteArray> signature;
        ManifestSignatureVerdict verdict;
    } cases[] = {
        {"no header", std::nullopt, ManifestSignatureVerdict::signatureMissing},
        {"a blank header", QByteArray("   "), ManifestSignatureVerdict::signatureMissing},
        {"another length", releaseSignature(body).left(40), ManifestSignatureVerdict::signatureMismatch},
        {"the wrong digest", QByteArray(64, 'c'), ManifestSignatureVerdict::signatureMismatch},
        {"another body's digest", releaseSignature(releaseBody()),
         ManifestSignatureVerdict::signatureMismatch},
    };
    for (const auto &c : cases) {
        server.enqueue("GET", "/app/manifest.json", releaseAnswer(body, c.signature));
        const AppManifestFetchResult fetched = fetch();
        EXPECT_FALSE(fetched.isOk()) << c.name;
        EXPECT_EQ(fetched.error, AppManifestFetchError::signature) << c.name;
        EXPECT_EQ(fetched.detail, manifestSignatureVerdictName(c.verdict)) << c.name;
        EXPECT_EQ(fetched.verdict, c.verdict) << c.name;
    }
}

TEST_F(AppManifestFetcherTest, StatusesFormatFaultsAndTransportFailuresAreResults)
{
    // Correctly signed but with a two-part version, so it passes the signature check and fails in
    // the parser. That is why the error is parse while the verdict stays verified.
    const QByteArray broken = releaseBody("1.5");
    // Neither status answer carries a signature, yet both must report http: the status is judged
    // before the signature. A 304 is an error just like a 404. The queued answers are used up in
    // order, one per fetch.
    server.enqueue("GET", "/app/manifest.json", HttpResponse::text(304, ""));
    server.enqueue("GET", "/app/manifest.json", HttpResponse::text(404, "missing"));
    server.enqueue("GET", "/app/manifest.json", releaseAnswer(broken, releaseSignature(broken)));

    const AppManifestFetchResult notModified = fetch();
    EXPECT_EQ(notModified.error, AppManifestFetchError::http);
    EXPECT_EQ(notModified.detail, "HTTP 304");
    const AppManifestFetchResult missing = fetch();
    EXPECT_EQ(missing.error, AppManifestFetchError::http);
    EXPECT_EQ(missing.detail, "HTTP 404");
    const AppManifestFetchResult malformed = fetch();
    EXPECT_EQ(malformed.error, AppManifestFetchError::parse);
    EXPECT_EQ(malformed.detail, R"(version "1.5" is not a strict x.y.z version)");
    EXPECT_EQ(malformed.verdict, ManifestSignatureVerdict::verified);
    EXPECT_EQ(appManifestFetchErrorName(*malformed.error), "parse");

    // Nothing listens on the port of a closed server.
    QUrl closed;
    {
        // Listening first yields a real port number; leaving the block closes the server, so the
        // connection fails at once instead of running into the timeout.
        LoopbackHttpServer gone;
        ASSERT_TRUE(gone.listen());
        closed = gone.url("/app/manifest.json");
    }
    result.reset();
    QObject context;
    // The fixture's fetch() is tied to the live server's URL, so the call, the reset and the wait
    // are spelled out here.
    fetcher.fetch(closed, &context, [this](const AppManifestFetchResult &r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->error, AppManifestFetchError::network);
    EXPECT_FALSE(result->detail.isEmpty());
    EXPECT_NE(result->detail, "timeout");
}

TEST_F(AppManifestFetcherTest, ASilentServerTimesOutAtFifteenSeconds)
{
    server.route("GET", "/app/manifest.json", HttpResponse::stall());
    QObject context;
    startFetch(&context);
    // The request has to be under way before the clock moves, so that the advance covers its whole
    // waiting time.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    // The limit is probed from both sides: nothing at 14,999 ms, the timeout at 14,999 + 1 =
    // 15,000 ms.
    advanceSettling(clock, 14'999ms);
    EXPECT_FALSE(result.has_value());
    advanceSettling(clock, 1ms);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->error, AppManifestFetchError::network);
    EXPECT_EQ(result->detail, "timeout");
    EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; })) << "the request is cancelled";
}

TEST_F(AppManifestFetcherTest, ANonAsciiManifestVerifiesOverItsBytes)
{
    const QByteArray body =
        releaseBody("1.6.0", QStringLiteral(R"("headline":"Schneller für alle ✓",)").toUtf8());
    HttpResponse answer = releaseAnswer(body, releaseSignature(body));
    // The declared charset is deliberately false. Decoding the UTF-8 "ü" (two bytes) as Latin-1
    // and encoding it again would give four bytes and another digest, so verification has to use
    // the bytes as received.
    answer.header("Content-Type", "application/json; charset=iso-8859-1");
    server.route("GET", "/app/manifest.json", answer);

    const AppManifestFetchResult fetched = fetch();
    ASSERT_TRUE(fetched.isOk()) << fetched.detail.toStdString();
    EXPECT_EQ(fetched.manifest->version, (AppVersion{1, 6, 0}));
}

TEST_F(AppManifestFetcherTest, TheGetIsInjectableAndBoundedAllTheSame)
{
    QList<QUrl> asked;
    // The injected get returns a null call and drops the callback. The time limit therefore has to
    // come from the fetcher itself and must cope with having no call to cancel.
    AppManifestFetcher silent([&](const QUrl &uri, QObject *, HttpClient::ResultCallback) {
        asked.append(uri);
        return QPointer<HttpCall>(); // never answers
    });
    QObject context;
    silent.fetch(manifestUrl(), &context, [this](const AppManifestFetchResult &r) { result = r; });
    ASSERT_EQ(asked, QList<QUrl>{manifestUrl()});
    advanceSettling(clock, 14'999ms);
    EXPECT_FALSE(result.has_value());
    advanceSettling(clock, 1ms);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->detail, "timeout");

    // An exception from the injected get must not escape fetch(); it becomes a network result with
    // the exception's text as its detail.
    AppManifestFetcher throwing(
        [](const QUrl &, QObject *, HttpClient::ResultCallback) -> QPointer<HttpCall> {
            throw std::runtime_error("no network stack");
        });
    result.reset();
    throwing.fetch(manifestUrl(), &context, [this](const AppManifestFetchResult &r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->error, AppManifestFetchError::network);
    EXPECT_EQ(result->detail, "no network stack");
}

TEST_F(AppManifestFetcherTest, NoResultReachesAContextThatWentAway)
{
    const QByteArray body = releaseBody();
    server.route("GET", "/app/manifest.json", releaseAnswer(body, releaseSignature(body)));
    {
        // The context dies as soon as the request has started. The request still reaches the
        // server, but its answer has nobody to go to.
        QObject context;
        startFetch(&context);
    }
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    // Twenty seconds lie beyond the fifteen-second limit, so this rules out a late timeout result
    // as well as the answer itself.
    advanceSettling(clock, 20s);
    drainEvents();
    EXPECT_FALSE(result.has_value());
}

} // namespace
