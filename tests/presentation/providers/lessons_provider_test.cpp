/*
 * Runs a lessons provider against the real remote data source and a loopback HTTP service, and
 * checks when it fetches, polls, requests, gives up and drops an answer. A call goes from the
 * provider through a counting wrapper to the server; the answer comes back the same way, changes
 * what is stored for the match and is announced by the changed signal, on which most waits rest.
 * Time is split over two manual clocks: one makes polls fall due, the other releases answers that
 * a route delays. Tests script a route first, trigger a call, then wait, because the answers
 * arrive through the event loop.
 */
#include "presentation/providers/lessons_provider.h"

#include "../../data/datasources/remote/lessons_test_support.h"
#include "loopback_http_server.h"
#include "manual_clock.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

using A = LessonAvailability;

// The stage label marks an answer that came from a GET: the scripted POST answer has none, so a
// test can tell which of the two is stored.
const QByteArray kGenerating = R"({"status":"generating","stage_label":"Reading the replay"})";
// Two used requests here against three in the accepted POST answer and five in the refused one, so
// the stored figure shows where it came from.
const QByteArray kRequestable = R"({"status":"requestable","requests":{"used":2,"limit":5,"period":"month"}})";

// The real data source, counting the answers it hands on (late ones included).
class CountingSource final : public LessonsRemoteDataSource {
public:
    // The counter is shared with the fixture and with every other source the provider builds, so
    // the total goes on across a change of sign-in.
    CountingSource(std::shared_ptr<LessonsRemoteDataSource> inner, std::shared_ptr<int> answers)
        : m_inner(std::move(inner)), m_answers(std::move(answers))
    {
    }
    // The callback holds the counter itself and not this object, so an answer can still be counted
    // after the provider has let go of the source. Counting and handing on happen in one call:
    // once a test sees the count rise, it can check what the provider did with the answer.
    void getLaneLessons(const QString &matchId, const QString &steamId, QObject *context, FetchDone done) override
    {
        m_inner->getLaneLessons(matchId, steamId, context, [answers = m_answers, done](const LessonFetchResult &r) {
            ++*answers;
            done(r);
        });
    }
    void requestLaneLesson(const QString &matchId, const QString &steamId, QObject *context, RequestDone done) override
    {
        m_inner->requestLaneLesson(matchId, steamId, context, [answers = m_answers, done](const LessonRequestResult &r) {
            ++*answers;
            done(r);
        });
    }

private:
    std::shared_ptr<LessonsRemoteDataSource> m_inner;
    std::shared_ptr<int> m_answers;
};

// The provider over the real data source and a loopback lessons service, its polls on a manual
// clock and its foreground on a lifecycle of its own. The service answers on its own manual clock,
// so that a test can hold an answer back.
class LessonsProviderTest : public ::testing::Test {
protected:
    // The order matters: the server listens before its URL is read, the routes exist before a call
    // can be made, and the signal is connected before the sign-in. A notification from the sign-in
    // may therefore be in the count already, which is why tests compare with an earlier value and
    // not with zero.
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        baseUrl.emplace(server.url());
        server.route("GET", lessonsAvailabilityPath(), HttpResponse::json(200, kGenerating));
        server.route("POST", lessonsRequestPath(), HttpResponse::json(202, R"({"requests":{"used":3,"limit":5}})"));
        // Polls are held back in every state but this one, so the tests start in the foreground.
        lifecycle.setState(LifecycleState::Resumed);
        LessonsProvider::Dependencies with;
        // Each build of a data source leaves its token in the list, so the list shows both how
        // often the provider rebuilt and with what: a sign-out after SetUp gives "tok-1" and then
        // an empty string.
        with.makeDataSource = [this](const QString &token) -> std::shared_ptr<LessonsRemoteDataSource> {
            tokens << token;
            return std::make_shared<CountingSource>(
                std::make_shared<LessonsRemoteDataSourceImpl>(BackendHttpClient::lessonsApi(NetworkSinks{}, token)),
                answers);
        };
        with.lifecycle = &lifecycle;
        with.clock = &clock;
        provider = std::make_unique<LessonsProvider>(with);
        QObject::connect(provider.get(), &LessonsProvider::changed, [this] { ++changes; });
        provider->updateAuth(QStringLiteral("tok-1"), kLessonSteamId);
    }

    // Counts GETs for the default player only; lesson requests and the other player's fetches are
    // left out.
    int fetches() const { return server.requestCount(lessonsAvailabilityPath()); }

    // Waits for the next notification.
    bool notified()
    {
        // The count is read on entry, so a notification that came earlier does not satisfy the
        // wait. Call this straight after the trigger, with no event processing in between.
        const int before = changes;
        return waitUntil([&] { return changes > before; });
    }

    // Turns the callback into a return value by running events until the answer is there. If none
    // comes, the failure is recorded and a default result returned; a fatal assertion is not
    // possible in a function that returns a value.
    LessonRequestResult request()
    {
        std::optional<LessonRequestResult> answer;
        provider->requestLesson(kLessonMatchId, nullptr, [&](const LessonRequestResult &r) { answer = r; });
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
        return answer.value_or(LessonRequestResult{});
    }

    // With nothing stored the marker message comes back in place of an empty optional, so a
    // comparison fails with a readable value.
    LessonFetchResult stored() const
    {
        LessonFetchResult nothing;
        nothing.message = QStringLiteral("nothing stored");
        return provider->availabilityFor(kLessonMatchId).value_or(nothing);
    }

    // Moves the clock to just before the pending poll (nothing is sent), then onto it, and waits
    // for the poll's answer to be stored.
    void expectPollAfter(std::chrono::milliseconds interval)
    {
        // For 10s the clock moves 9999ms, where a fetch would be early, and then 1ms. Together
        // that is exactly one interval, so calls can be chained without drift. The answer needs
        // the event loop, so the wait that follows the last step cannot miss it.
        const int before = fetches();
        clock.advance(interval - 1ms);
        drainEvents();
        ASSERT_EQ(fetches(), before) << "polled early";
        clock.advance(1ms);
        ASSERT_TRUE(notified());
        ASSERT_EQ(fetches(), before + 1);
    }

    ManualClock clock;
    ManualClock serverClock;
    // Built with a reference to the server clock, which must therefore be declared above it.
    LoopbackHttpServer server{QHostAddress::LocalHost, serverClock};
    std::optional<LessonsBaseUrl> baseUrl; // set once the server listens
    AppLifecycle lifecycle;
    QStringList tokens;
    std::shared_ptr<int> answers = std::make_shared<int>(0);
    int changes = 0;
    // Declared last and so destroyed first, while the clock and lifecycle it points to still
    // exist.
    std::unique_ptr<LessonsProvider> provider;
};

