/*
 * Drives the hero benchmark fetch against an in-process backend and a hand-moved clock, and checks
 * which outcome each reply becomes. A test registers a reply for one fixed path, starts a fetch,
 * then spins the event loop until the callback has filled the shared outcome field. The covered
 * paths are a good document, ids that name no file, error or malformed replies, and a server that
 * never answers. The fixture's helpers assume hero 1, archon and carry, matching the path the
 * replies are registered for.
 */
#include "core/network/backend_endpoints.h"
#include "core/network/backend_http_client.h"
#include "core/network/http_call.h"
#include "data/datasources/remote/hero_benchmark_remote_datasource.h"
#include "fake_backend.h"
#include "manual_clock.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

constexpr BackendRole kBucket = BackendRole::PublicBucket;
constexpr char kArchonCarryPath[] = "/benchmarks/hero_specific/current_week/1/archon/carry.json";
using Kind = HeroBenchmarkOutcome::Kind;

class HeroBenchmarkRemoteDatasourceTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so calls still winding down can finish while the
    // backend and the clock exist. A call left over from one test would otherwise leak into the
    // next one's count.
    ~HeroBenchmarkRemoteDatasourceTest() override
    {
        EXPECT_TRUE(waitUntil([] { return HttpCall::liveCount() == 0; }));
    }

    void startFetch(int heroId = 1, const QString &bracket = QStringLiteral("archon"), RiRole role = RiRole::carry)
    {
        // The old outcome is cleared first, because a second fetch in the same test would
        // otherwise see the previous answer and stop waiting at once.
        outcome.reset();
        source.fetch(heroId, bracket, role, &context, [this](const HeroBenchmarkOutcome &o) { outcome = o; });
        // Holds even for ids that send nothing: callers may rely on the callback not running
        // inside fetch() itself.
        EXPECT_FALSE(outcome) << "answered on a later turn";
    }
    HeroBenchmarkOutcome fetch(int heroId = 1, const QString &bracket = QStringLiteral("archon"),
                               RiRole role = RiRole::carry)
    {
        startFetch(heroId, bracket, role);
        EXPECT_TRUE(waitUntil([this] { return outcome.has_value(); }));
        // After a time-out the failure is already recorded; the default value only keeps the test
        // from reading an empty optional.
        return outcome.value_or(HeroBenchmarkOutcome{});
    }
    void answer(HttpResponse response) { backend.reply("GET", kArchonCarryPath, std::move(response), kBucket); }

    // Declaration order matters: the override and the backend take a reference to the clock, so it
    // must be built before them and destroyed after them.
    ManualClock clock;
    ScopedClockOverride clockOverride{clock};
    FakeBackend backend{clock};
    HeroBenchmarkRemoteDatasource source;
    QObject context;
    // A member rather than a local, so the callback can still write to it after startFetch() has
    // returned.
    std::optional<HeroBenchmarkOutcome> outcome;
};

TEST_F(HeroBenchmarkRemoteDatasourceTest, AFileIsFetchedFromTheBucketWithoutKeyOrIdentity)
{
    // Four duration entries are sent, but only "30_35" and "45_50" hold objects. The expected list
    // therefore has two entries, in document order.
    answer(HttpResponse::json(200, R"({"hero_id":1,"by_duration":{"30_35":{"total_games":40,"kills":6},)"
                                   R"("35_40":7,"40_45":[1],"45_50":{"total_games":12}}})"));
    const HeroBenchmarkOutcome got = fetch();
    EXPECT_EQ(got.kind, Kind::loaded);
    EXPECT_TRUE(got.text().isEmpty());
    ASSERT_EQ(got.byDuration.size(), 2); // the number and the list are dropped
    EXPECT_EQ(got.byDuration[0].key, QStringLiteral("30_35"));
    EXPECT_EQ(got.byDuration[0].fields.value("kills").toInt(), 6);
    EXPECT_EQ(got.byDuration[1].key, QStringLiteral("45_50"));

    const auto requests = backend.requests("GET", kArchonCarryPath, kBucket);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].header("Accept"), "application/json");
    for (const char *header : {"X-API-Key", "X-Kestrevan-Client", "X-Kestrevan-App-Version", "X-Kestrevan-Os"})
        EXPECT_FALSE(requests[0].hasHeader(header)) << header;
}

