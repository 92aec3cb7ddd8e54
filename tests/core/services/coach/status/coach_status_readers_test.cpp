/*
 * Checks how the coach's status files turn into values, first from raw bytes through
 * decodeStatusJson into typed records, and then from files on disk through CoachPersistedState.
 * The record tests hand JSON text straight to the fromJson functions, while the fixture tests
 * write into a temporary runtime directory and read it back. Two kinds of bad input are kept
 * apart: content that is not a complete JSON object makes the whole record absent, while a
 * heartbeat field of the wrong type costs only that field. Table rows that go through a file run
 * in order and reuse its name, so each write replaces the row before.
 */
#include "core/services/coach/status/coach_persisted_state.h"
#include "core/services/coach/status/coach_status_json.h"

#include "temp_dir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>

using namespace kestrevan;

namespace {

class CoachStatusReadersTest : public ::testing::Test {
protected:
    // Builds a new reader on each call, so a read depends on what is on disk at that moment and
    // carries nothing over from an earlier one.
    CoachPersistedState state() const { return CoachPersistedState(CoachRuntimeDir(m_dir.path())); }
    void write(const char *name, const QByteArray &content) const { m_dir.write(QString::fromLatin1(name), content); }

    test::TempDir m_dir;
};

// Empty when the text does not decode to a JSON object. Wrongly typed fields do not make it empty,
// which lets the tests below look at what survives of such a record.
std::optional<CoachHeartbeat> heartbeatOf(const QByteArray &json)
{
    const auto object = decodeStatusJson(json);
    return object ? std::optional(CoachHeartbeat::fromJson(*object)) : std::nullopt;
}

// For input known to be an object: value() throws on anything else, which fails the test instead
// of reading an empty optional.
CoachSession sessionOf(const QByteArray &json)
{
    return CoachSession::fromJson(decodeStatusJson(json).value());
}

TEST_F(CoachStatusReadersTest, AFileThatIsNotACompleteJsonObjectReadsAsAbsent)
{
    struct Case {
        const char *name;
        QByteArray content;
        bool present;
    };
    // The object {"ts": 1} is nine bytes long, so this padding brings the file to exactly
    // kStatusFileMaxBytes, and one more space goes a byte past it. White space after an object is
    // valid JSON, so only the size can decide those two rows.
    const QByteArray padding(int(kStatusFileMaxBytes) - 9, ' ');
    const std::vector<Case> cases = {
        {"empty", "", false},
        {"blank", " \n\t ", false},
        {"half written", "{\"ts\": 17", false},
        {"not JSON", "heartbeat", false},
        {"a list", "[{\"ts\": 1}]", false},
        {"a text", "\"ts\"", false},
        {"not UTF-8", "{\"state\": \"\xff\xfe\"}", false},
        {"white space around", "\n  {\"ts\": 1}  \n", true},
        {"exactly at the cap", "{\"ts\": 1}" + padding, true},
        {"one byte past the cap", "{\"ts\": 1}" + padding + ' ', false},
    };
    // Every JSON reader goes through the same read.
    const std::vector<std::pair<const char *, std::function<bool(const CoachPersistedState &)>>> readers = {
        {"heartbeat.json", [](const CoachPersistedState &s) { return s.readHeartbeat().has_value(); }},
        {"session.json", [](const CoachPersistedState &s) { return s.readSession().has_value(); }},
        {"sentinel.json", [](const CoachPersistedState &s) { return s.readSentinelInfo().has_value(); }},
        {"episode.json", [](const CoachPersistedState &s) { return s.readEpisode().has_value(); }},
        {"shutdown_expected.marker", [](const CoachPersistedState &s) { return s.readShutdownExpectedHint().has_value(); }},
    };
    // Ties the literal 9 to the cap; if the sizes stopped adding up, the two boundary rows would
    // no longer test the boundary.
    ASSERT_EQ(padding.size() + 9, kStatusFileMaxBytes);
    for (const auto &[file, read] : readers) {
        // Has to come before the rows, because the first write creates the file for the rest of
        // the loop.
        EXPECT_FALSE(read(state())) << file << ": missing";
        for (const Case &c : cases) {
            write(file, c.content);
            EXPECT_EQ(read(state()), c.present) << file << ": " << c.name;
        }
    }

    // A folder under the file's name is no file.
    CoachPersistedState elsewhere(CoachRuntimeDir(m_dir.filePath(QStringLiteral("other"))));
    // mkpath creates every part of the path as a folder, including the last one, so heartbeat.json
    // is itself a directory here.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("other/heartbeat.json")));
    EXPECT_FALSE(elsewhere.readHeartbeat());
}

TEST(CoachHeartbeatTest, FieldsOfTheWrongTypeAreAbsentAndTheRestStands)
{
    // Rows compare the serialized context byte for byte, so key order and number format count as
    // well as values. A missing or mistyped ts is still written, as 0, while other absent fields
    // are left out. Workers come out sorted by name, asr before tts, whatever their order in the
    // file, and unknown keys such as "extra" are dropped.
    struct Case {
        const char *name;
        QByteArray json;
        QByteArray context; // the record as error reports carry it
    };
    const std::vector<Case> cases = {
        {"every field",
         R"({"ts": 1700000000.25, "pid": 4242, "match_id": "7654321098", "state": "DOTA_GAMERULES_STATE_PRE_GAME",
             "clock": -75, "rss_mb": 812.5, "workers": {"tts": true, "asr": false}, "extra": 1})",
         R"({"ts":1700000000.25,"pid":4242,"match_id":"7654321098","state":"DOTA_GAMERULES_STATE_PRE_GAME",)"
         R"("clock":-75,"rss_mb":812.5,"workers":{"asr":false,"tts":true}})"},
        {"no ts", R"({"pid": 7})", R"({"ts":0,"pid":7})"},
        {"ts as text", R"({"ts": "1700000000", "state": "x"})", R"({"ts":0,"state":"x"})"},
        {"fractional integers are cut toward zero", R"({"ts": 1, "pid": 4242.9, "clock": -3.7})",
         R"({"ts":1,"pid":4242,"clock":-3})"},
        {"integers as text are absent", R"({"ts": 1, "pid": "4242", "clock": "3", "rss_mb": "12"})", R"({"ts":1})"},
        {"texts take numbers and booleans", R"({"ts": 1, "match_id": 7654321098765, "state": true})",
         R"({"ts":1,"match_id":"7654321098765","state":"true"})"},
        {"a fractional id keeps its fraction", R"({"ts": 1, "match_id": 1.5})", R"({"ts":1,"match_id":"1.5"})"},
        {"null texts are absent", R"({"ts": 1, "match_id": null, "state": null})", R"({"ts":1})"},
        {"a list in a text field", R"({"ts": 1, "state": [1, "a"]})", R"({"ts":1,"state":"[1,\"a\"]"})"},
        {"a worker that is not a boolean", R"({"ts": 1, "workers": {"tts": true, "asr": "yes"}})",
         R"({"ts":1,"workers":{"asr":null,"tts":true}})"},
        {"no workers in an empty object", R"({"ts": 1, "workers": {}})", R"({"ts":1})"},
        {"no workers in a list", R"({"ts": 1, "workers": [true]})", R"({"ts":1})"},
    };
    for (const Case &c : cases) {
        const auto beat = heartbeatOf(c.json);
        ASSERT_TRUE(beat) << c.name;
        EXPECT_EQ(beat->toContext().toJson(), c.context) << c.name;
    }

    // The context writes a worker of unknown state as null; this looks at the map behind it, where
    // the name stays and only the value is empty.
    const auto workers = heartbeatOf(R"({"workers": {"tts": true, "asr": "yes"}})")->workers;
    ASSERT_TRUE(workers);
    EXPECT_EQ(workers->value(QStringLiteral("tts")), std::optional(true));
    // Needed beside the next check, since value() gives an empty optional for a name that is not
    // in the map too.
    EXPECT_TRUE(workers->contains(QStringLiteral("asr")));
    EXPECT_FALSE(workers->value(QStringLiteral("asr")));
}

