/*
 * Checks how the files left by an earlier coach are judged at the next start. The first tests call
 * the rule functions directly with times in epoch seconds; the later ones put real files in a
 * temporary folder, run BootForensicsService on it and wait for its callback. A manual clock
 * supplies the current time, so an age of 89 or 90 seconds is exact and the done file can be
 * compared byte for byte. An abnormal end shows up twice, as the reason handed to the callback and
 * as forensics_done.json in the folder.
 */
#include "core/services/coach/forensics/boot_forensics.h"

#include "flight_recorder_fixture.h"
#include "manual_clock.h"
#include "temp_dir.h"
#include "wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// 2026-01-01T00:10:00.123Z, and the same instant in epoch seconds.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1767226200123LL, Qt::UTC);
// Must change together with kNow: the rules take the current time as a QDateTime but file times in
// seconds, and the tests build the latter by subtracting an age from this value.
constexpr double kNowSec = 1767226200.123;

TEST(BootForensicsRules, AnAbnormalPriorSessionNeedsATraceNoMarkerAndNoFreshHeartbeat)
{
    struct Case {
        const char *name;
        bool marker;
        std::optional<double> heartbeatTs;
        bool session;
        bool abnormal;
    };
    // The rows show an order of precedence. A clean-exit marker settles the matter; next a
    // heartbeat with a usable time decides by age, fresh below 90 s and stale from exactly 90 s.
    // Only when that time is absent, zero or negative does the session record decide. A time in
    // the future counts as fresh, even with a session present.
    const std::vector<Case> cases = {
        {"clean-exit marker, stale heartbeat and a session", true, kNowSec - 600, true, false},
        {"nothing at all", false, std::nullopt, false, false},
        {"a session record, no heartbeat", false, std::nullopt, true, true},
        {"a heartbeat without a time, no session", false, 0.0, false, false},
        {"a heartbeat without a time and a session", false, 0.0, true, true},
        {"a negative heartbeat time and a session", false, -5.0, true, true},
        {"a heartbeat 89 s old", false, kNowSec - 89, false, false},
        {"a heartbeat 89.999 s old", false, kNowSec - 89.999, false, false},
        {"a heartbeat 90 s old", false, kNowSec - 90, false, true},
        {"a heartbeat 10 minutes old", false, kNowSec - 600, false, true},
        {"a heartbeat from the future", false, kNowSec + 3600, true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isAbnormalPriorSession(c.marker, c.heartbeatTs, kNow, c.session), c.abnormal) << c.name;
}

TEST(BootForensicsRules, AnAnnouncementExplainsAnEndWithin120SecondsOfTheLastSignOfLife)
{
    struct Case {
        const char *name;
        std::optional<double> announced;
        std::optional<double> lastKnown;
        bool expected;
    };
    // priorExitWasExpected() receives no current time, so only distances from this anchor matter,
    // not the 600 s.
    const double last = kNowSec - 600;
    // The limit is inclusive: 120 s before the last sign of life still explains the end, 121 s
    // does not. An announcement slightly later than that sign is accepted too, and with no sign to
    // compare against the announcement alone is enough.
    const std::vector<Case> cases = {
        {"no announcement", std::nullopt, last, false},
        {"announcement at 0", 0.0, last, false},
        {"announced, no last sign of life", last, std::nullopt, true},
        {"announced, last sign of life at 0", last - 1000, 0.0, true},
        {"announced 100 s before", last - 100, last, true},
        {"announced 120 s before", last - 120, last, true},
        {"announced 121 s before", last - 121, last, false},
        {"announced after", last + 5, last, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(priorExitWasExpected(c.announced, c.lastKnown), c.expected) << c.name;
}

TEST(BootForensicsRules, OnlyCausesFromOtherSystemsRecordsAreReported)
{
    // Without any evidence the answer is abnormalExit, which the loop below counts among the
    // reasons that are not reported.
    EXPECT_EQ(classifyShutdown().reason, ShutdownReason::abnormalExit);
    for (ShutdownReason quiet : {ShutdownReason::none, ShutdownReason::suspend, ShutdownReason::userShutdown,
                                 ShutdownReason::abnormalExit})
        EXPECT_FALSE(ShutdownClassification{quiet}.shouldReport()) << shutdownReasonName(quiet).toStdString();
    for (ShutdownReason loud : {ShutdownReason::gpuTdr, ShutdownReason::bugcheck})
        EXPECT_TRUE(ShutdownClassification{loud}.shouldReport()) << shutdownReasonName(loud).toStdString();
}

class BootForensicsRun : public ::testing::Test {
protected:
    void write(const char *name, const QByteArray &bytes) const { m_dir.write(QString::fromLatin1(name), bytes); }
    // A heartbeat or an announcement dated `ageSec` before now.
    static QByteArray tsAgo(double ageSec)
    {
        // Fixed notation with three decimals keeps the age intact. The default format has six
        // significant digits and would turn 1767226110.123 into 1.76723e+09, over an hour in the
        // future.
        return QByteArray("{\"ts\": ") + QByteArray::number(kNowSec - ageSec, 'f', 3) + "}";
    }
    bool doneWritten() const { return m_dir.exists(QStringLiteral("forensics_done.json")); }

    std::optional<ShutdownReason> run()
    {
        // Kept apart from result because an empty reason is a valid answer and could not be told
        // from a callback that has not come yet.
        bool finished = false;
        std::optional<ShutdownReason> result;
        m_service.run([&](std::optional<ShutdownReason> reason) {
            finished = true;
            result = reason;
        });
        // ASSERT_TRUE cannot be used in a function that returns a value, so a timeout is recorded
        // here and the empty result goes back to the caller.
        EXPECT_TRUE(waitUntil([&] { return finished; }));
        return result;
    }

    // Order matters: the override needs the clock, and the service should be built with both the
    // override and the folder in place. Destruction runs the other way, so the override ends
    // before its clock does.
    ManualClock m_clock{kNow};
    ScopedClockOverride m_useClock{m_clock};
    TempDir m_dir;
    BootForensicsService m_service{m_dir.path()};
};

TEST_F(BootForensicsRun, FilesDecideAndOnlyAnAbnormalUnannouncedEndIsRecorded)
{
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, QByteArray>> files;
        bool abnormal;
    };
    RingFixture lateRing(96, 8);
    lateRing.addSlot(kNowSec - 1200);
    lateRing.addSlot(kNowSec - 900); // ten minutes after the announcement below
    // Ages are seconds before now, so the gap to the announcement is their difference: 700 - 600 =
    // 100 explains the end, 721 - 600 = 121 does not. With no heartbeat the recorder supplies the
    // last sign of life, and its slots lie 300 s and 600 s after the announcement, both beyond 120
    // s. Without the recorder nothing contradicts the announcement.
    const std::vector<Case> cases = {
        {"first start", {}, false},
        {"clean exit", {{"clean_exit.marker", ""}, {"heartbeat.json", tsAgo(600)}}, false},
        {"session only", {{"session.json", R"({"session_id": "s1"})"}}, true},
        {"heartbeat without ts only", {{"heartbeat.json", R"({"pid": 42})"}}, false},
        {"heartbeat without ts and a session", {{"heartbeat.json", R"({"pid": 42})"}, {"session.json", "{}"}}, true},
        {"heartbeat 89 s old", {{"heartbeat.json", tsAgo(89)}}, false},
        {"heartbeat 90 s old", {{"heartbeat.json", tsAgo(90)}}, true},
        {"announced 100 s before the last beat",
         {{"heartbeat.json", tsAgo(600)}, {"shutdown_expected.marker", tsAgo(700)}}, false},
        {"announced 121 s before the last beat",
         {{"heartbeat.json", tsAgo(600)}, {"shutdown_expected.marker", tsAgo(721)}}, true},
        {"a session, a heartbeat without ts and an announcement",
         {{"session.json", "{}"}, {"heartbeat.json", "{}"}, {"shutdown_expected.marker", tsAgo(5000)}}, false},
        {"no heartbeat, an announcement, and a recorder ten minutes later",
         {{"session.json", "{}"}, {"shutdown_expected.marker", tsAgo(1500)}, {"flight_recorder.bin", lateRing.bytes()}},
         true},
        {"no heartbeat, an announcement, and no recorder",
         {{"session.json", "{}"}, {"shutdown_expected.marker", tsAgo(1500)}}, false},
    };
    for (const Case &c : cases) {
        // A folder and service per case keep one case's files, and above all its done file, out of
        // the next.
        TempDir dir;
        BootForensicsService service(dir.path());
        for (const auto &[name, content] : c.files)
            dir.write(QString::fromLatin1(name), content);
        bool finished = false;
        std::optional<ShutdownReason> result;
        service.run([&](std::optional<ShutdownReason> reason) {
            finished = true;
            result = reason;
        });
        ASSERT_TRUE(waitUntil([&] { return finished; })) << c.name;
        // Compares with abnormalExit alone, so a case that is not abnormal may answer with no
        // reason or with a different one.
        EXPECT_EQ(result == ShutdownReason::abnormalExit, c.abnormal) << c.name;
        EXPECT_EQ(dir.exists(QStringLiteral("forensics_done.json")), c.abnormal) << c.name;
        // The coach's files are judged, never removed.
        for (const auto &[name, content] : c.files)
            EXPECT_TRUE(dir.exists(QString::fromLatin1(name))) << c.name << ": " << name;
    }
}

TEST_F(BootForensicsRun, TheDoneFileNamesTheApplicationAndTheTimeAndIsRewrittenAtEveryStart)
{
    write("session.json", R"({"session_id": "s1"})");
    write("heartbeat.json", tsAgo(3600));
    EXPECT_EQ(run(), ShutdownReason::abnormalExit);
    EXPECT_EQ(m_dir.read(QStringLiteral("forensics_done.json")),
              R"({"boot_time":null,"done_by":"kestrevan_app","ts":1767226200.123})");

    // A second start without a coach in between checks again and rewrites it.
    m_clock.advance(61s);
    // The clock moved 61 s, hence 200.123 becomes 261.123 in the last digits of ts. The done file
    // from the first run does not count as a reason to skip the check.
    EXPECT_EQ(run(), ShutdownReason::abnormalExit);
    EXPECT_EQ(m_dir.read(QStringLiteral("forensics_done.json")),
              R"({"boot_time":null,"done_by":"kestrevan_app","ts":1767226261.123})");
}

TEST_F(BootForensicsRun, ADoneFileThatCannotBeWrittenDoesNotChangeTheResult)
{
    write("session.json", "{}");
    // A folder in the done file's place.
    write("forensics_done.json/inside", "");
    EXPECT_EQ(run(), ShutdownReason::abnormalExit);
    EXPECT_TRUE(m_dir.exists(QStringLiteral("forensics_done.json/inside")));
}

TEST_F(BootForensicsRun, ALinkAtTheDoneFileIsReplacedAndItsTargetLeftAlone)
{
    write("session.json", "{}");
    TempDir user;
    const QString target = user.write(QStringLiteral("notes.txt"), "the user's own file\n");
    const QString done = m_dir.filePath(QStringLiteral("forensics_done.json"));
    // The first argument is the existing file and the second the link to create. Writing straight
    // through that link would overwrite the user's notes.
    ASSERT_TRUE(QFile::link(target, done));

    EXPECT_EQ(run(), ShutdownReason::abnormalExit);
    EXPECT_EQ(user.read(QStringLiteral("notes.txt")), "the user's own file\n");
    // Needed besides the next check, because isFile() follows links and would also be true for a
    // link to a regular file.
    EXPECT_FALSE(QFileInfo(done).isSymLink());
    EXPECT_TRUE(QFileInfo(done).isFile());
    EXPECT_EQ(m_dir.read(QStringLiteral("forensics_done.json")),
              R"({"boot_time":null,"done_by":"kestrevan_app","ts":1767226200.123})");
    // Nothing is left beside it.
    const QDir::Filters everything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    // Hidden and system entries are included so that a leftover temporary file would show up. The
    // session record must survive as well.
    EXPECT_EQ(QDir(m_dir.path()).entryList(everything),
              QStringList({QStringLiteral("forensics_done.json"), QStringLiteral("session.json")}));
}

} // namespace