// The request alone stores a generating result, without a GET. Each poll then answers generating
// again, so only the poll limit can end the series.
TEST_F(LessonsProviderTest, AGenerationIsPolledFortyTimesThenGivenUp)
{
    const LessonRequestResult accepted = request();
    EXPECT_TRUE(accepted.accepted);
    EXPECT_EQ(stored().availability, A::Generating);
    EXPECT_EQ(stored().used, 3);
    EXPECT_EQ(stored().limit, 5);
    EXPECT_FALSE(stored().stageLabel) << "a request's answer carries no stage";

    for (int poll = 1; poll <= LessonsProvider::kMaxPolls; ++poll) {
        SCOPED_TRACE(poll);
        expectPollAfter(poll <= LessonsProvider::kFastPolls ? 10s : 60s);
        // The last poll's answer is replaced by the give-up result, which is why the count and the
        // stage are checked only up to the poll before it.
        if (poll < LessonsProvider::kMaxPolls) {
            ASSERT_EQ(provider->pollCount(kLessonMatchId), poll);
            ASSERT_EQ(stored().stageLabel, QStringLiteral("Reading the replay"));
        }
    }
    EXPECT_EQ(fetches(), 40);
    const LessonFetchResult gaveUp = stored();
    EXPECT_EQ(gaveUp.availability, A::Requestable);
    EXPECT_TRUE(gaveUp.retryOfFailed);
    EXPECT_EQ(gaveUp.message, LessonsProvider::kTakingLonger);
    EXPECT_FALSE(provider->hasPendingPoll(kLessonMatchId));
    // An hour is far beyond the longest interval of 60s, so a poll left behind would show up as
    // fetch 41.
    clock.advance(1h);
    drainEvents();
    EXPECT_EQ(fetches(), 40);

    // A new generation starts its schedule afresh.
    request();
    // This is fetch 41 in all but poll 1 of the new series, and it comes after 10s, not the 60s
    // the old series had reached.
    expectPollAfter(10s);
    EXPECT_EQ(provider->pollCount(kLessonMatchId), 1);
}

