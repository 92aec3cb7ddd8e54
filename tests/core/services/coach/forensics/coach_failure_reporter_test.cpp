/*
 * Follows coach failure reports from the reporter to the wire. A test puts the files of a coach
 * into a temporary folder, calls a report or relay method through finish(), then reads the events
 * back from the requests that SentryService posted to a loopback server. That request log grows
 * throughout a test, so the counts given to events() and envelopes() are totals, not numbers of
 * new arrivals. Prior exits already reported are remembered in a key-value box owned by the
 * fixture, which lets a second reporter over the same box play the next start.
 */
#include "core/services/coach/forensics/coach_failure_reporter.h"
#include "core/services/sentry_service.h"
#include "core/utils/secret_redactor.h"

#include "../../sentry_test_support.h"
#include "fake_services.h"
#include "flight_recorder_fixture.h"
#include "in_memory_key_value_box.h"
#include "loopback_http_server.h"
#include "manual_clock.h"
#include "platform/platform_registry.h"
#include "temp_dir.h"
#include "wait.h"

#include <QDir>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// The 2 is the project number at the end of the DSN built in SetUp(); both must change together.
const QByteArray kReportEnvelopePath = "/api/2/envelope/";
const QDateTime kReportNow = QDateTime::fromMSecsSinceEpoch(1767226200000LL, Qt::UTC);
// The same instant as kReportNow, in seconds, as the coach's files hold it. Ages are subtracted
// from this value.
constexpr double kReportNowSec = 1767226200.0;
const QString kSecret = QStringLiteral("sk_live_Q7w9Zr2Lx5Pa");

// A coach runtime directory, an error-report service whose DSN points at a loopback ingestion
// endpoint, and the reporter between them.
class CoachFailureReporterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server has to listen first, since its port goes into the DSN below.
        ASSERT_TRUE(m_server.listen());
        m_server.route("POST", kReportEnvelopePath, HttpResponse::json(200, R"({"id":"x"})"));
        platform::PlatformRegistry::instance().registerService(std::make_shared<FixedPackageInfo>());
        // Given before reporting starts, because the service consults this object and the final
        // check of SetUp() expects reporting to be enabled.
        m_consent.consent = true;
        m_sentry.startErrorReporting(
            QStringLiteral("http://7b3e9f10c2d84a56be17f0c39a2d5e84@127.0.0.1:%1/2").arg(m_server.port()));
        // Stops here if reporting is off; otherwise each test would run into a timeout far from
        // the cause.
        ASSERT_TRUE(m_sentry.isReportingEnabled());
    }
    void TearDown() override
    {
        // The registry is a singleton and the redactor's secrets are static, so both would carry
        // over into later tests.
        platform::PlatformRegistry::instance().clear();
        SecretRedactor::clearSecrets();
    }

    void write(const QString &name, const QByteArray &bytes) const { m_dir.write(name, bytes); }
    // `more` is raw JSON text placed directly after the time, so it must begin with a comma:
    // heartbeat(20, ", \"pid\": 4242") gives {"ts": 1767226180.000, "pid": 4242}. Left empty, the
    // result also serves as a shutdown announcement, which needs only a time.
    static QByteArray heartbeat(double ageSec, const QByteArray &more = {})
    {
        return "{\"ts\": " + QByteArray::number(kReportNowSec - ageSec, 'f', 3) + more + "}";
    }

    // Runs `start` with a completion callback and waits for it.
    static void finish(const std::function<void(CoachFailureReporter::Done)> &start)
    {
        bool done = false;
        start([&done] { done = true; });
        // A failed ASSERT leaves only finish() itself. The calling test goes on, so its later
        // checks may fail as well after a timeout here.
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }

    // The events of every envelope once `count` have arrived, in arrival order.
    QList<QJsonObject> events(int count)
    {
        // The wait ends at `count` or more and the list is not cut to it. Callers therefore
        // compare the size themselves, which catches a surplus report and guards their indexing.
        EXPECT_TRUE(waitUntil([&] { return m_server.requestCount(kReportEnvelopePath) >= count; }));
        drainEvents();
        QList<QJsonObject> all;
        for (const HttpRequest &request : m_server.requests())
            all.append(parseEnvelope(request.body).event());
        return all;
    }
    // Like events(), but keeps the whole envelope for tests that also look at the attachment.
    QList<ParsedEnvelope> envelopes(int count)
    {
        EXPECT_TRUE(waitUntil([&] { return m_server.requestCount(kReportEnvelopePath) >= count; }));
        drainEvents();
        QList<ParsedEnvelope> all;
        for (const HttpRequest &request : m_server.requests())
            all.append(parseEnvelope(request.body));
        return all;
    }
    // Nothing reached the service: a marker report sent afterwards arrives first.
    void expectNothingSentBefore(const QString &context)
    {
        // Silence cannot be waited for, so a report that is sure to be sent follows the silent
        // step. Had something else been under way, the total would exceed before + 1 or the last
        // event would be of another class. The marker stays in the log, so later totals in the
        // same test must count it.
        const qsizetype before = m_server.requestCount(kReportEnvelopePath);
        finish([&](auto done) { m_reporter.reportSentinelDead(done); });
        const QList<QJsonObject> all = events(int(before) + 1);
        ASSERT_EQ(all.size(), before + 1) << context.toStdString();
        EXPECT_EQ(all.last()["tags"]["failure_class"].toString(), "sentinel_dead") << context.toStdString();
    }
    // Raw request bytes, so a search covers places that no single field check looks at.
    QByteArray allBodies() const
    {
        QByteArray all;
        for (const HttpRequest &request : m_server.requests())
            all += request.body;
        return all;
    }

    // Built from top to bottom: the server uses the clock, the service the consent, and the
    // reporter the service, folder and box. Being last, the reporter is destroyed first, while
    // everything it refers to still exists.
    ManualClock m_clock{kReportNow};
    ScopedClockOverride m_useClock{m_clock};
    TempDir m_dir;
    LoopbackHttpServer m_server{QHostAddress::LocalHost, m_clock};
    FakeConsent m_consent;
    SentryService m_sentry{m_consent};
    InMemoryKeyValueBox m_memory{QStringLiteral("coach_updater")};
    CoachFailureReporter m_reporter{m_sentry, {m_dir.path(), [this] { return &m_memory; }}};
};

