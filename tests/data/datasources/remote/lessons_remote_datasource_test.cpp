/*
 * Checks how the lessons data source turns HTTP answers into availability states and request
 * results, over a real loopback server. SetUp starts the server and points the lessons base URL at
 * it; each table row then installs one answer, makes one call and compares the whole result.
 * Availability rows also check the breadcrumb the data source leaves, while request rows check
 * that a single empty POST was sent. The last tests cover a refused connection and ids that must
 * not reach the network.
 */
#include "data/datasources/remote/lessons_remote_datasource.h"

#include "lessons_test_support.h"
#include "loopback_http_server.h"
#include "wait.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

using A = LessonAvailability;

// Carries a query string on purpose: the ready results expect this exact text back, so dropping or
// re-encoding the query would fail them.
const QString kViewer = QStringLiteral("https://lessons.example/v/lesson.html?X-Goog-Signature=abc");

// A lesson document with the given module status, top-level status and card.
QByteArray lessonDocument(const QByteArray &moduleStatus, const QByteArray &topStatus, const QByteArray &card = "{}",
                          const QByteArray &url = kViewer.toUtf8())
{
    // The JSON is joined as plain text with no escaping, so the arguments must already be valid
    // inside it, and the card must be a complete JSON value.
    QByteArray module = "{\"signed_urls\":{\"visual_html\":\"" + url + "\"}";
    // An empty status leaves the key out altogether instead of sending an empty string, which lets
    // a row test a missing status.
    if (!moduleStatus.isEmpty())
        module += ",\"status\":\"" + moduleStatus + "\"";
    module += "}";
    QByteArray doc = "{\"match_id\":7000000001,\"hero_id\":1,\"modules\":{\"lane_lessons\":" + module + "},\"card\":" + card;
    if (!topStatus.isEmpty())
        doc += ",\"status\":\"" + topStatus + "\"";
    return doc + "}";
}

// The other fields keep their defaults, so comparing with this value also catches a field that was
// filled when it should have stayed absent.
LessonFetchResult fetchOf(A availability)
{
    LessonFetchResult result;
    result.availability = availability;
    return result;
}

// Start and end are the view window. Rows whose card has no window expect 0 and 600, the values
// used when the document gives none.
LessonFetchResult readyWith(qint64 start, qint64 end, QList<LessonMoment> moments = {}, qint64 lessons = 0)
{
    LessonFetchResult result = fetchOf(A::Ready);
    result.review = LessonReviewModel{QStringLiteral("complete"), kViewer, lessons, moments, start, end};
    return result;
}

class LessonsRemoteDataSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server must be listening before its URL is read, since the port is part of it. A
        // fatal failure here makes the test framework skip the test body.
        ASSERT_TRUE(server.listen());
        baseUrl.emplace(server.url());
    }

    // Builds a new data source for each call. fetch() and request() use it as a temporary that is
    // gone before they start waiting, so a network answer has to arrive without it.
    LessonsRemoteDataSourceImpl source(const QString &token = QStringLiteral("key-1"))
    {
        return LessonsRemoteDataSourceImpl(BackendHttpClient::lessonsApi(NetworkSinks{}, token),
                                           [this](const QString &message) { breadcrumbs << message; });
    }

    LessonFetchResult fetch(const QString &matchId = kLessonMatchId, const QString &steamId = kLessonSteamId)
    {
        std::optional<LessonFetchResult> result;
        source().getLaneLessons(matchId, steamId, &context, [&](const LessonFetchResult &r) { result = r; });
        // The callback writes to a local by reference, so the helper has to wait here before it
        // returns.
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        // A is None also for real answers, so after a time-out it is the failed wait above, not
        // the returned value, that tells the two apart.
        return result.value_or(fetchOf(A::None));
    }

    LessonRequestResult request(const QString &matchId = kLessonMatchId, const QString &steamId = kLessonSteamId)
    {
        std::optional<LessonRequestResult> result;
        source().requestLaneLesson(matchId, steamId, &context, [&](const LessonRequestResult &r) { result = r; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(LessonRequestResult{});
    }

    // Declared before the base URL override, so the override is undone first and the server goes
    // away after it.
    LoopbackHttpServer server;
    std::optional<LessonsBaseUrl> baseUrl; // set once the server listens
    QObject context;
    QStringList breadcrumbs;
};

// One availability answer with the full result expected from it. The name is shown in the trace
// when a row fails.
struct AvailabilityCase {
    const char *name;
    HttpResponse answer;
    LessonFetchResult expected;
    // Only a prefix, because the text after the colon is the error's own wording. A null pointer
    // means the row must leave no breadcrumb at all.
    const char *breadcrumb; // the start of the one expected, or none
};

TEST_F(LessonsRemoteDataSourceTest, AvailabilityAnswersTurnIntoStates)
{
    // The document for this value sends a limit of 5.9 and a stage label "x". The limit is cut to
    // 5, and the label is expected to stay absent because the state is requestable.
    LessonFetchResult requestable = fetchOf(A::Requestable);
    requestable.used = 2;
    requestable.limit = 5;
    requestable.period = QStringLiteral("month");
    requestable.retryOfFailed = true;
    requestable.message = QStringLiteral("Try it");
    // Its document also sends a used count of 1, which is expected to stay absent: the quota is
    // not carried while generating.
    LessonFetchResult generating = fetchOf(A::Generating);
    generating.stageIndex = 2;
    generating.stageTotal = 4;
    LessonFetchResult generatingTop = fetchOf(A::Generating);
    LessonFetchResult fromGone = fetchOf(A::Requestable);
    fromGone.message = QStringLiteral("Replay kept");
    // What is left of six entries sent: the one without a time, the one with a null time and the
    // bare 7 are skipped. The numeric time 240 becomes the text "240", its missing label becomes
    // an empty string, and its danger of 1 does not count as true.
    const QList<LessonMoment> moments{{QStringLiteral("1:30"), QStringLiteral("First blood"), true},
                                      {QStringLiteral("240"), QString(), false},
                                      {QStringLiteral("5:00"), QStringLiteral("Tower dive"), false}};

    // Window rows show how defaults fill gaps: [90] gives 90 to 600, [30.9,601.5] gives 30 to 601,
    // and [10,"900"] loses its text and gives 10 to 600. Wrong types are treated unevenly: a list
    // where an object belongs is ignored quietly, but a text in a numeric key makes the whole
    // answer unreachable.
    const QList<AvailabilityCase> cases{
        {"a complete module is ready whatever the top status says",
         HttpResponse::json(200, lessonDocument("complete", "generating")), readyWith(0, 600), nullptr},
        {"top ready without a page URL is nothing",
         HttpResponse::json(200, R"({"status":"ready","modules":{"lane_lessons":{"status":"complete","signed_urls":{}}}})"),
         fetchOf(A::None), nullptr},
        {"a generating module without a top status is nothing",
         HttpResponse::json(200, lessonDocument("generating", "")), fetchOf(A::None), nullptr},
        {"a generating module with a top generating status is generating",
         HttpResponse::json(200, lessonDocument("generating", "generating")), generatingTop, nullptr},
        {"a JSON list is nothing, quietly", HttpResponse::json(200, R"([{"status":"ready"}])"), fetchOf(A::None),
         nullptr},
        {"requestable carries its quota and the failed attempt",
         HttpResponse::json(200, R"({"status":"requestable","message":"Try it","retry_of_failed":true,
                                    "requests":{"used":2,"limit":5.9,"period":"month"},"stage_label":"x"})"),
         requestable, nullptr},
        {"retry_of_failed counts only when it is JSON true",
         HttpResponse::json(200, R"({"status":"requestable","retry_of_failed":"true","requests":[1]})"),
         fetchOf(A::Requestable), nullptr},
        {"an empty stage label is absent",
         HttpResponse::json(200, R"({"status":"generating","stage_label":"","stage_index":2,"stage_total":4,
                                    "requests":{"used":1}})"),
         generating, nullptr},
        {"a view window of one number ends at 600",
         HttpResponse::json(200, lessonDocument("complete", "", R"({"view_window":[90]})")), readyWith(90, 600),
         nullptr},
        {"view window numbers lose their fraction",
         HttpResponse::json(200, lessonDocument("complete", "", R"({"view_window":[30.9,601.5]})")),
         readyWith(30, 601), nullptr},
        {"a text in the view window is ignored",
         HttpResponse::json(200, lessonDocument("complete", "", R"({"view_window":[10,"900"]})")),
         readyWith(10, 600), nullptr},
        {"moments without a time are skipped; a text danger is no danger",
         HttpResponse::json(200, lessonDocument("complete", "", R"({"lesson_count":3,"moments":[
             {"time":"1:30","label":"First blood","danger":true},{"label":"no time"},{"time":null},
             {"time":240,"danger":1},7,{"time":"5:00","label":"Tower dive","danger":"true"}]})")),
         readyWith(0, 600, moments, 3), nullptr},
        {"a text in a number key is unreadable",
         HttpResponse::json(200, R"({"status":"requestable","requests":{"used":"2","limit":5}})"),
         fetchOf(A::Unreachable), "lessons: unexpected availability error for 7000000001: "},
        {"a text hero id makes a lesson unreadable",
         HttpResponse::json(200, R"({"hero_id":"1","modules":{"lane_lessons":{"status":"complete",
                                    "signed_urls":{"visual_html":"https://l.example/x"}}}})"),
         fetchOf(A::Unreachable), "lessons: unexpected availability error for 7000000001: "},
        {"410 with a requestable document", HttpResponse::json(410, R"({"status":"requestable","message":"Replay kept"})"),
         fromGone, nullptr},
        {"410 with an empty body is expired", HttpResponse::text(410, ""), fetchOf(A::Expired), nullptr},
        {"404 is nothing", HttpResponse::json(404, R"({"error":"not found"})"), fetchOf(A::None), nullptr},
        {"500 is unreachable", HttpResponse::json(500, R"({"error":"boom"})"), fetchOf(A::Unreachable),
         "lessons: availability fetch failed for 7000000001 (code 500): "},
    };
    for (const AvailabilityCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Both logs are emptied for every row, so the counts below belong to this row alone.
        breadcrumbs.clear();
        server.clearLog();
        server.route("GET", lessonsAvailabilityPath(), c.answer);
        EXPECT_EQ(fetch(), c.expected);
        // Holds for the 500 row too, so a failed availability fetch must not be sent again before
        // it answers.
        ASSERT_EQ(server.requestCount(lessonsAvailabilityPath()), 1);
        // Quiet rows end here; the checks below would read the first entry of an empty list.
        if (!c.breadcrumb) {
            EXPECT_TRUE(breadcrumbs.isEmpty()) << breadcrumbs.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(breadcrumbs.size(), 1);
        EXPECT_TRUE(breadcrumbs.first().startsWith(QString::fromUtf8(c.breadcrumb)))
            << breadcrumbs.first().toStdString();
        // The breadcrumb may name the match, as the expected prefixes do, but must not give away
        // the player's Steam id.
        EXPECT_FALSE(breadcrumbs.first().contains(kLessonSteamId)) << breadcrumbs.first().toStdString();
    }
    // The log was cleared at the start of each row, so this is the request of the last row.
    const HttpRequest sent = server.requests().constLast();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.target, lessonsAvailabilityPath()) << "no query";
    EXPECT_EQ(sent.header("X-API-Key"), "key-1");
}