TEST_F(HeroBenchmarkRemoteDatasourceTest, PathsHoldOnlyTheHeroDigitsAndFixedKeys)
{
    EXPECT_EQ(HeroBenchmarkRemoteDatasource::pathFor(1, QStringLiteral("archon"), RiRole::carry),
              QStringLiteral("/1/archon/carry.json"));
    // The two-word role is written with an underscore in the path, so softSupport ends in
    // soft_support.json.
    EXPECT_EQ(HeroBenchmarkRemoteDatasource::pathFor(129, QStringLiteral("divine"), RiRole::softSupport),
              QStringLiteral("/129/divine/soft_support.json"));
    // A hero id below 1 or an unknown bracket names no file: nothing is sent.
    EXPECT_EQ(fetch(0).kind, Kind::noBenchmark);
    EXPECT_EQ(fetch(1, QStringLiteral("../x")).kind, Kind::noBenchmark);
    EXPECT_EQ(backend.requestCount(), 0);
}

TEST_F(HeroBenchmarkRemoteDatasourceTest, RepliesMapToTheirOutcomes)
{
    struct Case {
        const char *name;
        HttpResponse response;
        Kind kind;
        int buckets;
    };
    const Case cases[] = {
        {"404", HttpResponse::json(404, R"({"error":"missing"})"), Kind::noBenchmark, 0},
        {"by_duration list", HttpResponse::json(200, R"({"by_duration":[1,2]})"), Kind::noBenchmark, 0},
        {"list body", HttpResponse::json(200, R"([{"by_duration":{}}])"), Kind::noBenchmark, 0},
        {"empty by_duration", HttpResponse::json(200, R"({"by_duration":{}})"), Kind::loaded, 0},
        {"500", HttpResponse::json(500, R"({"error":"boom"})"), Kind::unreachable, 0},
        {"broken JSON", HttpResponse::json(200, R"({"by_duration":)"), Kind::unreachable, 0},
    };
    for (const Case &c : cases) {
        // Each reply serves one request, so a row can't be answered by the reply of the row before
        // it.
        backend.replyOnce("GET", kArchonCarryPath, c.response, kBucket);
        const HeroBenchmarkOutcome got = fetch();
        EXPECT_EQ(got.kind, c.kind) << c.name;
        // Separates an empty but valid by_duration, which is loaded with 0 buckets, from a list
        // there, which is noBenchmark with 0 buckets.
        EXPECT_EQ(got.byDuration.size(), c.buckets) << c.name;
    }
    EXPECT_EQ(HeroBenchmarkOutcome{Kind::noBenchmark}.text(),
              QStringLiteral("No benchmark published for this hero and role yet."));
    EXPECT_EQ(HeroBenchmarkOutcome{Kind::unreachable}.text(),
              QStringLiteral("Couldn't reach the benchmark service. Check your connection and reopen this window."));
}

TEST_F(HeroBenchmarkRemoteDatasourceTest, AStalledBucketEndsUnreachableAtTheClientsLimit)
{
    backend.stall("GET", kArchonCarryPath, kBucket);
    startFetch();
    // The request must have reached the backend before the clock moves, so that the advance counts
    // against a call already under way.
    ASSERT_TRUE(waitUntil([this] { return backend.requests(kBucket).size() == 1; }));
    // Stops 1 ms short of the first time-out. The second advance brings the total to exactly
    // kSafetyNet: (kTimeout - 1) + (kSafetyNet - kTimeout + 1).
    advanceSettling(clock, BackendHttpClient::kTimeout - 1ms);
    EXPECT_FALSE(outcome);
    // Time-outs are retried; the client's overall limit ends the call whatever the retries do.
    advanceSettling(clock, BackendHttpClient::kSafetyNet - BackendHttpClient::kTimeout + 1ms);
    ASSERT_TRUE(waitUntil([this] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->kind, Kind::unreachable);
}

} // namespace
