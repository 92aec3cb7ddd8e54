/*
 * Drives CoachManifestFetcher against a loopback server and checks which signed answers it
 * accepts, when it asks a second time and what it reports. An answer with a missing or wrong
 * signature leaves a breadcrumb and is requested once more; only if that fails too does a report
 * follow. Answers that hold no usable manifest end after one request with neither. The manual
 * clock is shared by the fixture's server and the code under test, so the timeout is stepped
 * rather than waited for.
 */
#include "coach_manifest_test_support.h"
#include "core/services/coach_install/coach_manifest_fetch.h"
#include "manual_clock.h"
#include "wait.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

TEST(ManifestTrack, StagingInAnyCapitalsElseProduction)
{
    // The base url ends in a slash, and the expected urls continue from it with "coach/" directly.
    const QString host = "https://static.example/";
    struct Case {
        std::optional<QJsonValue> stored;
        QString track;
        QString url;
    } cases[] = {
        {QJsonValue("Staging"), "Staging", "https://static.example/coach/staging/manifest.json"},
        {QJsonValue("staging"), "staging", "https://static.example/coach/staging/manifest.json"},
        {QJsonValue("stable"), "stable", "https://static.example/coach/manifest.json"},
        {QJsonValue("beta"), "beta", "https://static.example/coach/manifest.json"},
        {QJsonValue(""), "production", "https://static.example/coach/manifest.json"},
        {QJsonValue(3), "production", "https://static.example/coach/manifest.json"},
        {std::nullopt, "production", "https://static.example/coach/manifest.json"},
    };
    for (const auto &c : cases) {
        // The stored text is kept as it was written, so "beta" stays "beta" although its url is
        // the production one. An empty text, a number or no value at all becomes "production".
        // Capitals are ignored only when the url is chosen.
        const QString track = resolveTrack(c.stored);
        EXPECT_EQ(track, c.track);
        EXPECT_EQ(manifestUrlForTrack(track, host).toString(), c.url) << track.toStdString();
    }
}

// Member order matters: the clock is built before the override and the server that take it, and
// the reports before the fetcher that takes them. Destruction runs the other way, so the fetcher
// goes first.
class CoachManifestFetchTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    std::optional<FetchedManifest> fetch()
    {
        // The outer optional tells whether the callback has run, the inner one whether it brought
        // a manifest. Without the outer one, "no manifest" and "no answer yet" would look the
        // same.
        std::optional<std::optional<FetchedManifest>> result;
        fetcher.fetchVerifiedManifest(server.url("/coach/manifest.json"),
                                      [&](const std::optional<FetchedManifest> &f) { result = f; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(std::nullopt);
    }

    ManualClock clock;
    ScopedClockOverride useClock{clock};
    LoopbackHttpServer server{QHostAddress::LocalHost, clock};
    RecordingManifestReports reports;
    CoachManifestFetcher fetcher{reports, manifestKeyBytes()};
};

TEST_F(CoachManifestFetchTest, AValidSignatureIsAcceptedAtTheFirstRequest)
{
    const QByteArray body = manifestBody("1.4.0");
    server.route("GET", "/coach/manifest.json", signedManifest(body, signManifest(body).toUpper() + "  "));

    const auto fetched = fetch();
    ASSERT_TRUE(fetched.has_value());
    EXPECT_EQ(fetched->manifest.platformEntry()->version, "1.4.0");
    EXPECT_EQ(fetched->body, QString::fromUtf8(body));
    EXPECT_EQ(fetched->signature, QString::fromLatin1(signManifest(body))) << "trimmed and lower-cased";
    // One request shows that the capitals and trailing spaces in the header were dealt with before
    // the comparison; a mismatch would have led to a second request.
    EXPECT_EQ(server.requestCount("/coach/manifest.json"), 1);
    EXPECT_FALSE(server.requests()[0].hasHeader("X-API-Key"));
    EXPECT_TRUE(reports.reports.isEmpty());
    EXPECT_TRUE(reports.breadcrumbs.isEmpty());
}

TEST_F(CoachManifestFetchTest, AMissingHeaderIsRetriedPastTheCacheAndReportedOnce)
{
    // The name ends in an underscore because unsigned is a keyword. The answer has an ETag but no
    // Age, which is why the report below shows the etag tag as sent and the age tag as "none".
    HttpResponse unsigned_ = HttpResponse::json(200, manifestBody("1.4.0"));
    unsigned_.header("ETag", "\"m1\"");
    server.route("GET", "/coach/manifest.json", unsigned_);

    EXPECT_FALSE(fetch().has_value());

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[0].query().isEmpty());
    // The anchors require the query to be the cb parameter alone, with exactly thirteen digits.
    // The first request must have no query.
    EXPECT_TRUE(QRegularExpression("^cb=[0-9]{13}$").match(QString::fromLatin1(requests[1].query())).hasMatch())
        << requests[1].query().toStdString();
    EXPECT_EQ(requests[1].header("Cache-Control"), "no-cache");

    ASSERT_EQ(reports.breadcrumbs.size(), 1);
    EXPECT_EQ(reports.breadcrumbs[0].message, "manifest signature rejected; retrying cache-busted");
    // Breadcrumb data is a list of pairs and keeps its order, so the reason has to be the first
    // pair. Report tags are a map and are looked up by name.
    EXPECT_EQ(reports.breadcrumbs[0].data.first(), qMakePair(QString("reason"), QString("signature_header_missing")));
    ASSERT_EQ(reports.reports.size(), 1);
    const auto &report = reports.reports[0];
    EXPECT_EQ(report.message, "Coach manifest signature header missing");
    EXPECT_EQ(report.level, RejectionReportLevel::Error);
    EXPECT_EQ(report.fingerprint, QStringList({"coach_manifest", "signature_header_missing"}));
    EXPECT_EQ(report.tags.value("retried"), "true");
    EXPECT_EQ(report.tags.value("coach_updater"), "signature_header_missing");
    EXPECT_EQ(report.tags.value("header_present"), "false");
    EXPECT_EQ(report.tags.value("http_status"), "200");
    EXPECT_EQ(report.tags.value("etag"), "\"m1\"");
    EXPECT_EQ(report.tags.value("age"), "none");
    EXPECT_EQ(report.tags.value("body_sha256_prefix").size(), 12);
}