// One answer to the POST with its result. The expected values are written in field order:
// accepted, availability, message, used, limit.
struct RequestCase {
    const char *name;
    HttpResponse answer;
    LessonRequestResult expected;
};

// The HTTP status and the body decide together. A "queued" body is accepted with 202 but not
// eligible with 200, and a 409 is accepted only when its body says generating.
TEST_F(LessonsRemoteDataSourceTest, RequestAnswersTurnIntoResultsAfterOnePost)
{
    using R = LessonsRemoteDataSourceImpl;
    // The quota is expected only from the 202 and 429 rows; the 200 ready row sends a used count
    // of 1 and still expects none. A message from the server replaces the fixed text, as the 429
    // and 503 rows show, and the fixed text is used when there is none.
    const QList<RequestCase> cases{
        {"202 is accepted and generating, with the quota",
         HttpResponse::json(202, R"({"status":"queued","requests":{"used":3,"limit":5}})"),
         {true, A::Generating, std::nullopt, 3, 5}},
        {"409 saying generating is accepted", HttpResponse::json(409, R"({"status":"generating"})"),
         {true, A::Generating, std::nullopt, std::nullopt, std::nullopt}},
        {"200 ready is accepted", HttpResponse::json(200, R"({"status":"ready","requests":{"used":1}})"),
         {true, A::Ready, std::nullopt, std::nullopt, std::nullopt}},
        {"200 with another status is not eligible", HttpResponse::json(200, R"({"status":"queued"})"),
         {false, A::None, R::kNotEligible, std::nullopt, std::nullopt}},
        {"429 with a message and the quota",
         HttpResponse::json(429, R"({"message":"Five of five used","requests":{"used":5,"limit":5}})"),
         {false, A::Requestable, QStringLiteral("Five of five used"), 5, 5}},
        {"429 without a message", HttpResponse::json(429, R"({"status":"limit"})"),
         {false, A::Requestable, R::kQuotaReached, std::nullopt, std::nullopt}},
        {"410", HttpResponse::json(410, "{}"), {false, A::Expired, R::kTooOld, std::nullopt, std::nullopt}},
        {"409", HttpResponse::json(409, "[]"), {false, A::None, R::kCarryOnly, std::nullopt, std::nullopt}},
        {"403", HttpResponse::text(403, "forbidden"), {false, A::None, R::kOwnMatchesOnly, std::nullopt, std::nullopt}},
        {"500", HttpResponse::json(500, "{}"), {false, A::Requestable, R::kServerBusy, std::nullopt, std::nullopt}},
        {"503 is not retried", HttpResponse::json(503, R"({"message":"Later"})"),
         {false, A::Requestable, QStringLiteral("Later"), std::nullopt, std::nullopt}},
        {"a text quota is unreadable", HttpResponse::json(202, R"({"requests":{"used":"3","limit":5}})"),
         {false, A::Requestable, R::kSomethingWentWrong, std::nullopt, std::nullopt}},
    };
    for (const RequestCase &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearLog();
        server.route("POST", lessonsRequestPath(), c.answer);
        EXPECT_EQ(request(), c.expected);
        // Counts requests to every path, not just this one, so a repeated POST or an extra
        // availability fetch would both fail the row. A repeat could use up the player's quota
        // twice.
        ASSERT_EQ(server.requests().size(), 1);
        const HttpRequest sent = server.requests().constFirst();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.target, lessonsRequestPath());
        EXPECT_TRUE(sent.body.isEmpty());
    }
}