TEST_F(CoachFailureReporterTest, EveryReportKindArrivesWithItsClassMessageFingerprintLevelAndExtras)
{
    using Reporter = CoachFailureReporter;
    struct Case {
        std::function<void(Reporter &, Reporter::Done)> report;
        QString failureClass;
        QString message;
        QJsonArray fingerprint;
        QString level;
        QJsonObject incident;
        QMap<QString, QString> extraTags; // besides the common ones
    };
    // Fills the optional parts of a hang report: the message replaces the standard text, the age
    // arrives as hb_age_sec, the extras join it in the incident, and the match becomes a tag.
    CoachFailureReporter::Hung watchdog;
    watchdog.message = QStringLiteral("Coach HTTP watchdog: /health timed out");
    watchdog.heartbeatAgeSec = 42.5;
    watchdog.extras = {{"probe", "http"}, {"misses", 3}};
    watchdog.matchId = QStringLiteral("8012345678");
    // The runtime folder stays empty here, so crash and hang reports have no heartbeat to take a
    // state from and use "unknown" in both fingerprint and tag. Missing optional arguments leave
    // their incident entries out instead of sending empty ones. Downtime is cut to whole seconds:
    // 12999 ms arrives as 12.
    const std::vector<Case> cases = {
        {[](Reporter &r, auto done) { r.reportWontLaunch("/opt/kestrevan/coach", "Permission denied", done); },
         "coach_wont_launch", "Coach failed to launch (Process.start threw)", {"coach_wont_launch"}, "error",
         {{"os_error", "Permission denied"}, {"binary_path", "/opt/kestrevan/coach"}}, {}},
        {[](Reporter &r, auto done) { r.reportWontStart(QStringLiteral("booting"), QStringLiteral("no ready"), done); },
         "coach_wont_start", "Coach failed to reach ready within the startup deadline",
         {"startup_timeout", "startup"}, "error", {{"reason", "no ready"}}, {{"coach_state", "booting"}}},
        {[](Reporter &r, auto done) { r.reportWontStart(std::nullopt, std::nullopt, done); }, "coach_wont_start",
         "Coach failed to reach ready within the startup deadline", {"startup_timeout", "startup"}, "error", {}, {}},
        {[](Reporter &r, auto done) { r.reportCrashed(137, done); }, "coach_crashed",
         "Coach exited unexpectedly (code 137)", {"coach_exit", "unknown"}, "error", {{"exit_code", 137}},
         {{"coach_state", "unknown"}}},
        {[](Reporter &r, auto done) { r.reportHung({}, done); }, "coach_hung",
         "Coach hung — heartbeat stalled while a match is live", {"stall", "unknown"}, "error", {},
         {{"coach_state", "unknown"}}},
        {[watchdog](Reporter &r, auto done) { r.reportHung(watchdog, done); }, "coach_hung",
         "Coach HTTP watchdog: /health timed out", {"stall", "unknown"}, "error",
         {{"hb_age_sec", 42.5}, {"probe", "http"}, {"misses", 3}},
         {{"coach_state", "unknown"}, {"coach_match_id", "8012345678"}}},
        {[](Reporter &r, auto done) { r.reportSentinelDead(done); }, "sentinel_dead",
         "Coach Sentinel is dead or was never spawned", {"sentinel_dead"}, "error",
         {{"reason", "sentinel.json beacon stale/absent and the Sentinel pid is gone while a match is live"}}, {}},
        {[](Reporter &r, auto done) {
             // The first folder arrives as app_runtime_dir and the second as coach_runtime_dir, so
             // the argument order decides which side each path is attributed to.
             r.reportObservabilityMisconfig("/home/u/.cache/Kestrevan/runtime", QStringLiteral("/tmp/coach"),
                                            {"runtime dir mismatch", "schema mismatch: coach=2 app=1"}, done);
         },
         "observability_misconfigured", "Coach observability misconfigured — app/coach runtime contract disagrees",
         {"observability_misconfigured"}, "error",
         {{"problems", QJsonArray{"runtime dir mismatch", "schema mismatch: coach=2 app=1"}},
          {"app_runtime_dir", "/home/u/.cache/Kestrevan/runtime"},
          {"coach_runtime_dir", "/tmp/coach"}},
         {}},
        {[](Reporter &r, auto done) { r.reportRecovered(3, "crash", 12999ms, done); }, "coach_recovered",
         "Coach recovered automatically after crash", {"coach_recovered", "crash"}, "info",
         {{"attempts", 3}, {"downtime_sec", 12}}, {{"recovery_cause", "crash"}}},
        {[](Reporter &r, auto done) { r.reportRestartPaused("hang", "hourly", 5, done); }, "coach_restart_paused",
         "Coach automatic restart paused (hourly cap reached)", {"coach_restart_paused", "hourly"}, "error",
         {{"restarts_in_window", 5}}, {{"recovery_cause", "hang"}, {"restart_limit", "hourly"}}},
    };
    // Each report is finished before the next begins, because the checks below pair event i with
    // case i by arrival order.
    for (const Case &c : cases)
        finish([&](auto done) { c.report(m_reporter, done); });

    const QList<QJsonObject> all = events(int(cases.size()));
    ASSERT_EQ(all.size(), qsizetype(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const QJsonObject &event = all[qsizetype(i)];
        const std::string name = c.failureClass.toStdString() + " #" + std::to_string(i);
        EXPECT_EQ(event["message"]["formatted"].toString(), c.message) << name;
        EXPECT_EQ(event["fingerprint"].toArray(), c.fingerprint) << name;
        EXPECT_EQ(event["level"].toString(), c.level) << name;
        EXPECT_EQ(event["contexts"]["coach_incident"].toObject(), c.incident) << name;
        // Tags shared by the whole table. sentinel_seen is false since no sentinel.json was
        // written.
        QJsonObject tags{{"reporter", "kestrevan_app"},
                         {"component", "frontend_monitor"},
                         {"failure_class", c.failureClass},
                         {"dedup_role", "primary"},
                         {"sentinel_seen", "false"}};
        for (auto it = c.extraTags.begin(); it != c.extraTags.end(); ++it)
            tags.insert(it.key(), it.value());
        // The service adds its own scope tags (os, display, ...); ours must all be there.
        for (auto it = tags.constBegin(); it != tags.constEnd(); ++it)
            EXPECT_EQ(event["tags"][it.key()], it.value()) << name << " tag " << it.key().toStdString();
        // These tags may appear only with a value behind them. Of the cases above, just the
        // watchdog hang names a match, so it alone is excused, and only for coach_match_id.
        for (const char *absent : {"episode_id", "incident_id", "coach_match_id"}) {
            if (!c.extraTags.contains(absent)) {
                EXPECT_FALSE(event["tags"].toObject().contains(absent)) << name << " " << absent;
            }
        }
        // With no files to read, the contexts must be missing altogether, not present and empty.
        EXPECT_FALSE(event["contexts"].toObject().contains("coach_heartbeat")) << name;
        EXPECT_FALSE(event["contexts"].toObject().contains("coach_forensics")) << name;
    }
}

TEST_F(CoachFailureReporterTest, TheCoachsFilesEnrichAReportUnlessOnlyTheApplicationCanKnowIt)
{
    // Each file feeds its own part of the event: the heartbeat its context plus the state and
    // match tags, the episode file episode_id, the sentinel file sentinel_seen, the session file
    // incident_id, and the dump the attachment.
    write("heartbeat.json", heartbeat(20, ", \"pid\": 4242, \"match_id\": \"8012345678\", "
                                          "\"state\": \"DOTA_GAMERULES_STATE_GAME_IN_PROGRESS\", \"rss_mb\": 910.5"));
    write("episode.json", R"({"episode_id": "ep-17", "owner": "sentinel"})");
    write("sentinel.json", R"({"ts": 1767226190, "sentinel_pid": 4243})");
    write("session.json", R"({"session_id": "sess-9"})");
    write("faulthandler.dump", "Fatal Python error: Segmentation fault\n  File \"voice.py\", line 88\n");
    // Slots lie 400, 120 and 60 s back. The five-minute window drops the first, which leaves two
    // samples spanning 120 - 60 = 60 s, and the 90 set in the newest is the peak expected as
    // gpu_temp_max_c.
    RingFixture ring(96, 32);
    ring.addFullSlot(kReportNowSec - 400); // outside the five minutes
    ring.addFullSlot(kReportNowSec - 120);
    ring.f32(ring.addFullSlot(kReportNowSec - 60), 64, 90.0f);
    write("flight_recorder.bin", ring.bytes());

    finish([&](auto done) { m_reporter.reportCrashed(139, done); });
    finish([&](auto done) { m_reporter.reportSentinelDead(done); });
    const QList<ParsedEnvelope> all = envelopes(2);
    ASSERT_EQ(all.size(), 2);

    const QJsonObject crashed = all[0].event();
    // The state from the heartbeat takes the place of "unknown" in the fingerprint, so crashes in
    // different game phases are grouped apart.
    EXPECT_EQ(crashed["fingerprint"].toArray(), (QJsonArray{"coach_exit", "DOTA_GAMERULES_STATE_GAME_IN_PROGRESS"}));
    const QJsonObject tags = crashed["tags"].toObject();
    EXPECT_EQ(tags["sentinel_seen"], "true");
    EXPECT_EQ(tags["episode_id"], "ep-17");
    EXPECT_EQ(tags["incident_id"], "sess-9");
    EXPECT_EQ(tags["coach_state"], "DOTA_GAMERULES_STATE_GAME_IN_PROGRESS");
    EXPECT_EQ(tags["coach_match_id"], "8012345678");
    EXPECT_EQ(crashed["contexts"]["coach_heartbeat"].toObject(),
              (QJsonObject{{"ts", kReportNowSec - 20},
                           {"pid", 4242},
                           {"match_id", "8012345678"},
                           {"state", "DOTA_GAMERULES_STATE_GAME_IN_PROGRESS"},
                           {"rss_mb", 910.5}}));
    const QJsonObject trajectory = crashed["contexts"]["coach_forensics"]["trajectory"].toObject();
    EXPECT_EQ(trajectory["sample_count"], 2);
    EXPECT_EQ(trajectory["span_sec"], 60);
    EXPECT_EQ(trajectory["gpu_temp_max_c"], 90);
    EXPECT_EQ(trajectory["thermal_ramp"], true);
    EXPECT_EQ(trajectory["last_provider"], "cuda");
    const ParsedEnvelope::Item *dump = all[0].item("attachment");
    ASSERT_NE(dump, nullptr);
    EXPECT_EQ(dump->header["filename"].toString(), "faulthandler.dump");
    // The final newline of the dump is gone, while the one between its lines is kept.
    EXPECT_EQ(dump->payload, "Fatal Python error: Segmentation fault\n  File \"voice.py\", line 88");

    // The coach's episode and sentinel are not consulted for an application-only failure.
    const QJsonObject sentinel = all[1].event();
    // sentinel.json is still in the folder, yet the tag says false. This kind of report takes over
    // only the session's incident_id and the recorder's forensics; heartbeat, episode and dump are
    // left out.
    EXPECT_EQ(sentinel["tags"]["sentinel_seen"], "false");
    EXPECT_FALSE(sentinel["tags"].toObject().contains("episode_id"));
    EXPECT_EQ(sentinel["tags"]["incident_id"], "sess-9");
    EXPECT_FALSE(sentinel["contexts"].toObject().contains("coach_heartbeat"));
    EXPECT_TRUE(sentinel["contexts"].toObject().contains("coach_forensics"));
    EXPECT_EQ(all[1].item("attachment"), nullptr);
}

TEST_F(CoachFailureReporterTest, AHangReportPrefersTheGivenStateAndMatchAndARingWithoutSamplesGivesNoForensics)
{
    // Holds a state and a match that both compete with the caller's. The caller's value wins where
    // there is one, and the heartbeat fills the gap.
    write("heartbeat.json", heartbeat(5, ", \"match_id\": \"111\", \"state\": \"DOTA_GAMERULES_STATE_PRE_GAME\""));
    // Has an identifier but no slots, and there is no session.json, so an incident_id could come
    // only from this ring.
    write("flight_recorder.bin", RingFixture(96, 8).uuid(QByteArray(16, '\x7f')).bytes());
    CoachFailureReporter::Hung given;
    given.coachState = QStringLiteral("DOTA_GAMERULES_STATE_GAME_IN_PROGRESS");
    finish([&](auto done) { m_reporter.reportHung(given, done); });
    // The same struct is sent again with its state unchanged and a match added, so the two reports
    // differ only in where the match comes from: 111 from the heartbeat, then 222 from the caller.
    given.matchId = QStringLiteral("222");
    finish([&](auto done) { m_reporter.reportHung(given, done); });

    const QList<QJsonObject> all = events(2);
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0]["fingerprint"].toArray(), (QJsonArray{"stall", "DOTA_GAMERULES_STATE_GAME_IN_PROGRESS"}));
    EXPECT_EQ(all[0]["tags"]["coach_state"], "DOTA_GAMERULES_STATE_GAME_IN_PROGRESS");
    EXPECT_EQ(all[0]["tags"]["coach_match_id"], "111");
    EXPECT_EQ(all[1]["tags"]["coach_match_id"], "222");
    EXPECT_FALSE(all[0]["contexts"].toObject().contains("coach_forensics"));
    EXPECT_FALSE(all[0]["tags"].toObject().contains("incident_id")) << "a ring without samples names no incident";
}