// Seconds become milliseconds by rounding, not cutting: 1.0005 s is 1000.5 ms and gives 1001,
// while 1.0004 s is 1000.4 ms and gives 1000. Zero, negative and text times count as no time, and
// so does 1e300, whose milliseconds do not fit a qint64.
TEST(CoachHeartbeatTest, TheWallTimeIsRoundedToWholeMillisecondsAndAbsentWithoutATime)
{
    struct Case {
        QByteArray ts;
        std::optional<qint64> ms;
    };
    for (const Case &c : {Case{"0", std::nullopt}, Case{"-5", std::nullopt}, Case{"\"12\"", std::nullopt},
                          Case{"1.0005", 1001}, Case{"1.0004", 1000}, Case{"1700000000.25", 1700000000250LL},
                          Case{"1e300", std::nullopt}}) {
        // One text serves both records, so the heartbeat and the sentinel beacon are held to the
        // same rounding.
        const QByteArray json = "{\"ts\": " + c.ts + ", \"sentinel_pid\": 9}";
        const auto beat = heartbeatOf(json)->tsWall();
        const auto beacon = CoachSentinelInfo::fromJson(*decodeStatusJson(json)).tsWall();
        // Fatal on purpose: the comparisons below dereference both optionals whenever the row
        // expects a time.
        ASSERT_EQ(beat.has_value(), c.ms.has_value()) << c.ts.constData();
        ASSERT_EQ(beacon.has_value(), c.ms.has_value()) << c.ts.constData();
        if (c.ms) {
            EXPECT_EQ(beat->toMSecsSinceEpoch(), *c.ms) << c.ts.constData();
            EXPECT_EQ(beacon->toMSecsSinceEpoch(), *c.ms) << c.ts.constData();
            // Equal milliseconds would hold in any time zone, so the UTC form needs its own check.
            EXPECT_EQ(beat->timeSpec(), Qt::UTC);
        }
    }
}

