/*
 * Checks a provider that loads match analyses on request, keeps them in memory and collects trend
 * statuses for lists of matches in the background. The fixture gives it a scripted repository, a
 * manual clock and a lifecycle, so a test decides when answers, time and visibility change. A
 * script that returns nothing, or no script, leaves a call held until the test answers it by its
 * index in the call list. Events are drained after a step so that its answers and follow-up
 * requests have been handled before state is checked.
 */
#include "presentation/providers/pga_detail_provider.h"

#include "fake_pga_detail.h"
#include "manual_clock.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;
using namespace std::chrono_literals;

namespace {

const QString kPgaProviderSteamId = QStringLiteral("76561198000000001");

// The defaults describe a finished win: an empty status with "won" gives the trend status {false,
// true}.
PGADetailResult pgaFound(const QString &status = QString(), const QString &result = QStringLiteral("won"))
{
    return PGADetailResult::success(pgaRecordWith(status, result));
}

// The failure that is worth retrying, in contrast to a ServerFailure, which the provider records
// as final.
PGADetailResult pgaProcessing()
{
    return PGADetailResult::error(PgaProcessingFailure());
}

// The provider over a scripted repository, on the manual clock, with a lifecycle the test moves.
class PGADetailProviderTest : public ::testing::Test {
protected:
    PGADetailProviderTest()
    {
        PGADetailProvider::Dependencies with;
        // Runs once for each build of the data stack. It hands out the same repository every time,
        // so the call list and any held answers carry on across a change of credentials.
        with.makeRepository = [this](const QString &token) {
            tokens << token;
            return repository;
        };
        with.lifecycle = &lifecycle;
        with.clock = &clock;
        provider = std::make_unique<PGADetailProvider>(with);
        QObject::connect(provider.get(), &ChangeNotifier::changed, [this] { ++notifications; });
        provider->updateAuth(QStringLiteral("pga-token"), kPgaProviderSteamId);
    }

    // Held answers keep the provider's walks, and those the repository: let both go.
    ~PGADetailProviderTest() override { repository->calls.clear(); }

    void load(const QString &matchId)
    {
        provider->loadPGADetails(matchId, kPgaProviderSteamId);
        drainEvents();
    }