TEST_F(CoachFailureReporterTest, SpooledEventsAreRelayedWithTheirTagsLevelsAndExtrasThenRemoved)
{
    // Sets every field the relay understands. The numbers in fingerprint and tags arrive as text,
    // 7 as "7" and 3 as "3", while the values under extra keep their JSON types.
    write("spool/a.json", R"({"message": "GPU driver reset", "level": "warning", "failure_class": "gpu_tdr",
        "fingerprint": ["gpu", 7], "tags": {"component": "sentinel", "attempt": 3},
        "extra": {"driver": "535.154", "devices": [0, 1]}, "id": "ev-1", "ts": 1767225600.5})");
    // An empty object is still relayed, with a standard message, level error and a general
    // fingerprint. Its missing id and time arrive as explicit nulls.
    write("spool/b.json", "{}");
    write("spool/c.json", R"({"level": "Warning", "failure_class": "oom"})");
    write("spool/d.json", R"({"level": "fatal", "message": "sampler died"})");
    // Only files ending in .json are taken, so this one is neither sent nor deleted.
    write("spool/e.txt", R"({"message": "not a spool file"})");

    // The empty braces mean that there is no sender for the outbox; the spool does not depend on
    // one.
    finish([&](auto done) { m_reporter.relaySpoolAndForensics({}, done); });
    const QList<QJsonObject> all = events(4);
    // The checks below rely on the spool being relayed in name order, a to d.
    ASSERT_EQ(all.size(), 4);

    const QJsonObject a = all[0];
    EXPECT_EQ(a["message"]["formatted"], "GPU driver reset");
    EXPECT_EQ(a["level"], "warning");
    EXPECT_EQ(a["fingerprint"].toArray(), (QJsonArray{"gpu", "7"}));
    EXPECT_EQ(a["tags"]["reporter"], "kestrevan_app");
    EXPECT_EQ(a["tags"]["component"], "sentinel"); // the event's tag replaces ours
    EXPECT_EQ(a["tags"]["relayed_by"], "frontend_monitor");
    EXPECT_EQ(a["tags"]["failure_class"], "gpu_tdr");
    EXPECT_EQ(a["tags"]["attempt"], "3");
    EXPECT_EQ(a["contexts"]["coach_incident"].toObject(),
              (QJsonObject{{"driver", "535.154"}, {"devices", QJsonArray{0, 1}}, {"spooled_id", "ev-1"},
                           {"spooled_ts", 1767225600.5}}));
    EXPECT_FALSE(a["contexts"].toObject().contains("coach_heartbeat"));

    const QJsonObject b = all[1];
    EXPECT_EQ(b["message"]["formatted"], "Relayed coach event (spooled)");
    EXPECT_EQ(b["level"], "error");
    EXPECT_EQ(b["fingerprint"].toArray(), (QJsonArray{"coach_spooled", "event"}));
    EXPECT_FALSE(b["tags"].toObject().contains("failure_class"));
    EXPECT_EQ(b["contexts"]["coach_incident"].toObject(),
              (QJsonObject{{"spooled_id", QJsonValue::Null}, {"spooled_ts", QJsonValue::Null}}));

    EXPECT_EQ(all[2]["level"], "error") << "levels are compared exactly";
    // Without a fingerprint of its own, an event is grouped by its failure class; "event" is used
    // when that is missing too.
    EXPECT_EQ(all[2]["fingerprint"].toArray(), (QJsonArray{"coach_spooled", "oom"}));
    EXPECT_EQ(all[3]["level"], "fatal");

    EXPECT_EQ(QDir(m_dir.filePath("spool")).entryList(QDir::Files), QStringList{"e.txt"});
}