TEST_F(CoachStatusReadersTest, ReadsTheHeartbeatSentinelAndEpisodeFromTheirFiles)
{
    write("heartbeat.json", R"({"ts": 1700000000, "pid": 31337, "state": "DOTA_GAMERULES_STATE_GAME_IN_PROGRESS"})");
    // An integer written with a decimal point is still taken as an integer, so 31338.0 gives the
    // pid 31338.
    write("sentinel.json", R"({"ts": 1700000003.5, "sentinel_pid": 31338.0})");
    write("episode.json", R"({"episode_id": "ep-7", "coach_pid": 31337, "reported_by": ["sentinel", 3]})");

    const auto beat = state().readHeartbeat();
    ASSERT_TRUE(beat);
    EXPECT_EQ(beat->pid, 31337);
    EXPECT_TRUE(CoachPersistedState::isLive(beat->state));

    const auto beacon = state().readSentinelInfo();
    ASSERT_TRUE(beacon);
    EXPECT_DOUBLE_EQ(beacon->ts, 1700000003.5);
    EXPECT_EQ(beacon->sentinelPid, 31338);

    // readEpisode only hands back the JSON object; turning it into an Episode is a second step
    // that can fail by itself when the id is missing.
    const auto episode = Episode::fromJson(state().readEpisode().value());
    ASSERT_TRUE(episode);
    EXPECT_EQ(episode->episodeId, QStringLiteral("ep-7"));
    EXPECT_EQ(episode->coachPid, 31337);
    EXPECT_EQ(episode->reportedBy, (QStringList{"sentinel", "3"}));
}

