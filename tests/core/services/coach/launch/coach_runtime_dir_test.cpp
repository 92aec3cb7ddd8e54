#include "core/services/coach/launch/coach_runtime_dir.h"

#include "temp_dir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

QProcessEnvironment environment(std::initializer_list<std::pair<const char *, const char *>> values)
{
    QProcessEnvironment env;
    for (const auto &[name, value] : values)
        env.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    return env;
}

TEST(CoachRuntimeDir, ResolvesTheInjectedPathThenTheCachesFolderThenTheWorkingDirectory)
{
    struct Case {
        const char *name;
        QProcessEnvironment env;
        QString expected;
    };
    const QString caches = QStringLiteral("/home/u/.cache/Kestrevan");
    const std::vector<Case> cases = {
        {"injected", environment({{"KESTREVAN_RUNTIME_DIR", "/run/k"}, {"HOME", "/home/u"}}), "/run/k"},
        {"injected keeps its spaces", environment({{"KESTREVAN_RUNTIME_DIR", " /run/k "}}), " /run/k "},
        {"blank injected falls through", environment({{"KESTREVAN_RUNTIME_DIR", "   "}, {"HOME", "/home/u"}}),
         caches + "/runtime"},
        {"empty injected falls through", environment({{"KESTREVAN_RUNTIME_DIR", ""}, {"HOME", "/home/u"}}),
         caches + "/runtime"},
        {"home", environment({{"HOME", "/home/u"}}), caches + "/runtime"},
        {"empty home", environment({{"HOME", ""}}), "./kestrevan_runtime"},
        {"nothing", environment({}), "./kestrevan_runtime"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CoachRuntimeDir::resolveRuntimeDirPath(c.env, caches), c.expected);
    }
}

TEST(CoachRuntimeDir, DefaultsToRuntimeInTheUsersCachesFolderAndCreatesIt)
{
    test::TempHome home;
    qunsetenv(CoachRuntimeDir::kEnvVariable);

    const CoachRuntimeDir dir = CoachRuntimeDir::resolve();

    EXPECT_EQ(dir.path(), home.cachesDirectory() + "/runtime");
    const QFileInfo info(dir.path());
    ASSERT_TRUE(info.isDir());
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

TEST(CoachRuntimeDir, AnUncreatableDirectoryIsStillAnswered)
{
    test::TempHome home;
    const QString blocker = home.dir().write("file", "x");
    qputenv(CoachRuntimeDir::kEnvVariable, (blocker + "/runtime").toUtf8());

    const CoachRuntimeDir dir = CoachRuntimeDir::resolve();
    qunsetenv(CoachRuntimeDir::kEnvVariable);

    EXPECT_EQ(dir.path(), blocker + "/runtime");
    EXPECT_FALSE(QFileInfo::exists(dir.path()));
    EXPECT_EQ(dir.heartbeatPath(), blocker + "/runtime/heartbeat.json");
}

TEST(CoachRuntimeDir, NamesEachFileInsideTheDirectory)
{
    const CoachRuntimeDir dir(QStringLiteral("/r"));
    const std::vector<std::pair<QString, const char *>> files = {
        {dir.heartbeatPath(), "/r/heartbeat.json"},
        {dir.sessionPath(), "/r/session.json"},
        {dir.sentinelBeaconPath(), "/r/sentinel.json"},
        {dir.episodePath(), "/r/episode.json"},
        {dir.faulthandlerDumpPath(), "/r/faulthandler.dump"},
        {dir.flightRecorderPath(), "/r/flight_recorder.bin"},
        {dir.flightRecorderPrevPath(), "/r/flight_recorder.bin.prev"},
        {dir.flightRecorderNdjsonPath(), "/r/flight_recorder.ndjson"},
        {dir.spoolDirPath(), "/r/spool"},
        {dir.outboxDirPath(), "/r/outbox"},
        {dir.shutdownExpectedHintPath(), "/r/shutdown_expected.marker"},
        {dir.cleanExitMarkerPath(), "/r/clean_exit.marker"},
        {dir.forensicsDonePath(), "/r/forensics_done.json"},
        {dir.coachControlPath(), "/r/coach_control.json"},
    };
    for (const auto &[actual, expected] : files)
        EXPECT_EQ(actual, QString::fromUtf8(expected));
}

} // namespace