TEST_F(CoachFailureReporterTest, SecretsInSpoolTextArriveRedacted)
{
    // Must precede the relay, because a registered secret is recognised by its exact text wherever
    // it occurs.
    SecretRedactor::registerSecret(kSecret);
    const QByteArray s = kSecret.toUtf8();
    // Puts the registered secret into the message, fingerprint, tag, a nested list and the id. The
    // API key and password are not registered and have to be caught by the names beside them.
    write("spool/a.json", "{\"message\": \"coach rejected key " + s + "\", \"fingerprint\": [\"auth\", \"" + s +
                              "\"], \"tags\": {\"token_hint\": \"" + s + "\"}, \"extra\": {\"request\": "
                              "\"GET /v1?api_key=hunter2hunter2\", \"password\": \"plain-pass-123\", "
                              "\"nested\": {\"list\": [\"" + s + "\"]}}, \"id\": \"" + s + "\"}");
    finish([&](auto done) { m_reporter.relaySpoolAndForensics({}, done); });
    const QList<QJsonObject> all = events(1);
    ASSERT_EQ(all.size(), 1);
    const QJsonObject event = all[0];
    EXPECT_EQ(event["message"]["formatted"], "coach rejected key [REDACTED]");
    EXPECT_EQ(event["fingerprint"].toArray(), (QJsonArray{"auth", "[REDACTED]"}));
    EXPECT_EQ(event["tags"]["token_hint"], "[REDACTED]");
    const QJsonObject incident = event["contexts"]["coach_incident"].toObject();
    EXPECT_EQ(incident["request"], "GET /v1?api_key=[REDACTED]");
    EXPECT_EQ(incident["password"], "[REDACTED]");
    EXPECT_EQ(incident["nested"]["list"][0], "[REDACTED]");
    EXPECT_EQ(incident["spooled_id"], "[REDACTED]");
    // The checks above look at known places; this search also covers the rest of what was sent.
    const QByteArray bodies = allBodies();
    EXPECT_FALSE(bodies.contains(s));
    EXPECT_FALSE(bodies.contains("hunter2hunter2"));
    EXPECT_FALSE(bodies.contains("plain-pass-123"));
}

