#include "perf_test_fixture.h"

#include "core/services/performance/perf_session_log.h"
#include "core/utils/ordered_json.h"
#include "core/utils/secret_redactor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

OrderedJsonObject summary(int n)
{
    OrderedJsonObject s;
    s.insert("uptime_ms", n);
    s.insert("phase", QStringLiteral("focused"));
    return s;
}

QByteArray filler(qint64 size)
{
    QByteArray bytes(size, 'x');
    bytes[size - 1] = '\n';
    return bytes;
}

QList<QByteArray> lines(const QByteArray &content)
{
    QList<QByteArray> out = content.split('\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

class PerfSessionLogTest : public ::testing::Test {
protected:
    ManualClock clock;
    ScopedClockOverride clockOverride{clock};
    TempDir dir;
    QString path = dir.filePath("support/perf_session.jsonl");
};

} // namespace

TEST_F(PerfSessionLogTest, WritesOneTimestampedLinePerAppendAndCreatesTheFolder)
{
    PerfSessionLog log(path);
    EXPECT_EQ(log.prevPath(), path + ".prev");
    auto first = log.append(summary(1));
    clock.advance(1500ms);
    log.append(summary(2)).waitForFinished(); // queued behind the first, in call order
    EXPECT_TRUE(first.isFinished());

    const QList<QByteArray> written = lines(dir.read("support/perf_session.jsonl"));
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[0], QByteArray(R"({"ts":"2026-01-01T12:00:00.000Z","uptime_ms":1,"phase":"focused"})"));
    EXPECT_EQ(written[1], QByteArray(R"({"ts":"2026-01-01T12:00:01.500Z","uptime_ms":2,"phase":"focused"})"));
    EXPECT_EQ(PerfSessionLog::lineFor("t", OrderedJsonObject()), QByteArray(R"({"ts":"t"})"));

    // A summary member named "ts" wins, yet the line still starts with it; nested commas, brackets
    // and quotes stay inside their members.
    OrderedJsonObject nested;
    nested.insert("list", QJsonArray{1, 2});
    nested.insert("text", QStringLiteral("a,\"}b"));
    OrderedJsonObject own;
    own.insert("uptime_ms", 5);
    own.insert("nested", nested);
    own.insert("ts", QStringLiteral("theirs"));
    own.insert("phase", QStringLiteral("hidden"));
    EXPECT_EQ(
        PerfSessionLog::lineFor("t", own),
        QByteArray(
            R"({"ts":"theirs","uptime_ms":5,"nested":{"list":[1,2],"text":"a,\"}b"},"phase":"hidden"})"));
}

TEST_F(PerfSessionLogTest, RotatesAtExactlyOneMebibyteWithoutLosingTheCrossingLine)
{
    struct Case {
        qint64 size;
        bool rotates;
    };
    for (const Case c : {Case{1048575, false}, Case{1048576, true}, Case{1048577, true}}) {
        SCOPED_TRACE(c.size);
        dir.write("support/perf_session.jsonl", filler(c.size));
        dir.write("support/perf_session.jsonl.prev", "older previous file\n");
        PerfSessionLog log(path);
        log.append(summary(7)).waitForFinished();
        const QByteArray current = dir.read("support/perf_session.jsonl");
        const QByteArray prev = dir.read("support/perf_session.jsonl.prev");
        if (c.rotates) {
            EXPECT_EQ(prev, filler(c.size));
            EXPECT_EQ(lines(current).size(), 1);
        } else {
            EXPECT_EQ(prev, QByteArray("older previous file\n"));
            EXPECT_TRUE(current.startsWith(filler(c.size)));
            EXPECT_EQ(lines(current.mid(c.size)).size(), 1);
        }
    }

    // The line that took the file past the limit stays whole in the previous file.
    dir.write("support/perf_session.jsonl", filler(1048575));
    PerfSessionLog log(path);
    log.append(summary(100));
    log.append(summary(101)).waitForFinished();
    const QList<QByteArray> prev = lines(dir.read("support/perf_session.jsonl.prev"));
    EXPECT_TRUE(prev.last().contains(R"("uptime_ms":100,)"));
    EXPECT_TRUE(QJsonDocument::fromJson(prev.last()).isObject());
    const QList<QByteArray> current = lines(dir.read("support/perf_session.jsonl"));
    ASSERT_EQ(current.size(), 1);
    EXPECT_TRUE(current[0].contains(R"("uptime_ms":101,)"));
}

TEST_F(PerfSessionLogTest, AFailedRotationStartsTheFileOver)
{
    dir.write("support/perf_session.jsonl", filler(1048576));
    dir.write("support/perf_session.jsonl.prev/keep", "a folder in the way cannot be replaced");
    PerfSessionLog log(path);
    log.append(summary(3)).waitForFinished();
    const QList<QByteArray> current = lines(dir.read("support/perf_session.jsonl"));
    ASSERT_EQ(current.size(), 1);
    EXPECT_TRUE(current[0].contains(R"("uptime_ms":3,)"));
}