TEST_F(LessonsProviderTest, PollsPauseOutsideTheForegroundAndResumeWithAFetch)
{
    request();
    for (int poll = 1; poll <= 11; ++poll)
        expectPollAfter(10s);
    ASSERT_TRUE(provider->hasPendingPoll(kLessonMatchId));

    // Leaving the foreground takes the poll off the clock but remembers that one is owed; the two
    // flags tell these states apart.
    lifecycle.setState(LifecycleState::Inactive);
    EXPECT_FALSE(provider->hasPendingPoll(kLessonMatchId));
    EXPECT_TRUE(provider->isPollPaused(kLessonMatchId));
    clock.advance(10min);
    drainEvents();
    EXPECT_EQ(fetches(), 11);

    lifecycle.setState(LifecycleState::Resumed);
    ASSERT_TRUE(notified());
    EXPECT_EQ(fetches(), 12) << "a fetch at once";
    EXPECT_EQ(provider->pollCount(kLessonMatchId), 11) << "the extra fetch is not counted";
    // The resume fetch also sets the next poll a full interval later: fetch 13 is poll 12.
    expectPollAfter(10s);
    EXPECT_EQ(provider->pollCount(kLessonMatchId), 12);

    // Every state but resumed holds the poll back.
    for (LifecycleState away : {LifecycleState::Hidden, LifecycleState::Paused, LifecycleState::Detached}) {
        SCOPED_TRACE(lifecycleStateName(away).toStdString());
        lifecycle.setState(away);
        EXPECT_FALSE(provider->hasPendingPoll(kLessonMatchId));
        EXPECT_TRUE(provider->isPollPaused(kLessonMatchId));
        lifecycle.setState(LifecycleState::Resumed);
        ASSERT_TRUE(notified());
        EXPECT_TRUE(provider->hasPendingPoll(kLessonMatchId));
    }
    // Each of the three rounds added one uncounted resume fetch, so going back and forth does not
    // use up the poll limit.
    EXPECT_EQ(provider->pollCount(kLessonMatchId), 12);
}

TEST_F(LessonsProviderTest, EnsureLoadedFetchesOnlyWhatIsMissingOrBrieflyUnreachable)
{
    server.route("GET", lessonsAvailabilityPath(), HttpResponse::json(500, "{}"));
    provider->ensureLoaded(kLessonMatchId);
    // No events have run since the first call, so this one meets a load in progress and must not
    // send a second request.
    provider->ensureLoaded(kLessonMatchId);
    EXPECT_TRUE(provider->isLoading(kLessonMatchId));
    ASSERT_TRUE(notified());
    EXPECT_FALSE(provider->isLoading(kLessonMatchId));
    EXPECT_EQ(fetches(), 1) << "one load at a time";
    EXPECT_EQ(stored().availability, A::Unreachable);

    for (int count = 2; count <= 3; ++count) {
        provider->ensureLoaded(kLessonMatchId);
        ASSERT_TRUE(notified());
        EXPECT_EQ(fetches(), count);
        EXPECT_EQ(provider->unreachableCount(kLessonMatchId), count);
    }
    // Draining gives a wrongly sent request time to reach the server before the count is checked.
    provider->ensureLoaded(kLessonMatchId);
    drainEvents();
    EXPECT_FALSE(provider->isLoading(kLessonMatchId));
    EXPECT_EQ(fetches(), 3) << "three unreachable answers in a row stop the reloads";

    // A later answer of another kind resets the count; a stored requestable is not reloaded.
    server.route("GET", lessonsAvailabilityPath(), HttpResponse::json(200, kRequestable));
    // The outer optional says that the callback ran, the inner one holds its result, which is
    // empty when nobody is signed in.
    std::optional<std::optional<LessonFetchResult>> refreshed;
    // An explicit refresh is not bound by the limit of three: it sends fetch 4 where ensureLoaded
    // had stopped.
    provider->refreshAvailability(kLessonMatchId, nullptr,
                                  [&](const std::optional<LessonFetchResult> &r) { refreshed = r; });
    ASSERT_TRUE(waitUntil([&] { return refreshed.has_value(); }));
    ASSERT_TRUE(refreshed->has_value());
    EXPECT_EQ((*refreshed)->availability, A::Requestable);
    EXPECT_EQ(provider->unreachableCount(kLessonMatchId), 0);
    provider->ensureLoaded(kLessonMatchId);
    drainEvents();
    EXPECT_EQ(fetches(), 4);
    EXPECT_FALSE(provider->isLoading(kLessonMatchId));
}

TEST_F(LessonsProviderTest, RefusedRequestKeepsTheStoredResultAndNotifies)
{
    server.route("GET", lessonsAvailabilityPath(), HttpResponse::json(200, kRequestable));
    provider->ensureLoaded(kLessonMatchId);
    ASSERT_TRUE(notified());
    const LessonFetchResult before = stored();
    ASSERT_EQ(before.used, 2);

    server.route("POST", lessonsRequestPath(),
                 HttpResponse::json(429, R"({"message":"Limit","requests":{"used":5,"limit":5}})"));
    // The refusal's figures go to the caller only: the answer says 5 used, the stored result keeps
    // 2, and listeners hear of it exactly once.
    const int changesBefore = changes;
    const LessonRequestResult refused = request();
    EXPECT_FALSE(refused.accepted);
    EXPECT_EQ(refused.used, 5);
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(changes, changesBefore + 1);

    // Expired is stored with the answer's message; accepted as ready fetches the lesson.
    server.route("POST", lessonsRequestPath(), HttpResponse::json(410, "{}"));
    request();
    EXPECT_EQ(stored().availability, A::Expired);
    EXPECT_EQ(stored().message, LessonsRemoteDataSourceImpl::kTooOld);
    server.route("POST", lessonsRequestPath(), HttpResponse::json(200, R"({"status":"ready"})"));
    server.route("GET", lessonsAvailabilityPath(),
                 HttpResponse::json(200, R"({"modules":{"lane_lessons":{"status":"complete",
                                           "signed_urls":{"visual_html":"https://l.example/v"}}}})"));
    request();
    // Storing the lesson takes a second round trip after the request's own answer, so the wait is
    // for the state and not for the next notification.
    ASSERT_TRUE(waitUntil([&] { return stored().availability == A::Ready; }));
    EXPECT_EQ(stored().review->viewerUrl, QStringLiteral("https://l.example/v"));
}