    // The provider keeps plain pointers to the clock and the lifecycle, and its callbacks write to
    // the token list and the counter. It is declared last so that it is destroyed before them.
    ManualClock clock;
    AppLifecycle lifecycle;
    std::shared_ptr<ScriptedPGADetailRepository> repository = std::make_shared<ScriptedPGADetailRepository>();
    QStringList tokens;
    int notifications = 0;
    std::unique_ptr<PGADetailProvider> provider;
};

TEST(PGADetailProviderRulesTest, FetchableIdsTrendStatusesAndRetryDelays)
{
    // Blanks around the number are tolerated, but the rest must be plain digits with a value above
    // zero: "+5" is refused although its value is positive.
    const struct {
        QString id;
        bool fetchable;
    } ids[] = {{" 42 ", true}, {"1", true}, {"0", false}, {"-5", false}, {"abc", false},
               {"", false},    {"+5", false}, {"../x", false}};
    for (const auto &row : ids)
        EXPECT_EQ(PGADetailProvider::isFetchableMatchId(row.id), row.fetchable) << row.id.toStdString();

    // The first part is set by any non-empty status here, "failed" as much as "pending". The
    // second is the outcome, read without regard to case and left empty when the result is blank.
    const struct {
        QString status;
        QString result;
        PgaTrendStatus expected;
    } statuses[] = {{"", "Won", {false, true}},
                    {"", "lost", {false, false}},
                    {"", "", {false, std::nullopt}},
                    {"pending", "won", {true, true}},
                    {"failed", "", {true, std::nullopt}}};
    for (const auto &row : statuses)
        EXPECT_EQ(PgaTrendStatus::of(pgaRecordWith(row.status, row.result)), row.expected)
            << row.status.toStdString() << "/" << row.result.toStdString();

    // The delay starts at 120 s and doubles with each attempt after the first, so three attempts
    // give 120 * 4 = 480 s. It stops growing at 1920 s, where nine attempts would otherwise give
    // 30720 s. Zero attempts count as one.
    const std::pair<int, std::chrono::seconds> delays[] = {{0, 120s}, {1, 120s},  {2, 240s},  {3, 480s},
                                                            {4, 960s}, {5, 1920s}, {9, 1920s}};
    for (const auto &[attempts, delay] : delays)
        EXPECT_EQ(PGADetailProvider::retryDelay(attempts), delay) << attempts;
}

TEST_F(PGADetailProviderTest, ALoadSetsTheStateAndTheSixteenthMatchEvictsTheFirstLoaded)
{
    repository->script = [](const QString &) { return pgaFound(); };
    load("1");
    EXPECT_EQ(provider->state(), PGADetailState::Loaded);
    ASSERT_TRUE(provider->currentAnalysis());
    EXPECT_EQ(provider->currentAnalysis(), provider->getPGAForMatch("1"));
    EXPECT_EQ(provider->currentMatchId(), "1");
    EXPECT_EQ(provider->trendStatusFor("1"), (PgaTrendStatus{false, true})) << "known without a preload";
    EXPECT_EQ(repository->calls.value(0).steamId, kPgaProviderSteamId);

    for (int id = 2; id <= 15; ++id)
        load(QString::number(id));
    load("1"); // a re-load keeps its place
    EXPECT_EQ(provider->cachedMatchIds().size(), 15);
    // The memory cache holds 15 matches and drops the one loaded first, not the one used longest
    // ago: "1" goes although it was loaded again just before.
    load("16");
    EXPECT_FALSE(provider->getPGAForMatch("1"));
    EXPECT_TRUE(provider->getPGAForMatch("2"));
    EXPECT_EQ(provider->cachedMatchIds().size(), 15);
    EXPECT_EQ(provider->cachedMatchIds().constLast(), "16");
}

TEST_F(PGADetailProviderTest, AFailureIsTheStateAndUnusableInputsSendNothing)
{
    repository->script = [](const QString &) { return PGADetailResult::error(ServerFailure("boom", "500")); };
    load("5");
    EXPECT_EQ(provider->state(), PGADetailState::Error);
    EXPECT_EQ(provider->failure(), Failure("boom", "500"));
    EXPECT_FALSE(provider->currentAnalysis());

    // A bad match id is refused before the repository is asked, yet it still becomes the current
    // match and replaces the earlier "boom" with a validation failure.
    load("abc");
    EXPECT_EQ(provider->state(), PGADetailState::Error);
    ASSERT_TRUE(provider->failure());
    EXPECT_EQ(provider->failure()->kind(), FailureKind::Validation);
    EXPECT_EQ(provider->failure()->code(), "no_match_id");
    EXPECT_EQ(provider->currentMatchId(), "abc");

    // A Steam id that could name another resource counts as missing.
    const int before = notifications;
    provider->loadPGADetails("6", "1/../2");
    provider->loadPGADetails("6", "");
    drainEvents();
    EXPECT_EQ(repository->matchIds(), QStringList{"5"});
    // A bad Steam id is quieter than a bad match id: listeners hear nothing of it.
    EXPECT_EQ(notifications, before);
}

TEST_F(PGADetailProviderTest, TheLatestLoadOwnsTheStateWhateverAnswersLast)
{
    load("100");
    load("200");
    ASSERT_EQ(repository->calls.size(), 2);
    // Call 1 belongs to match 200 and call 0 to match 100, so the answers arrive in the reverse
    // order of the loads.
    repository->answer(1, pgaFound("", "won"));
    drainEvents();
    repository->answer(0, pgaFound("", "lost"));
    drainEvents();
    EXPECT_EQ(provider->state(), PGADetailState::Loaded);
    EXPECT_EQ(provider->currentMatchId(), "200");
    EXPECT_EQ(provider->currentAnalysis(), provider->getPGAForMatch("200"));
    EXPECT_TRUE(provider->getPGAForMatch("100")) << "the earlier answer still fills the memory cache";
    EXPECT_EQ(provider->trendStatusFor("100"), (PgaTrendStatus{false, false}));

    // A failure of the earlier load does not touch the later one's state either.
    load("300");
    load("400");
    repository->answer(3, pgaFound());
    drainEvents();
    repository->answer(2, pgaProcessing());
    drainEvents();
    EXPECT_EQ(provider->state(), PGADetailState::Loaded);
    EXPECT_FALSE(provider->failure());
}

TEST_F(PGADetailProviderTest, CredentialsRebuildOnlyOnChangeAndANewSteamIdForgetsEverything)
{
    EXPECT_EQ(provider->dataStackBuilds(), 1);
    const int before = notifications;
    provider->updateAuth(QStringLiteral("pga-token"), kPgaProviderSteamId);
    EXPECT_EQ(provider->dataStackBuilds(), 1);
    EXPECT_EQ(notifications, before);

    // Gives each id its own fate: "1" is found, "2" earns a scheduled retry, and "3" stays open
    // across the change of credentials.
    repository->script = [](const QString &id) -> std::optional<PGADetailResult> {
        if (id == u"1")
            return pgaFound();
        if (id == u"2")
            return pgaProcessing();
        return std::nullopt; // held
    };
    load("1");
    provider->preloadTrendStatuses({"2"});
    drainEvents();
    ASSERT_TRUE(provider->trendRetryFor("2"));
    EXPECT_TRUE(provider->isRetryScheduled());
    load("3"); // never answered before the change

    provider->updateAuth(QStringLiteral("pga-token-2"), kPgaProviderSteamId);
    EXPECT_EQ(provider->dataStackBuilds(), 2);
    // The four cover everything since the count was taken, both loads and the preload included, so
    // a change in how often any of these notifies moves this number too.
    EXPECT_EQ(notifications, before + 4) << "the new token is announced";
    EXPECT_TRUE(provider->getPGAForMatch("1")) << "the same account keeps its analyses";

    // Only the Steam id differs now. That is enough for another build, which is why the second
    // token is listed twice, and it also clears analyses, statuses, retries and the current state.
    provider->updateAuth(QStringLiteral("pga-token-2"), QStringLiteral("76561198000000002"));
    EXPECT_EQ(tokens, (QStringList{"pga-token", "pga-token-2", "pga-token-2"}));
    EXPECT_FALSE(provider->getPGAForMatch("1"));
    EXPECT_FALSE(provider->trendStatusFor("1"));
    EXPECT_FALSE(provider->trendRetryFor("2"));
    EXPECT_TRUE(provider->keptTrendIds().isEmpty());
    EXPECT_FALSE(provider->isRetryScheduled());
    EXPECT_EQ(provider->state(), PGADetailState::Initial);
    EXPECT_FALSE(provider->currentAnalysis());

    // The last call is the held one for "3". It can still be answered because the rebuilt stack
    // uses the same repository object.
    repository->answer(repository->calls.size() - 1, pgaFound());
    drainEvents();
    EXPECT_FALSE(provider->getPGAForMatch("3")) << "the old account's late answer is dropped";
    EXPECT_EQ(provider->state(), PGADetailState::Initial);
}

TEST_F(PGADetailProviderTest, APreloadFetchesEachFetchableIdOnceInOrderOneAtATime)
{
    // The repeated "1", the empty id and "abc" are dropped, which leaves "1" and "2". The second
    // request goes out only after the first has its answer.
    provider->preloadTrendStatuses({"1", "1", "", "2", "abc"});
    drainEvents();
    EXPECT_EQ(repository->matchIds(), QStringList{"1"}) << "one at a time";
    repository->answer(0, pgaFound("pending"));
    drainEvents();
    EXPECT_EQ(repository->matchIds(), (QStringList{"1", "2"}));
    const int before = notifications;
    repository->answer(1, pgaFound("", "lost"));
    drainEvents();
    EXPECT_EQ(notifications, before + 1);
    EXPECT_EQ(provider->trendStatusFor("1"), (PgaTrendStatus{true, true}));
    EXPECT_EQ(provider->trendStatusFor("2"), (PgaTrendStatus{false, false}));
    EXPECT_FALSE(provider->getPGAForMatch("1")) << "statuses stay out of the memory cache";

    // A pending analysis is a status: never fetched again, never retried; nor is "abc".
    provider->preloadTrendStatuses({"1", "2", "abc"});
    drainEvents();
    EXPECT_EQ(repository->calls.size(), 2);
    EXPECT_FALSE(provider->isRetryScheduled());
    // An hour is longer than the largest retry delay of 1920 s, so a retry left over by mistake
    // would have run by now.
    clock.advance(3600s);
    drainEvents();
    EXPECT_EQ(repository->calls.size(), 2);
}

TEST_F(PGADetailProviderTest, AServerFailureIsFinalAndProcessingBacksOffByDoubling)
{
    repository->script = [](const QString &id) {
        return id == u"9" ? PGADetailResult::error(ServerFailure("boom", "500")) : pgaProcessing();
    };
    const Clock::TimePoint start = clock.now();
    provider->preloadTrendStatuses({"9", "7"});
    drainEvents();
    // A final failure leaves a record as well; its retryable flag is what keeps the match out of
    // later rounds.
    ASSERT_TRUE(provider->trendRetryFor("9"));
    EXPECT_FALSE(provider->trendRetryFor("9")->retryable);
    EXPECT_EQ(provider->trendRetryFor("9")->attempts, 1);

    // Each round stops 1 ms short of the due time, then crosses it. The delays are 120, 240 and
    // 480 s, counted from the latest failure and not from the first request.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const std::optional<PgaTrendRetry> retry = provider->trendRetryFor("7");
        ASSERT_TRUE(retry);
        EXPECT_TRUE(retry->retryable);
        EXPECT_EQ(retry->attempts, attempt);
        const auto delay = PGADetailProvider::retryAt(*retry) - retry->at;
        EXPECT_EQ(delay, 120s * (1 << (attempt - 1)));
        const qsizetype calls = repository->calls.size();
        clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(delay) - 1ms);
        drainEvents();
        EXPECT_EQ(repository->calls.size(), calls) << "not before it is due";
        clock.advance(1ms);
        drainEvents();
        EXPECT_EQ(repository->calls.size(), calls + 1);
        EXPECT_EQ(repository->calls.constLast().matchId, "7") << "the final failure is skipped";
    }
    EXPECT_EQ(provider->trendRetryFor("7")->attempts, 4);
    // The fourth failure comes after all three waits: 120 + 240 + 480 = 840 s.
    EXPECT_EQ(provider->trendRetryFor("7")->at - start, 840s);

    // Releasing the ids cancels the waiting timer but keeps the failure records, so the attempt
    // count is not lost.
    provider->releaseTrendIds();
    EXPECT_FALSE(provider->isRetryScheduled());
    EXPECT_TRUE(provider->trendRetryFor("7")) << "records stay";
}