// The id is the one field an episode cannot do without: missing or null gives no episode, while
// the number 12 is taken as the text "12". Other bad fields only drop out: a coach_pid given as
// text is absent, and reported_by given as a single text instead of a list leaves no reporters.
TEST(EpisodeTest, NoEpisodeWithoutItsIdAndOnlyAListOfReporters)
{
    EXPECT_FALSE(Episode::fromJson(*decodeStatusJson(R"({"owner": "coach", "coach_pid": 5})")));
    EXPECT_FALSE(Episode::fromJson(*decodeStatusJson(R"({"episode_id": null})")));

    const auto episode = Episode::fromJson(*decodeStatusJson(
        R"({"episode_id": 12, "owner": "coach", "kill_owner": "app", "coach_pid": "5", "detected_at": 1700000000.5,
            "failure_class": "hung", "reported_by": "sentinel"})"));
    ASSERT_TRUE(episode);
    EXPECT_EQ(episode->episodeId, QStringLiteral("12"));
    EXPECT_EQ(episode->owner, QStringLiteral("coach"));
    EXPECT_EQ(episode->killOwner, QStringLiteral("app"));
    EXPECT_FALSE(episode->coachPid);
    EXPECT_EQ(episode->detectedAt, 1700000000.5);
    EXPECT_EQ(episode->failureClass, QStringLiteral("hung"));
    EXPECT_TRUE(episode->reportedBy.isEmpty());
}

// session_id wins when both keys are there; incident_id steps in when it is missing or null. A
// number is taken as text, as in the heartbeat.
TEST(CoachSessionTest, ReadsTheSessionIdFromEitherKey)
{
    struct Case {
        QByteArray json;
        std::optional<QString> sessionId;
    };
    for (const Case &c : {Case{R"({"session_id": "s-1", "incident_id": "i-1"})", "s-1"},
                          Case{R"({"incident_id": "i-1"})", "i-1"},
                          Case{R"({"session_id": null, "incident_id": "i-1"})", "i-1"},
                          Case{R"({"session_id": 42})", "42"}, Case{R"({})", std::nullopt}})
        EXPECT_EQ(sessionOf(c.json).sessionId, c.sessionId) << c.json.constData();

    const CoachSession session =
        sessionOf(R"({"runtime_dir": "/tmp/rt", "runtime_dir_injected": "true", "schema_version": 1.0})");
    EXPECT_EQ(session.runtimeDir, QStringLiteral("/tmp/rt"));
    EXPECT_FALSE(session.runtimeDirInjected); // only JSON booleans
    EXPECT_EQ(session.schemaVersion, 1);
}

