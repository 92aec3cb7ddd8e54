/*
 * Checks how a paged match history is loaded, extended, refreshed and dropped when the player
 * changes. A request passes from the provider through the repository to a fake backend, which
 * calls the fixture's answer() to build the page. Tests steer that service by setting fixture
 * fields before they ask, and read the recorded offsets to see which pages were really fetched.
 * Answers arrive through the event loop, so a test waits for a state before it checks results. An
 * answer with a hold also needs the manual clock moved on, after the server has taken the request.
 */
#include "core/di/process_instance.h"
#include "core/errors/error_sink.h"
#include "core/network/http_call.h"
#include "core/network/network_failure_reporter.h"
#include "core/services/storage_service.h"
#include "data/repositories/game_analysis_repository.h"
#include "fake_backend.h"
#include "fake_reachability.h"
#include "in_memory_key_value_box.h"
#include "manual_clock.h"
#include "presentation/providers/game_analysis_provider.h"
#include "temp_dir.h"
#include "wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;
using namespace std::chrono_literals;

namespace {

const QString kPlayerA = QStringLiteral("76561198000000001");
const QString kPlayerB = QStringLiteral("76561198000000002");
constexpr BackendRole kProviderStatsHost = BackendRole::CloudFunctions;

// Used both to register the handlers and to look up recorded requests, so the two must stay the
// same. One path per player lets requests be counted separately for each.
QByteArray historyPathOf(const QString &steamId)
{
    return "/stats-api-dev/player/" + steamId.toUtf8() + "/history";
}

class ProviderReports final : public ErrorSink {
public:
    void recordError(const QString &, const QString &, const std::optional<QString> &reason) override
    {
        // A missing reason is stored as a null string, which keeps `reasons` and `keysAtReport`
        // the same length, with one index for both.
        reasons.append(reason.value_or(QString()));
        // A copy of the keys as they stand at this report; later setCustomKey calls change `keys`
        // but not this entry.
        keysAtReport.append(keys);
    }
    void setCustomKey(const QString &key, const QJsonValue &value) override { keys.insert(key, value); }
    QJsonObject keys;
    QStringList reasons;
    QList<QJsonObject> keysAtReport;
};

class ProviderNetworkSink final : public NetworkFailureSink {
public:
    void error(const QString &, const QString &, const QString &) override {}
    void breadcrumb(const QString &, const QMap<QString, QString> &) override {}
    void warning(const QString &, const QStringList &, const QMap<QString, QString> &, const QVariantMap &) override {}
};

// The provider over the real repository and the fake statistics service, whose history answers
// can be held back on the manual clock.
class GameAnalysisProviderTest : public ::testing::Test {
protected:
    GameAnalysisProviderTest() : clockOverride(clock), errorScope(reports), backend(clock)
    {
        StorageService::Options options;
        options.directory = dir.path();
        options.openBox = [](const QString &, const QString &name) { return std::make_unique<InMemoryKeyValueBox>(name); };
        storage = std::make_unique<StorageService>(reports, options);
        storage->initialize();
        // The handler runs answer() per request, which reads the fixture's fields at that moment,
        // so a test can change the service's behaviour between two loads.
        for (const QString &player : {kPlayerA, kPlayerB})
            backend.handle("GET", historyPathOf(player), [this](const HttpRequest &r) { return answer(r); },
                           kProviderStatsHost);
        GameAnalysisProvider::Dependencies with;
        with.makeRepository = [this](const QString &token) {
            return GameAnalysisRepositoryImpl::forSessionToken(
                token, {reporter, reachability, NetworkSinks{}, *storage, &reports});
        };
        with.errors = &reports;
        provider = std::make_unique<GameAnalysisProvider>(with);
        // Tests compare this count before and after a call to show that a refused call changed
        // nothing a listener would hear about.
        QObject::connect(provider.get(), &ChangeNotifier::changed, [this] { ++notified; });
        // Each test starts signed in as player A with nothing loaded yet.
        provider->updateAuth(QStringLiteral("tok"), kPlayerA);
    }
    ~GameAnalysisProviderTest() override
    {
        // The provider goes first, so late answers find no provider to update. Moving the clock by
        // a minute then frees any answer still held (the longest hold used is 2 s), and the wait
        // lets running calls end while the backend and clock they depend on still exist.
        provider.reset();
        clock.advance(1min);
        EXPECT_TRUE(waitUntil([] { return HttpCall::liveCount() == 0; }));
        storage->clearCache();
    }