TEST_F(PGADetailProviderTest, RetriesWaitWhileHiddenAndRunOneSecondAfterTheReturn)
{
    lifecycle.setState(LifecycleState::Resumed);
    repository->script = [](const QString &) { return pgaProcessing(); };
    provider->preloadTrendStatuses({"7"});
    drainEvents();
    EXPECT_TRUE(provider->isRetryScheduled());

    // Hiding takes the timer off the clock instead of letting it fire unheard. The 600 s that
    // follow pass the 120 s due time without a request.
    lifecycle.setState(LifecycleState::Hidden);
    EXPECT_FALSE(provider->isRetryScheduled());
    EXPECT_EQ(clock.pendingTimers(), 0);
    clock.advance(600s);
    drainEvents();
    EXPECT_EQ(repository->calls.size(), 1);

    lifecycle.setState(LifecycleState::Inactive); // still visible
    EXPECT_TRUE(provider->isRetryScheduled());
    // The retry is long overdue on return, but it waits one more second instead of running at
    // once.
    clock.advance(999ms);
    drainEvents();
    EXPECT_EQ(repository->calls.size(), 1);
    clock.advance(1ms);
    drainEvents();
    EXPECT_EQ(repository->calls.size(), 2);

    // After disposal a lifecycle change must not bring the timer back.
    provider->dispose();
    EXPECT_FALSE(provider->isRetryScheduled());
    lifecycle.setState(LifecycleState::Resumed);
    EXPECT_FALSE(provider->isRetryScheduled());
}

TEST_F(PGADetailProviderTest, ALoadedMatchLosesItsRetryAndTheTimerWaitingForIt)
{
    repository->script = [](const QString &) { return pgaProcessing(); };
    provider->preloadTrendStatuses({"7"});
    drainEvents();
    ASSERT_TRUE(provider->isRetryScheduled());

    // The script is swapped while the retry is pending, so the direct load gets a real answer.
    // That answer supplies the status and removes the retry record, and with no other match
    // waiting the timer goes too.
    repository->script = [](const QString &) { return pgaFound("", "Won"); };
    load("7");
    EXPECT_FALSE(provider->trendRetryFor("7"));
    EXPECT_EQ(provider->trendStatusFor("7"), (PgaTrendStatus{false, true}));
    EXPECT_FALSE(provider->isRetryScheduled());
}

} // namespace