TEST_F(LessonsRemoteDataSourceTest, RefusedConnectionAsksToCheckIt)
{
    // Listening briefly makes the system hand out a free port. Once closed, nothing answers there
    // and the connection is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    // Replaces the base URL set in SetUp for the rest of the test. The trailing slash is needed
    // because LessonsBaseUrl cuts off the last character.
    LessonsBaseUrl nowhere(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    EXPECT_EQ(request(), (LessonRequestResult{false, A::Requestable, LessonsRemoteDataSourceImpl::kNotReachable,
                                             std::nullopt, std::nullopt}));
}

// Both ids are pasted into the URL path, so a slash, a dot segment, an encoded slash such as %2F
// or an empty id could address something else. They are answered locally, with None or not
// eligible.
TEST_F(LessonsRemoteDataSourceTest, IdsThatCouldChangeThePathSendNothing)
{
    const LessonRequestResult notEligible{false, A::None, LessonsRemoteDataSourceImpl::kNotEligible, std::nullopt,
                                          std::nullopt};
    const QList<QPair<QString, QString>> ids{{QStringLiteral("../x"), kLessonSteamId},
                                             {kLessonMatchId, QStringLiteral("1/2")},
                                             {QStringLiteral("700%2F1"), kLessonSteamId},
                                             {QString(), kLessonSteamId}};
    for (const auto &[matchId, steamId] : ids) {
        SCOPED_TRACE((matchId + " / " + steamId).toStdString());
        EXPECT_EQ(fetch(matchId, steamId), fetchOf(A::None));
        EXPECT_EQ(request(matchId, steamId), notEligible);
    }
    // Lets queued events run first, so that a request sent late would still show up in the count.
    drainEvents();
    EXPECT_EQ(server.requests().size(), 0);
    // Nothing is cleared inside the loop, so this covers every pair of ids: a refused id is an
    // ordinary answer and not an error to log.
    EXPECT_TRUE(breadcrumbs.isEmpty());
}

} // namespace