TEST_F(CoachFailureReporterTest, WhatIsRelayedIsCutToItsBoundsAfterRedaction)
{
    SecretRedactor::registerSecret(kSecret);
    // A secret that straddles the message's bound: redacted first, so no piece of it survives the cut.
    const QString message = QString(CoachFailureReport::kMaxMessageChars - 7, u'm') + kSecret + QString(5000, u'z');
    // Zero-padded names make text order equal number order, so t000 is sure to be among the first
    // and t099 the last when the tag limit is reached.
    QJsonObject tags;
    for (int i = 0; i < 100; ++i)
        tags.insert(QStringLiteral("t%1").arg(i, 3, 10, QChar('0')), QString(300, u'v'));
    // Each of the 40 texts is longer than a single text may be, and even when cut they exceed the
    // size allowed for the context as a whole. Both limits are therefore reached.
    QJsonObject extra;
    for (int i = 0; i < 40; ++i)
        extra.insert(QStringLiteral("e%1").arg(i, 2, 10, QChar('0')), QString(5000, u'x'));
    const QJsonObject spooled{{"message", message}, {"tags", tags}, {"extra", extra},
                              {"fingerprint", QJsonArray{QString(500, u'f'), "b"}}};
    write("spool/a.json", QJsonDocument(spooled).toJson());
    // The secret sits at the very end because the dump is shortened from the front, so this is the
    // part that is kept.
    write("faulthandler.dump", QByteArray(20000, 'd') + kSecret.toUtf8());
    // One oversized state for two bounds: the heartbeat context and the coach_state tag are each
    // cut to their own length.
    write("heartbeat.json", heartbeat(30, ", \"state\": \"" + QByteArray(6000, 's') + "\""));

    finish([&](auto done) { m_reporter.relaySpoolAndForensics({}, done); });
    finish([&](auto done) { m_reporter.reportCrashed(1, done); });
    const QList<ParsedEnvelope> all = envelopes(2);
    ASSERT_EQ(all.size(), 2);

    const QJsonObject relayed = all[0].event();
    const QString arrived = relayed["message"]["formatted"].toString();
    EXPECT_EQ(arrived.size(), CoachFailureReport::kMaxMessageChars);
    // The message has room for 7 characters after the m's. Redaction comes first and puts the ten
    // characters of [REDACTED] there, of which "[REDACT" remains. Cutting first would leave the
    // first 7 characters of the secret, which no longer match the registered text.
    EXPECT_TRUE(arrived.endsWith("m[REDACT")) << arrived.right(20).toStdString();
    EXPECT_FALSE(allBodies().contains(kSecret.left(8).toUtf8()));
    EXPECT_EQ(relayed["fingerprint"][0].toString().size(), CoachFailureReport::kMaxFingerprintChars);
    EXPECT_EQ(relayed["tags"]["t000"].toString().size(), CoachFailureReport::kMaxTagValueChars);
    EXPECT_FALSE(relayed["tags"].toObject().contains("t099")) << "tags beyond the bound are left out";
    const QJsonObject incident = relayed["contexts"]["coach_incident"].toObject();
    EXPECT_EQ(incident["e00"].toString().size(), CoachFailureReport::kMaxContextTextChars);
    EXPECT_GT(incident["omitted_entries"].toInt(), 0);
    EXPECT_LE(QJsonDocument(incident).toJson(QJsonDocument::Compact).size(), CoachFailureReport::kMaxContextBytes);
    // spooled_id sorts after the e entries, so it is reached when some of those have already been
    // dropped. The relay must go on past an entry that does not fit, not stop at it.
    EXPECT_TRUE(incident.contains("spooled_id")) << "small entries still fit after a large one was left out";

    // The crash-dump tail keeps its end, redacted; heartbeat texts are cut too.
    const ParsedEnvelope::Item *dump = all[1].item("attachment");
    ASSERT_NE(dump, nullptr);
    EXPECT_LE(dump->payload.size(), CoachFailureReport::kMaxFaulthandlerChars);
    EXPECT_TRUE(dump->payload.endsWith("d[REDACTED]"));
    const QJsonObject crashed = all[1].event();
    EXPECT_EQ(crashed["contexts"]["coach_heartbeat"]["state"].toString().size(), CoachFailureReport::kMaxContextTextChars);
    EXPECT_EQ(crashed["tags"]["coach_state"].toString().size(), CoachFailureReport::kMaxTagValueChars);
}