TEST_F(LessonsProviderTest, AfterSignOutNothingIsSent)
{
    provider->updateAuth(QString(), QString());
    EXPECT_EQ(tokens, (QStringList{QStringLiteral("tok-1"), QString()}));
    const LessonRequestResult answer = request();
    EXPECT_EQ(answer, (LessonRequestResult{false, A::None, LessonsProvider::kNotSignedIn, std::nullopt, std::nullopt}));
    provider->ensureLoaded(kLessonMatchId);
    std::optional<std::optional<LessonFetchResult>> refreshed;
    provider->refreshAvailability(kLessonMatchId, nullptr,
                                  [&](const std::optional<LessonFetchResult> &r) { refreshed = r; });
    ASSERT_TRUE(waitUntil([&] { return refreshed.has_value(); }));
    EXPECT_FALSE(refreshed->has_value());
    EXPECT_FALSE(provider->isLoading(kLessonMatchId));
    // Covers GETs and POSTs over the whole test, so the sign-in in SetUp sends nothing either; the
    // request above was answered locally.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(LessonsProviderTest, AnAnswerForAnEarlierSteamIdIsDropped)
{
    const QString otherId = QStringLiteral("76561198000000002");
    HttpResponse held = HttpResponse::json(200, kRequestable);
    held.delay = 1s;
    server.route("GET", lessonsAvailabilityPath(), held);
    held.delay = 5s;
    server.route("GET", lessonsAvailabilityPath(otherId), held);

    provider->ensureLoaded(kLessonMatchId);
    // The request must have reached the server before the player changes, so that there really is
    // a late answer to drop.
    ASSERT_TRUE(waitUntil([&] { return fetches() == 1; }));
    provider->updateAuth(QStringLiteral("tok-2"), otherId);
    EXPECT_FALSE(provider->isLoading(kLessonMatchId));
    provider->ensureLoaded(kLessonMatchId);
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(lessonsAvailabilityPath(otherId)) == 1; }));

    // The first player's answer: dropped, and the second player's load still runs.
    const int changesBefore = changes;
    // Releases the first player's answer only; the second is due at 5s and follows with the 4s
    // further down.
    serverClock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return *answers == 1; }));
    EXPECT_EQ(changes, changesBefore);
    EXPECT_FALSE(provider->availabilityFor(kLessonMatchId));
    EXPECT_TRUE(provider->isLoading(kLessonMatchId));
    provider->ensureLoaded(kLessonMatchId);
    EXPECT_EQ(server.requestCount(lessonsAvailabilityPath(otherId)), 1);

    serverClock.advance(4s);
    ASSERT_TRUE(notified());
    EXPECT_EQ(stored().availability, A::Requestable);
    EXPECT_FALSE(provider->isLoading(kLessonMatchId));
}

TEST_F(LessonsProviderTest, SignInChangeAndDisposeStopEveryPoll)
{
    request();
    ASSERT_TRUE(provider->hasPendingPoll(kLessonMatchId));
    // Same player, new token: this alone drops the stored result along with its poll.
    provider->updateAuth(QStringLiteral("tok-2"), kLessonSteamId);
    EXPECT_FALSE(provider->hasPendingPoll(kLessonMatchId));
    EXPECT_FALSE(provider->availabilityFor(kLessonMatchId));
    EXPECT_EQ(tokens.constLast(), QStringLiteral("tok-2"));

    request();
    ASSERT_TRUE(provider->hasPendingPoll(kLessonMatchId));
    provider->dispose();
    EXPECT_FALSE(provider->hasPendingPoll(kLessonMatchId));
    // Going away and coming back would normally cause a fetch at once; after dispose the provider
    // must not react to it.
    lifecycle.setState(LifecycleState::Hidden);
    lifecycle.setState(LifecycleState::Resumed);
    clock.advance(10min);
    drainEvents();
    EXPECT_EQ(fetches(), 0);
}

} // namespace