    // The id is a fixed base plus the index `i`, so a test can name a match by its place in the
    // history. The base does not fit in 32 bits, hence the LL.
    static QJsonObject matchJson(int i, bool noReplay = false)
    {
        QJsonObject match{{"match_id", 9000000000LL + i}, {"result", "won"}};
        if (noReplay) {
            match.insert("status", "failed");
            match.insert("failure_reason", "replay_never_recorded");
        }
        return match;
    }

    HttpResponse answer(const HttpRequest &request)
    {
        const QUrlQuery query(QString::fromUtf8(request.query()));
        const int offset = query.queryItemValue("offset").toInt();
        const int limit = query.queryItemValue("limit").toInt();
        // Returns before a delay is set, so failures are answered at once whatever the hold fields
        // say.
        if (failWith)
            return FakeBackend::json(failWith, QJsonObject{});
        // The first page has `firstPage` entries whatever limit was asked for, and later pages
        // follow the limit. Both are cut to what is left, and an offset past the end gives 0. With
        // a total of 45 and a limit of 20, offset 20 gives 20 matches and offset 40 gives min(20,
        // 5) = 5.
        const int count = std::max(0, std::min(offset == 0 ? firstPage : limit, total - offset));
        QJsonArray matches;
        for (int i = offset; i < offset + count; ++i)
            matches.append(matchJson(i, noReplay.contains(i)));
        const QJsonObject pagination{
            {"has_more", offset + count < total}, {"limit", limit}, {"offset", offset}, {"total", total}};
        HttpResponse response = FakeBackend::json(
            200, QJsonObject{{"matches", matches}, {"pagination", pagination},
                             {"data_status", QJsonObject{{"total_matches", total}}}});
        // Offset 0 has its own hold, so a test can keep a further page waiting while a full load
        // or refresh goes straight through.
        response.delay = offset == 0 ? holdFirst : holdFurther;
        return response;
    }
    QList<int> offsetsAsked(const QString &player = kPlayerA) const
    {
        QList<int> offsets;
        for (const HttpRequest &r : backend.requests("GET", historyPathOf(player), kProviderStatsHost))
            offsets.append(QUrlQuery(QString::fromUtf8(r.query())).queryItemValue("offset").toInt());
        return offsets;
    }
    // Relies on the provider being in `loading` when the call returns; otherwise the wait would
    // end before the answer came. A failed ASSERT leaves just this helper, and the test itself
    // runs on.
    void loadAndSettle(const QString &player = kPlayerA)
    {
        provider->loadGameAnalysis(player);
        ASSERT_TRUE(waitUntil([&] { return provider->state() != GameAnalysisState::loading; }));
    }
    void moreAndSettle()
    {
        // Counted before asking, so that the wait below can tell when the new request has reached
        // the server. Only then can its hold be released.
        const int asked = int(offsetsAsked().size());
        provider->loadMoreMatches();
        // Fails if the provider turned the call down, so use this helper just where a further page
        // is expected.
        ASSERT_TRUE(provider->isLoadingMore());
        ASSERT_TRUE(waitUntil([&] { return offsetsAsked().size() > asked; }));
        if (holdFurther > 0ms)
            release(holdFurther);
        ASSERT_TRUE(waitUntil([&] { return !provider->isLoadingMore(); }));
    }
    // Lets the held answers go once the server holds one.
    void release(std::chrono::milliseconds hold)
    {
        // Moving the clock before the server has started its delay would leave the answer held for
        // good. The wait therefore looks for a timer due within `hold`: for 1 s at time 0, one due
        // at 1 s or earlier. A timer further off does not count.
        ASSERT_TRUE(waitUntil([&] {
            const auto due = clock.nextDue();
            return due && *due - clock.now() <= hold;
        }));
        clock.advance(hold);
    }
    QList<QString> ids(const std::optional<QList<GameAnalysisMatchModel>> &matches) const
    {
        // No list and an empty list both come out empty here; tests that must tell them apart
        // check the optional itself.
        QList<QString> out;
        for (const GameAnalysisMatchModel &m : matches.value_or(QList<GameAnalysisMatchModel>{}))
            out.append(m.matchId);
        return out;
    }
    static QString id(int i) { return QString::number(9000000000LL + i); }
    // Ids `from` to `to` - 1, in order.
    static QList<QString> idRange(int from, int to)
    {
        QList<QString> out;
        for (int i = from; i < to; ++i)
            out.append(id(i));
        return out;
    }