TEST_F(CoachFailureReporterTest, ARelayWithoutConsentStillEmptiesTheSpool)
{
    m_consent.consent = false;
    write("spool/a.json", R"({"message": "lost"})");
    finish([&](auto done) { m_reporter.relaySpoolAndForensics({}, done); });
    // The event is discarded, not held back, so consent given later does not send what was
    // collected without it.
    EXPECT_FALSE(m_dir.exists("spool/a.json"));
    // Has to be restored first, since the marker report used by the next check needs consent
    // itself.
    m_consent.consent = true;
    expectNothingSentBefore("no consent");
}

TEST_F(CoachFailureReporterTest, TheOutboxIsDeliveredOnlyWithASender)
{
    write("outbox/a.json", R"({"endpoint": "http://127.0.0.1:1/match_end", "payload": {"m": 1}})");
    write("outbox/b.json", R"({"endpoint": "http://127.0.0.1:1/session_end", "payload": [2]})");
    finish([&](auto done) { m_reporter.relaySpoolAndForensics({}, done); });
    // Unlike the spool, the outbox is left untouched when nobody can deliver it.
    EXPECT_TRUE(m_dir.exists("outbox/a.json"));
    EXPECT_TRUE(m_dir.exists("outbox/b.json"));

    QStringList offered;
    // Delivery is confirmed through the answer callback: true removes the file, false keeps it for
    // another run. The payload of b is an array, so this sender refuses it.
    const auto sender = [&offered](const QJsonObject &entry, CoachFailureReporter::OutboxAnswer answer) {
        offered.append(entry["endpoint"].toString());
        answer(entry["payload"].isObject()); // b is refused and stays for later
    };
    finish([&](auto done) { m_reporter.relaySpoolAndForensics(sender, done); });
    EXPECT_EQ(offered, (QStringList{"http://127.0.0.1:1/match_end", "http://127.0.0.1:1/session_end"}));
    EXPECT_FALSE(m_dir.exists("outbox/a.json"));
    EXPECT_TRUE(m_dir.exists("outbox/b.json"));
}

TEST_F(CoachFailureReporterTest, AnAbnormalPriorExitIsReportedOnceAcrossStarts)
{
    // At 600 s the heartbeat is well past the 90 s limit, and there is neither a clean-exit marker
    // nor an announcement.
    write("heartbeat.json",
          heartbeat(600, ", \"pid\": 77, \"match_id\": \"8012345678\", \"state\": \"DOTA_GAMERULES_STATE_PRE_GAME\""));
    write("session.json", R"({"session_id": "sess-1"})");
    write("faulthandler.dump", "Traceback: out of memory");

    finish([&](auto done) { m_reporter.reportAbnormalPriorExitIfAny(done); });
    const QList<ParsedEnvelope> first = envelopes(1);
    ASSERT_EQ(first.size(), 1);
    const QJsonObject event = first[0].event();
    EXPECT_EQ(event["message"]["formatted"], "Coach from a previous session exited without a clean marker");
    EXPECT_EQ(event["fingerprint"].toArray(), (QJsonArray{"coach_exit", "DOTA_GAMERULES_STATE_PRE_GAME"}));
    EXPECT_EQ(event["level"], "error");
    EXPECT_EQ(event["tags"]["failure_class"], "coach_crashed");
    EXPECT_EQ(event["tags"]["coach_state"], "DOTA_GAMERULES_STATE_PRE_GAME");
    EXPECT_EQ(event["tags"]["coach_match_id"], "8012345678");
    EXPECT_EQ(event["tags"]["incident_id"], "sess-1");
    // The heartbeat's details have a context of their own, so the incident says only that the exit
    // was found at start.
    EXPECT_EQ(event["contexts"]["coach_incident"].toObject(), (QJsonObject{{"detected_at", "boot"}}));
    EXPECT_EQ(event["contexts"]["coach_heartbeat"]["pid"], 77);
    ASSERT_NE(first[0].item("attachment"), nullptr);

    // The next start finds the same files: a new reporter over the same store says nothing.
    CoachFailureReporter nextStart(m_sentry, {m_dir.path(), [this] { return &m_memory; }});
    finish([&](auto done) { nextStart.reportAbnormalPriorExitIfAny(done); });
    expectNothingSentBefore("the same previous exit");

    // Another coach ran and died: that one is new.
    write("heartbeat.json", heartbeat(300, ", \"pid\": 78"));
    finish([&](auto done) { nextStart.reportAbnormalPriorExitIfAny(done); });
    // Three in total: the first exit, the marker sent by expectNothingSentBefore(), and this new
    // exit at index 2.
    const QList<QJsonObject> all = events(3);
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[2]["fingerprint"].toArray(), (QJsonArray{"coach_exit", "unknown"}));
    // reportCrashed() tags a missing state as "unknown"; here only the fingerprint says so.
    EXPECT_FALSE(all[2]["tags"].toObject().contains("coach_state")) << "no state, no tag";
}

TEST_F(CoachFailureReporterTest, APriorExitThatWasCleanFreshAnnouncedOrWithoutHeartbeatIsNotReported)
{
    struct Case {
        const char *name;
        std::vector<std::pair<QString, QByteArray>> files;
    };
    // A session record alone is not enough for a report, although BootForensicsService calls the
    // same folder abnormal: this path needs a heartbeat. In the last case the announcement
    // precedes the last beat by 650 - 600 = 50 s, within the 120 s that explain an end.
    const std::vector<Case> cases = {
        {"nothing", {}},
        {"a session record and no heartbeat", {{"session.json", "{}"}}},
        {"a clean exit", {{"heartbeat.json", heartbeat(600)}, {"clean_exit.marker", ""}}},
        {"a fresh heartbeat", {{"heartbeat.json", heartbeat(89)}}},
        {"an announced end", {{"heartbeat.json", heartbeat(600)}, {"shutdown_expected.marker", heartbeat(650)}}},
    };
    for (const Case &c : cases) {
        TempDir dir;
        for (const auto &[name, content] : c.files)
            dir.write(name, content);
        // Reads this case's own folder, while the marker report of the check below still comes
        // from the fixture's reporter.
        CoachFailureReporter reporter(m_sentry, {dir.path(), [this] { return &m_memory; }});
        finish([&](auto done) { reporter.reportAbnormalPriorExitIfAny(done); });
        expectNothingSentBefore(QString::fromLatin1(c.name));
    }
}

TEST_F(CoachFailureReporterTest, AStoreThatCannotBeReadLeadsToAReportNotToSilence)
{
    write("heartbeat.json", heartbeat(600));
    // With reads failing, the reporter cannot know whether this exit was already reported, and
    // failing writes keep it from noting that it is now. A possible repeat is preferred to a lost
    // crash.
    m_memory.setFailReads(true);
    m_memory.setFailWrites(true);
    finish([&](auto done) { m_reporter.reportAbnormalPriorExitIfAny(done); });
    EXPECT_EQ(events(1).size(), 1) << "an unreadable memory reports rather than stays silent";
}

} // namespace