TEST_F(PerfMonitorTest, StopWritesTheLastSummaryToTheSessionLog)
{
    PerfMonitor &m = monitor();
    m.setForegroundGateLine([] { return QStringLiteral("tickers=on"); });
    EXPECT_TRUE(m.sessionLogPath().isEmpty());
    m.start();
    EXPECT_EQ(m.sessionLogPath(), dir.filePath("perf_session.jsonl"));
    m.recordOperation("GET /players/:id", 120);
    clock.advance(2500ms);
    m.stop().waitForFinished();

    const QList<QByteArray> written = lines(dir.read("perf_session.jsonl"));
    ASSERT_EQ(written.size(), 1);
    const QStringList keys = jsonObjectKeysInOrder(written[0]);
    EXPECT_EQ(keys, (QStringList{"ts",
                                 "uptime_ms",
                                 "phase",
                                 "route",
                                 "frames",
                                 "over_budget",
                                 "freeze",
                                 "unfocused_frames",
                                 "hidden_frames",
                                 "stalls",
                                 "worst_stall_ms",
                                 "rss_mb",
                                 "rss_max_mb",
                                 "phase_cpu_pct",
                                 "worst_routes",
                                 "slowest_ops",
                                 "alerts",
                                 "coach_live",
                                 "cores",
                                 "procs",
                                 "fg_gate"}));
    const QJsonObject line = QJsonDocument::fromJson(written[0]).object();
    EXPECT_EQ(line.value("ts").toString(), QStringLiteral("2026-01-01T12:00:02.500Z"));
    EXPECT_EQ(line.value("uptime_ms").toInteger(), 2500);
    EXPECT_EQ(line.value("fg_gate").toString(), QStringLiteral("tickers=on"));
}

// Names are redacted as they are recorded, so neither the session log nor an export (nor any
// later outlet) sees the secret, raw or percent-encoded into a path.
TEST_F(PerfMonitorTest, RecordedNamesHoldNoSecretInEitherEncoding)
{
    struct ClearSecrets {
        ~ClearSecrets() { SecretRedactor::clearSecrets(); }
    } clearAfter;
    const QString secret = QStringLiteral("tok/en+Secret99");
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    SecretRedactor::registerSecret(secret);

    PerfMonitor &m = monitor();
    m.start();
    m.mark("signed in with " + secret);
    m.recordOperation("http GET /auth/" + encoded + "/session", 900);
    m.recordOperation("http POST /login/" + secret, 900, true);
    m.recordOperation("http GET /callback?access_token%3Dabc123", 900);

    const PerfSnapshot s = m.snapshot();
    EXPECT_TRUE(operationIn(s, "http GET /auth/[REDACTED]/session"));
    EXPECT_TRUE(operationIn(s, "http POST /login/[REDACTED]"));
    EXPECT_TRUE(operationIn(s, "http GET /callback?access_token=[REDACTED]"));
    ASSERT_EQ(s.marks.size(), 1);
    EXPECT_EQ(s.marks.first().name, QStringLiteral("signed in with [REDACTED]"));

    clock.advance(2500ms);
    m.stop().waitForFinished();
    QFuture<std::optional<QString>> exported = m.exportJson();
    exported.waitForFinished();
    ASSERT_TRUE(exported.result());
    QFile report(*exported.result());
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray written = dir.read("perf_session.jsonl") + report.readAll();
    EXPECT_TRUE(written.contains("[REDACTED]"));
    for (const QString &leak : {secret, encoded, QStringLiteral("abc123")})
        EXPECT_FALSE(written.contains(leak.toUtf8())) << leak.toStdString();
}

TEST_F(PerfMonitorTest, ErrorReportContextListsTheFiguresInOrder)
{
    PerfMonitor &m = monitor();
    clock.advance(1234ms);
    m.setRoute("/match/9");
    m.handleTick(1000, 1000, 12.35);
    m.handleTick(1000, 1000, 12.25);
    m.handleTick(1400, 1000, 12.25); // a 400 ms stall
    m.handleFrameTimings({frameAt(1000, 20, 1)});

    OrderedJsonObject context = m.sentryContext();
    EXPECT_EQ(context.keys(), (QStringList{"route", "phase", "hibernating", "uptime_ms", "recent_fps",
                                           "recent_frame_p95_ms", "over_budget_frames", "unfocused_frames",
                                           "stalls", "worst_stall_ms", "rss_mb", "rss_max_mb", "alerts"}));
    const QByteArray json = context.toJson();
    EXPECT_TRUE(json.contains(R"("route":"/match/:id")"));
    EXPECT_TRUE(json.contains(R"("uptime_ms":1234,)"));
    EXPECT_TRUE(json.contains(R"("recent_fps":0.5,)"));
    EXPECT_TRUE(json.contains(R"("recent_frame_p95_ms":21,)"));
    EXPECT_TRUE(json.contains(R"("over_budget_frames":1,)"));
    EXPECT_TRUE(json.contains(R"("stalls":1,)"));
    EXPECT_TRUE(json.contains(R"("worst_stall_ms":400,)"));
    EXPECT_TRUE(json.contains(R"("rss_mb":12.3,)"));
    EXPECT_TRUE(json.contains(R"("rss_max_mb":12.4,)"));

    // A coach process that reports no CPU value: no "cpu_pct".
    m.recordProcessRows(5000, {ProcessInfoSample{50, 1, "Kestrevan Coach", 300.25, std::nullopt, std::nullopt,
                                                 std::nullopt, std::nullopt}});
    context = m.sentryContext();
    EXPECT_EQ(context.keys().last(), QStringLiteral("coach"));
    const QJsonObject coach = context.toJsonObject().value("coach").toObject();
    EXPECT_EQ(coach.keys(), (QStringList{"name", "restarts", "rss_mb"}));
    EXPECT_DOUBLE_EQ(coach.value("rss_mb").toDouble(), 300.3);
    EXPECT_TRUE(
        context.toJson().contains(R"("coach":{"name":"Kestrevan Coach","rss_mb":300.3,"restarts":0})"));
}

TEST_F(PerfMonitorTest, ErrorReportContextHasNoCoachWithoutACoachProcess)
{
    monitor().recordProcessRows(
        5000, {ProcessInfoSample{60, 1, "python3", 80.0, 5.0, std::nullopt, 2, std::nullopt}});
    EXPECT_FALSE(monitor().sentryContext().contains("coach"));
}