    // Members are built from top to bottom and destroyed in reverse. The clock and reports must
    // therefore stand above the override, scope and backend that are given them, and the storage
    // above the provider whose repository uses it.
    ManualClock clock;
    ScopedClockOverride clockOverride;
    ProviderReports reports;
    ProcessInstance<ErrorSink>::Scope errorScope;
    FakeBackend backend;
    FakeReachability reachability;
    ProviderNetworkSink networkSink;
    NetworkFailureReporter reporter{networkSink};
    TempDir dir;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<GameAnalysisProvider> provider;
    int notified = 0;

    // With the defaults the history comes as pages of 20, 20 and 5 at offsets 0, 20 and 40.
    int total = 45;
    int firstPage = 20;
    // The HTTP status to fail with; 0 answers normally.
    int failWith = 0;
    // Indexes into the history, not match ids.
    QSet<int> noReplay;
    std::chrono::milliseconds holdFirst{0};
    std::chrono::milliseconds holdFurther{0};
};

TEST_F(GameAnalysisProviderTest, NothingLoadsBeforeATokenAndTheSamePairBuildsNothing)
{
    GameAnalysisProvider bare;
    bare.loadGameAnalysis(kPlayerA);
    EXPECT_EQ(bare.state(), GameAnalysisState::initial);
    EXPECT_TRUE(bare.needsRefresh(kPlayerA));

    // Signing in again with the same token and player must not rebuild the repository, and does
    // not count as loaded data either.
    const int builds = provider->dataStackBuilds();
    provider->updateAuth(QStringLiteral("tok"), kPlayerA);
    EXPECT_EQ(provider->dataStackBuilds(), builds);
    EXPECT_TRUE(provider->needsRefresh(kPlayerA));
    loadAndSettle();
    EXPECT_FALSE(provider->needsRefresh(kPlayerA));
    EXPECT_TRUE(provider->needsRefresh(kPlayerB));
}

TEST_F(GameAnalysisProviderTest, AFailedReloadKeepsTheEarlierPageOnShow)
{
    loadAndSettle();
    ASSERT_EQ(provider->state(), GameAnalysisState::loaded);
    // With a page already on show, a failed reload goes back to `loaded` and failure() carries the
    // error beside it. The same 404 without an earlier page ends in `error`, as the next test
    // shows.
    failWith = 404;
    loadAndSettle();
    EXPECT_EQ(provider->state(), GameAnalysisState::loaded);
    ASSERT_TRUE(provider->failure());
    EXPECT_EQ(provider->failure()->message(), "Game analysis unavailable (status 404)");
    EXPECT_EQ(ids(provider->matches()), idRange(0, 20));
    ASSERT_EQ(reports.reasons.size(), 1);
    EXPECT_EQ(reports.reasons.at(0), "Provider Error - GameAnalysisProvider.loadGameAnalysis failed");
    // The snapshot is taken when the error is recorded, so this passes only if the failure type
    // was set as a key before the report.
    EXPECT_EQ(reports.keysAtReport.at(0).value("failure_type"), "NotFoundFailure");

    // Paging goes on after the page on show, without asking the first page again.
    failWith = 0;
    moreAndSettle();
    EXPECT_EQ(offsetsAsked().last(), 20);
    EXPECT_EQ(ids(provider->matches()), idRange(0, 40));
}

TEST_F(GameAnalysisProviderTest, AFailedFirstLoadIsAnError)
{
    failWith = 404;
    loadAndSettle();
    EXPECT_EQ(provider->state(), GameAnalysisState::error);
    EXPECT_FALSE(provider->matches());
    EXPECT_FALSE(provider->recentMatches());
}

TEST_F(GameAnalysisProviderTest, FurtherPagesAreAskedForOnlyWhenTheyMayBe)
{
    // While loading.
    holdFirst = 1s;
    provider->loadGameAnalysis(kPlayerA);
    // Read after the load has begun, so its own notification is not counted.
    int before = notified;
    provider->loadMoreMatches();
    EXPECT_EQ(notified, before);
    release(1s);
    ASSERT_TRUE(waitUntil([&] { return provider->state() == GameAnalysisState::loaded; }));
    holdFirst = 0ms;

    // While busy.
    holdFurther = 1s;
    provider->loadMoreMatches();
    // The first page and the one at offset 20: the further page is now at the server and held, so
    // the next call meets a busy provider.
    ASSERT_TRUE(waitUntil([&] { return offsetsAsked().size() == 2; }));
    before = notified;
    provider->loadMoreMatches();
    EXPECT_EQ(notified, before);
    release(1s);
    ASSERT_TRUE(waitUntil([&] { return !provider->isLoadingMore(); }));
    holdFurther = 0ms;

    // Without has_more.
    moreAndSettle();
    // The page at offset 40 brought the last 5 of 45, and 40 + 5 < 45 is false.
    ASSERT_FALSE(provider->pagination()->hasMore);
    before = notified;
    provider->loadMoreMatches();
    EXPECT_EQ(notified, before);
    // Three requests in all: the refused calls never reached the server.
    EXPECT_EQ(offsetsAsked(), (QList<int>{0, 20, 40}));

    // In error.
    provider->updateAuth(QStringLiteral("tok"), kPlayerB);
    failWith = 404;
    loadAndSettle(kPlayerB);
    ASSERT_EQ(provider->state(), GameAnalysisState::error);
    before = notified;
    provider->loadMoreMatches();
    EXPECT_EQ(notified, before);
    EXPECT_EQ(offsetsAsked(kPlayerB), QList<int>{0});
}

TEST_F(GameAnalysisProviderTest, PagesGatherInAWindowOfTheLast200)
{
    total = 300;
    firstPage = 10;
    loadAndSettle();
    // 10 from the first page and 9 pages of 20 make 190. The tenth page makes 210, and the window
    // drops the 10 at the front, leaving indexes 10 to 209.
    for (int i = 0; i < 9; ++i)
        moreAndSettle();
    ASSERT_EQ(provider->matches()->size(), 190);
    moreAndSettle();
    EXPECT_EQ(offsetsAsked().last(), 190);
    EXPECT_EQ(ids(provider->matches()), idRange(10, 210)) << "the 10 earliest-loaded are gone";
    EXPECT_EQ(ids(provider->recentMatches()), idRange(0, 10)) << "the first page stays as it was";
}

TEST_F(GameAnalysisProviderTest, PagingPastTheWindowGoesOnFromTheServicesOffset)
{
    total = 300;
    loadAndSettle();
    moreAndSettle();
    EXPECT_EQ(offsetsAsked().last(), 20);
    moreAndSettle();
    EXPECT_EQ(offsetsAsked().last(), 40) << "40 held";
    // 60 are held by now, so seven more pages fill the window at exactly 200, after ten requests.
    for (int i = 0; i < 7; ++i)
        moreAndSettle();
    ASSERT_EQ(provider->matches()->size(), 200);
    for (int i = 0; i < 3; ++i)
        moreAndSettle();
    // Once the window is full the number held stays at 200, so an offset taken from it would ask
    // for 200 again and again. The offset must keep growing by the page size instead: 200, 220,
    // 240.
    EXPECT_EQ(offsetsAsked().mid(10), (QList<int>{200, 220, 240}));
    const QList<QString> held = ids(provider->matches());
    EXPECT_EQ(held, idRange(60, 260));
    EXPECT_EQ(QSet<QString>(held.begin(), held.end()).size(), held.size());
}

TEST_F(GameAnalysisProviderTest, ASilentRefreshKeepsOnlyTheFirstPage)
{
    total = 100;
    loadAndSettle();
    for (int i = 0; i < 3; ++i)
        moreAndSettle();
    ASSERT_EQ(provider->matches()->size(), 80);
    const int asked = int(offsetsAsked().size());
    provider->silentRefresh();
    // The fall from 80 matches to 20 is the sign that the refresh has arrived.
    ASSERT_TRUE(waitUntil([&] { return provider->matches()->size() == 20; }));
    EXPECT_EQ(offsetsAsked().size(), asked + 1);
    EXPECT_EQ(ids(provider->matches()), idRange(0, 20));
}

TEST_F(GameAnalysisProviderTest, NoGapWhenTheListIsReplacedWhileAFurtherPageIsOnItsWay)
{
    total = 100;
    loadAndSettle();
    moreAndSettle();
    holdFurther = 1s;
    provider->loadMoreMatches();
    ASSERT_TRUE(waitUntil([&] { return offsetsAsked().size() == 3; }));
    provider->silentRefresh();
    EXPECT_EQ(offsetsAsked().size(), 3) << "no refresh while a further page is being fetched";

    // A full load replaces the list; the page asked for before it is dropped.
    loadAndSettle();
    // The held page starts at offset 40, while the reloaded list ends at index 19. Appending it
    // would leave 20 to 39 missing, so the page must be dropped and paging must go on from 20.
    release(1s);
    ASSERT_TRUE(waitUntil([&] { return !provider->isLoadingMore(); }));
    EXPECT_EQ(ids(provider->matches()), idRange(0, 20));
    holdFurther = 0ms;
    moreAndSettle();
    EXPECT_EQ(ids(provider->matches()), idRange(0, 40));
}

TEST_F(GameAnalysisProviderTest, TheNewestFullLoadWins)
{
    holdFirst = 2s;
    provider->loadGameAnalysis(kPlayerA);
    ASSERT_TRUE(waitUntil([&] { return offsetsAsked().size() == 1; }));
    // The first request already has its answer, 20 matches held for 2 s, so these changes touch
    // the second load alone. The sizes 5 and 20 then tell whose page is on show.
    holdFirst = 0ms;
    total = 5;
    loadAndSettle();
    EXPECT_EQ(provider->matches()->size(), 5);
    release(2s);
    // Waiting for the calls to end and draining the events gives the late page its chance to do
    // harm; checking sooner would prove nothing.
    ASSERT_TRUE(waitUntil([] { return HttpCall::liveCount() == 0; }));
    test::drainEvents();
    EXPECT_EQ(provider->matches()->size(), 5) << "the earlier load's late page is dropped";
}

TEST_F(GameAnalysisProviderTest, MatchesWithoutAReplayAreHeldButNeverListed)
{
    // One match in the first page and one in the second, so both ways into the list are tested.
    noReplay = {1, 25};
    loadAndSettle();
    moreAndSettle();
    QList<QString> expected = idRange(0, 40);
    expected.removeAll(id(1));
    expected.removeAll(id(25));
    EXPECT_EQ(ids(provider->matches()), expected);
    EXPECT_FALSE(ids(provider->recentMatches()).contains(id(1)));
    EXPECT_EQ(provider->recentMatches()->size(), 19);
    // The loaded analysis keeps its 20 entries with match 1 among them, while the recent list
    // built from the first page shows 19.
    EXPECT_EQ(provider->gameAnalysis()->matches.size(), 20);
}

TEST_F(GameAnalysisProviderTest, AnotherPlayerClearsEverythingAndNothingIsAskedForTheOldOne)
{
    loadAndSettle();
    holdFurther = 1s;
    provider->loadMoreMatches();
    ASSERT_TRUE(waitUntil([&] { return offsetsAsked().size() == 2; }));
    const int before = notified;
    provider->updateAuth(QStringLiteral("tok-2"), kPlayerB);
    EXPECT_GT(notified, before);
    EXPECT_EQ(provider->state(), GameAnalysisState::initial);
    EXPECT_FALSE(provider->gameAnalysis());
    EXPECT_FALSE(provider->matches());
    EXPECT_FALSE(provider->pagination());
    EXPECT_FALSE(provider->isLoadingMore());
    EXPECT_TRUE(provider->needsRefresh(kPlayerA));

    release(1s);
    ASSERT_TRUE(waitUntil([] { return HttpCall::liveCount() == 0; }));
    test::drainEvents();
    EXPECT_FALSE(provider->matches()) << "the old player's page is dropped";
    provider->silentRefresh();
    provider->loadMoreMatches();
    test::drainEvents();
    // Still the two requests from before the switch. Changing player loads nothing by itself, and
    // with no page loaded neither a refresh nor paging has anything to go on from.
    EXPECT_EQ(offsetsAsked(kPlayerA).size(), 2);
    EXPECT_TRUE(offsetsAsked(kPlayerB).isEmpty());

    // Signing out clears too, and leaves nothing to load with.
    provider->updateAuth(QString(), QString());
    EXPECT_FALSE(provider->hasRepository());
}

} // namespace