TEST_F(CoachManifestFetchTest, AGoodAnswerToTheRetryIsTakenWithoutAReport)
{
    const QByteArray body = manifestBody("1.5.0");
    // The queued answer serves the first request and the routed one the second. Its signature has
    // the length and alphabet of a real one but is not the body's HMAC, so it fails as a mismatch
    // and not as a missing header.
    server.enqueue("GET", "/coach/manifest.json", signedManifest(body, QByteArray(64, 'a')));
    server.route("GET", "/coach/manifest.json", signedManifest(body));

    const auto fetched = fetch();
    ASSERT_TRUE(fetched.has_value());
    EXPECT_EQ(fetched->manifest.platformEntry()->version, "1.5.0");
    EXPECT_EQ(server.requestCount("/coach/manifest.json"), 2);
    EXPECT_EQ(reports.breadcrumbs.size(), 1);
    EXPECT_TRUE(reports.reports.isEmpty());
}

TEST_F(CoachManifestFetchTest, AMismatchFollowedByATimedOutRetryReportsTheMismatchWithItsTags)
{
    HttpResponse tampered = signedManifest(manifestBody("1.4.0"), QByteArray(64, 'b'));
    tampered.header("ETag", "\"first\"").header("Age", "42");
    server.enqueue("GET", "/coach/manifest.json", tampered);
    // The retry never gets an answer, so only the fetcher's own timeout can end it.
    server.route("GET", "/coach/manifest.json", HttpResponse::stall());

    std::optional<std::optional<FetchedManifest>> result;
    fetcher.fetchVerifiedManifest(server.url("/coach/manifest.json"), [&](const auto &f) { result = f; });
    // The retry must have reached the server before the clock moves, so that the time stepped
    // below counts for the retry. Its limit is 15 seconds: 14,999 ms leave the fetch open and one
    // more ends it.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("/coach/manifest.json") == 2; }));
    advanceSettling(clock, 14'999ms);
    EXPECT_FALSE(result.has_value());
    advanceSettling(clock, 1ms);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value());

    ASSERT_EQ(reports.reports.size(), 1);
    const auto &report = reports.reports[0];
    EXPECT_EQ(report.message, "Coach manifest signature mismatch");
    EXPECT_EQ(report.level, RejectionReportLevel::Warning);
    // The retry brought no status or headers, so these tags must come from the first answer:
    // status 200, etag "first" and age 42.
    EXPECT_EQ(report.tags.value("http_status"), "200");
    EXPECT_EQ(report.tags.value("etag"), "\"first\"");
    EXPECT_EQ(report.tags.value("age"), "42");
    EXPECT_EQ(report.tags.value("header_present"), "true");
    EXPECT_EQ(report.tags.value("retried"), "true");
}

TEST_F(CoachManifestFetchTest, ANonAsciiManifestVerifiesOverItsBytesWhateverTheCharsetSays)
{
    const QByteArray body = manifestBody("1.4.0", "Привет — café ✓");
    HttpResponse response = signedManifest(body);
    // Clearing drops the signature along with the content type, so both are set again below. The
    // charset is deliberately false: read as iso-8859-1, the two UTF-8 bytes of é would become two
    // characters, and the text would no longer encode back to the signed bytes.
    response.headers.clear();
    response.header("Content-Type", "application/json; charset=iso-8859-1");
    response.header("x-coach-manifest-signature", signManifest(body));
    server.route("GET", "/coach/manifest.json", response);

    const auto fetched = fetch();
    ASSERT_TRUE(fetched.has_value());
    EXPECT_EQ(fetched->manifest.platformEntry()->releaseNotesUrl, QString::fromUtf8("Привет — café ✓"));
    EXPECT_EQ(fetched->body.toUtf8(), body) << "the cached text encodes back to the signed bytes";
    EXPECT_TRUE(reports.reports.isEmpty());
}

TEST_F(CoachManifestFetchTest, AnswersThatHoldNoManifestEndQuietlyAndAreNotRetried)
{
    // The array and the wrongly typed object carry valid signatures, so they fail on content
    // alone. The 404 and the empty body carry none, yet must not count as a missing header, which
    // would bring a retry and a report.
    const QByteArray array = "[1,2]";
    struct Case {
        const char *name;
        HttpResponse response;
    } cases[] = {
        {"a signed body that is not an object", signedManifest(array)},
        {"a status other than 200", HttpResponse::text(404, "missing")},
        {"an empty body", HttpResponse::json(200, "")},
        {"a signed object whose members have the wrong type", signedManifest(R"({"schema":"one"})")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the request count so that the expected 1 holds for this pass. The reports are not
        // reset, so the checks after the loop cover the whole table.
        server.clearLog();
        server.route("GET", "/coach/manifest.json", c.response);
        EXPECT_FALSE(fetch().has_value());
        EXPECT_EQ(server.requestCount("/coach/manifest.json"), 1);
    }
    EXPECT_TRUE(reports.reports.isEmpty());
    EXPECT_TRUE(reports.breadcrumbs.isEmpty());
}

} // namespace