// Problems come in a fixed order: injection, directory, schema. A missing injection flag or schema
// version is not a problem, only a contradicting one is, whereas a missing or empty directory is
// always listed, and then no mismatch is added for it. Trailing slashes, backslashes and spaces do
// not count as a difference, so "/tmp/rt// " agrees with "/tmp/rt", but "//" keeps one slash
// instead of shrinking to nothing.
TEST(CoachSessionTest, HandshakeProblemsListEachDisagreementInOrder)
{
    struct Case {
        const char *name;
        QByteArray json;
        QString appDir;
        QStringList problems;
    };
    const QString noInjection = QStringLiteral("coach did not receive the injected runtime dir (fell back to its own)");
    const QString noDir = QStringLiteral("coach did not report a runtime_dir");
    const std::vector<Case> cases = {
        {"agreed", R"({"runtime_dir": "/tmp/rt", "runtime_dir_injected": true, "schema_version": 1})", "/tmp/rt", {}},
        {"injection not reported", R"({"runtime_dir": "/tmp/rt"})", "/tmp/rt", {}},
        {"not injected", R"({"runtime_dir": "/tmp/rt", "runtime_dir_injected": false})", "/tmp/rt", {noInjection}},
        {"trailing separators and a space", R"({"runtime_dir": "/tmp/rt// "})", "/tmp/rt", {}},
        {"backslashes", R"({"runtime_dir": "C:\\rt\\"})", "C:\\rt", {}},
        {"the root stays the root", R"({"runtime_dir": "//"})", "/", {}},
        {"letter case counts", R"({"runtime_dir": "/TMP/rt"})", "/tmp/rt",
         {QStringLiteral("runtime dir mismatch: coach=\"/TMP/rt\" app=\"/tmp/rt\"")}},
        {"no directory", R"({"schema_version": 1.0})", "/tmp/rt", {noDir}},
        {"an empty directory", R"({"runtime_dir": ""})", "/tmp/rt", {noDir}},
        {"another schema", R"({"runtime_dir": "/tmp/rt", "schema_version": 2})", "/tmp/rt",
         {QStringLiteral("schema mismatch: coach=2 app=1")}},
        {"everything wrong", R"({"runtime_dir_injected": false, "schema_version": 3})", "/tmp/rt",
         {noInjection, noDir, QStringLiteral("schema mismatch: coach=3 app=1")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sessionOf(c.json).handshakeProblems(c.appDir), c.problems) << c.name;
}

// A file can be valid JSON and still give no hint: zero, a negative number, a text or a missing ts
// all read as absent, so a caller never gets a time that is not above zero.
TEST_F(CoachStatusReadersTest, TheShutdownHintCountsOnlyATimeAboveZero)
{
    struct Case {
        QByteArray content;
        std::optional<double> ts;
    };
    for (const Case &c : {Case{R"({"ts": 1700000000.5})", 1700000000.5}, Case{R"({"ts": 0})", std::nullopt},
                          Case{R"({"ts": -1})", std::nullopt}, Case{R"({"ts": "1700000000"})", std::nullopt},
                          Case{R"({})", std::nullopt}, Case{"[1700000000]", std::nullopt}}) {
        write("shutdown_expected.marker", c.content);
        EXPECT_EQ(state().readShutdownExpectedHint(), c.ts) << c.content.constData();
    }
}

// Unlike the JSON files, where empty content reads as absent, an empty marker counts. A runtime
// directory that does not exist simply has no marker.
TEST_F(CoachStatusReadersTest, TheCleanExitMarkerCountsByItsPresenceAlone)
{
    EXPECT_FALSE(state().hasCleanExitMarker());
    write("clean_exit.marker", "");
    EXPECT_TRUE(state().hasCleanExitMarker());
    EXPECT_FALSE(CoachPersistedState(CoachRuntimeDir(m_dir.filePath(QStringLiteral("missing")))).hasCleanExitMarker());
}

TEST_F(CoachStatusReadersTest, TheCrashDumpTailIsItsLast16384Bytes)
{
    const qint64 tail = CoachPersistedState::kFaulthandlerTailBytes;
    // Pins the limit named in the test's title, so changing the constant fails here first.
    ASSERT_EQ(tail, 16384);
    struct Case {
        const char *name;
        QByteArray content;
        std::optional<QString> expected;
    };
    // Two bytes short of the limit, leaving room for one letter at each end. "A" + middle + "Z" is
    // exactly 16384 bytes, and "AB" + middle + "Z" is 16385 and loses the A. The row with "é" is
    // 16386 bytes, so the cut drops the A and the first byte of "é"; the byte left over decodes to
    // U+FFFD.
    const QByteArray middle(int(tail) - 2, 'x');
    const std::vector<Case> cases = {
        {"at the limit: whole", "A" + middle + "Z", QString::fromLatin1("A" + middle + "Z")},
        {"one byte more: the first is lost", "AB" + middle + "Z", QString::fromLatin1("B" + middle + "Z")},
        // "é" is two bytes; the cut leaves its second half.
        {"a character cut in half", "A\xc3\xa9" + middle + "Z",
         QStringLiteral("\uFFFD") + QString::fromLatin1(middle + "Z")},
        {"trimmed", "  Fatal Python error: Segmentation fault\n\n", QStringLiteral("Fatal Python error: Segmentation fault")},
        {"empty", "", std::nullopt},
        {"blank", "\n \n", std::nullopt},
    };
    // Missing file, checked before the first row creates it. The blank rows show that a dump with
    // nothing left after trimming is absent too, not an empty text.
    EXPECT_FALSE(state().readFaulthandlerTail());
    for (const Case &c : cases) {
        write("faulthandler.dump", c.content);
        EXPECT_EQ(state().readFaulthandlerTail(), c.expected) << c.name;
    }
}

} // namespace
