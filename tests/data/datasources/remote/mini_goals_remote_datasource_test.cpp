/*
 * Tests the mini-goals fetch against an in-process backend, looking at three results together: the
 * document handed to the callback, the tagged console lines and the errors reported to the sink.
 * The fixture's fetch() runs one call to its end and keeps the console lines it printed for the
 * test to check. Single tests cover ids that are refused and a readable document; a parameterised
 * suite covers answers that count as unavailable.
 */
#include "console_capture.h"
#include "core/network/backend_http_client.h"
#include "core/network/http_call.h"
#include "data/datasources/remote/mini_goals_remote_datasource.h"
#include "fake_backend.h"
#include "fake_services.h"
#include "wait.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

constexpr BackendRole kMiniGoalsHost = BackendRole::CloudFunctions;
const QByteArray kMiniGoalsPath = "/stats-api-dev/player/76561198012345678/minigoals";

class MiniGoalsRemoteDataSourceTest : public ::testing::Test {
protected:
    // Waits while the members still exist, so no call is left running against a backend that is
    // being torn down.
    ~MiniGoalsRemoteDataSourceTest() override { EXPECT_TRUE(waitUntil([] { return HttpCall::liveCount() == 0; })); }

    // The answer to one fetch, with the "[MiniGoals]" lines it printed.
    std::optional<MiniGoalsDocument> fetch(const QString &steamId = QStringLiteral("76561198012345678"))
    {
        // Must exist before the fetch starts, since the refusal of a bad id may be printed during
        // the call itself.
        ConsoleCapture console;
        // A separate flag is needed because an empty answer is a valid result: waiting for the
        // document to appear would never end for the unavailable cases.
        bool ended = false;
        std::optional<MiniGoalsDocument> answer;
        source.fetchMiniGoals(steamId, &context, [&](const std::optional<MiniGoalsDocument> &document) {
            answer = document;
            ended = true;
        });
        EXPECT_FALSE(ended) << "answered on a later turn";
        EXPECT_TRUE(waitUntil([&] { return ended; }));
        // Other output of the process is dropped, so the tests can compare exact line counts.
        lines = console.lines().filter(QStringLiteral("[MiniGoals]"));
        return answer;
    }
    QStringList reasons() const
    {
        QStringList all;
        // A report without a reason is kept as an empty string, so it still makes the list differ
        // from an empty one.
        for (const auto &error : errors.errors)
            all.append(error.reason.value_or(QString()));
        return all;
    }
    void answer(HttpResponse response) { backend.reply("GET", kMiniGoalsPath, std::move(response), kMiniGoalsHost); }

    FakeBackend backend;
    // Declared before the source, which is given its address, and so destroyed after it.
    RecordingErrorSink errors;
    MiniGoalsRemoteDataSourceImpl source{BackendHttpClient::statsApi(NetworkSinks{}, QStringLiteral("mg-token")),
                                         &errors};
    QObject context;
    QStringList lines;
};

TEST_F(MiniGoalsRemoteDataSourceTest, ASteamIdThatIsNotDigitsIsNotSent)
{
    // Letters, an empty id and a path with dot segments are each refused before anything is sent.
    // A refusal prints one line but is not reported as an error.
    for (const QString &id : {QStringLiteral("abc"), QString(), QStringLiteral("765/../1")}) {
        EXPECT_FALSE(fetch(id)) << id.toStdString();
        EXPECT_EQ(lines, QStringList{QStringLiteral("[MiniGoals] Skipping fetch — invalid steamId \"%1\"").arg(id)});
    }
    EXPECT_EQ(backend.requestCount(), 0);
    EXPECT_TRUE(errors.errors.isEmpty());
}

TEST_F(MiniGoalsRemoteDataSourceTest, ADocumentIsReadWithTheSessionKey)
{
    answer(HttpResponse::json(200, R"({"schema_version":1,"steam_id":"765","roles":{"mid":[{"goals":["gpm"],)"
                                   R"("matches":[{"hits":{"gpm":true}}]}]},"rules":{"run_length":0,"hits_to_achieve":3.9}})"));
    const auto document = fetch();
    ASSERT_TRUE(document);
    // A run length of 0 is not usable and becomes 10, while 3.9 hits lose the fraction and become
    // 3.
    EXPECT_EQ(document->rules, (MiniGoalRules{10, 3}));
    ASSERT_TRUE(document->latestRunFor("mid"));
    // The run holds one match and "gpm" was hit in it, hence 1.
    EXPECT_EQ(document->latestRunFor("mid")->hitsFor("gpm"), 1);
    const auto requests = backend.requests("GET", kMiniGoalsPath, kMiniGoalsHost);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].header("X-API-Key"), "mg-token");
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_TRUE(errors.errors.isEmpty());
}

// One answer that yields no document. The name becomes part of the test's name, so it must be
// unique and hold only letters, digits and underscores.
struct UnavailableRow {
    const char *name;
    int status;
    QByteArray body;
    QString line;   // the one "[MiniGoals]" line
    QString reason; // the report, or none
};

class MiniGoalsUnavailableTest : public MiniGoalsRemoteDataSourceTest,
                                 public ::testing::WithParamInterface<UnavailableRow> {};

TEST_P(MiniGoalsUnavailableTest, AnswersNoneWithOneLineAndAtMostOneReport)
{
    const UnavailableRow &row = GetParam();
    answer(HttpResponse::json(row.status, row.body));
    EXPECT_FALSE(fetch());
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    // A prefix is enough, because some lines end in error details that the rows leave out.
    EXPECT_TRUE(lines[0].startsWith(row.line)) << lines[0].toStdString();
    // Compares the whole list, so a second report fails the row, and so does any report where the
    // row expects none.
    EXPECT_EQ(reasons(), row.reason.isEmpty() ? QStringList{} : QStringList{row.reason});
}

// A document needs both schema_version and an object under roles, and a status of 200: the same
// kind of body with 202 is refused. The line lists at most six keys in document order, so the row
// with seven drops "a". Only a parse failure and an HTTP error are reported; an answer of an
// unexpected shape is just printed.
INSTANTIATE_TEST_SUITE_P(
    Rows, MiniGoalsUnavailableTest,
    ::testing::Values(
        UnavailableRow{"roles_only", 200, R"({"roles":{}})",
                       "[MiniGoals] 200 but not a mini-goals document (keys=[roles]) — treating as unavailable", {}},
        UnavailableRow{"seven_keys_listed_six", 200, R"({"g":1,"f":1,"e":1,"d":1,"c":1,"b":1,"a":1})",
                       "[MiniGoals] 200 but not a mini-goals document (keys=[g, f, e, d, c, b]) —", {}},
        UnavailableRow{"roles_as_list", 200, R"({"schema_version":1,"roles":[]})",
                       "[MiniGoals] 200 but not a mini-goals document (keys=[schema_version, roles])", {}},
        UnavailableRow{"body_is_a_list", 200, R"([1,2])", "[MiniGoals] Unexpected response: status=200 type=array",
                       {}},
        UnavailableRow{"other_success", 202, R"({"schema_version":1,"roles":{}})",
                       "[MiniGoals] Unexpected response: status=202 type=object", {}},
        UnavailableRow{"rules_as_text", 200, R"({"schema_version":1,"roles":{},"rules":{"run_length":"10"}})",
                       "[MiniGoals] Unexpected failure: ", "mini_goals_parse_failed"},
        UnavailableRow{"not_found", 404, R"({"error":"none"})", "[MiniGoals] Fetch failed: ",
                       "mini_goals_fetch_failed"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
