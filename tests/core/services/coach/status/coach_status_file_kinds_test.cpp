#include "../forensics/flight_recorder_fixture.h"

#include "core/services/coach/control/coach_local_auth.h"
#include "core/services/coach/forensics/flight_recorder_file.h"
#include "core/services/coach/status/coach_persisted_state.h"
#include "core/services/coach/status/coach_status_json.h"
#include "core/utils/file_descriptor.h"

#include "temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

// Far longer than a read of a few bytes takes even on a busy machine; a read still going then is
// one that waits on the entry.
constexpr auto kReadLimit = 2s;

// One reader of a file the coach leaves in its runtime directory.
struct StatusReader {
    const char *name;
    const char *file;   // relative to the runtime directory
    QByteArray content; // a plain file the reader takes
    std::function<bool(const QString &runtimeDir)> present;
};

CoachPersistedState persistedStateIn(const QString &runtimeDir)
{
    return CoachPersistedState(CoachRuntimeDir(runtimeDir));
}

QString runtimeFile(const QString &runtimeDir, const char *file)
{
    return QDir(runtimeDir).filePath(QString::fromLatin1(file));
}

std::vector<StatusReader> statusReaders()
{
    test::RingFixture ring;
    ring.addSlot(1767225600.0);
    return {
        {"heartbeat", "heartbeat.json", R"({"ts": 1767225600, "pid": 4242})",
         [](const QString &d) { return persistedStateIn(d).readHeartbeat().has_value(); }},
        {"session", "session.json", R"({"session_id": "s1"})",
         [](const QString &d) { return persistedStateIn(d).readSession().has_value(); }},
        {"sentinel beacon", "sentinel.json", R"({"ts": 1767225600, "sentinel_pid": 4243})",
         [](const QString &d) { return persistedStateIn(d).readSentinelInfo().has_value(); }},
        {"episode", "episode.json", R"({"episode_id": "ep-1"})",
         [](const QString &d) { return persistedStateIn(d).readEpisode().has_value(); }},
        {"shutdown announcement", "shutdown_expected.marker", R"({"ts": 1767225600})",
         [](const QString &d) { return persistedStateIn(d).readShutdownExpectedHint().has_value(); }},
        {"crash dump tail", "faulthandler.dump", "Fatal Python error: Segmentation fault\n",
         [](const QString &d) { return persistedStateIn(d).readFaulthandlerTail().has_value(); }},
        {"flight recorder ring", "flight_recorder.bin", ring.bytes(),
         [](const QString &d) {
             return readFlightRecorderRingTail(runtimeFile(d, "flight_recorder.bin"),
                                               kFlightRecorderTailWindow)
                 .has_value();
         }},
        {"flight recorder text", "flight_recorder.ndjson", "{\"ts\": 1767225600}\n",
         [](const QString &d) {
             return !readFlightRecorderNdjsonFile(runtimeFile(d, "flight_recorder.ndjson")).isEmpty();
         }},
        {"published control token", "coach_control.json", R"({"token": "published-token", "port": 39144})",
         [](const QString &d) {
             const CoachLocalAuth auth([d] { return runtimeFile(d, "coach_control.json"); });
             return auth.controlTokenFor(QUrl(QStringLiteral("http://127.0.0.1:39144/ready"))).has_value();
         }},
        {"hand-over entry", "spool/entry.json", R"({"kind": "failure"})",
         [](const QString &d) {
             return readStatusJsonFile(runtimeFile(d, "spool/entry.json"), kHandOverFileMaxBytes).has_value();
         }},
    };
}

// What may stand at a status file's name instead of the file.
enum class ForeignEntry { fifo, fifoHeldOpen, folder, linkToDevZero };

const char *foreignEntryName(ForeignEntry kind)
{
    switch (kind) {
    case ForeignEntry::fifo:
        return "a fifo";
    case ForeignEntry::fifoHeldOpen:
        return "a fifo a writer holds open";
    case ForeignEntry::folder:
        return "a folder";
    case ForeignEntry::linkToDevZero:
        return "a link to /dev/zero";
    }
    return "?";
}

// Puts `kind` at `path`; `writer` keeps the held-open fifo's writing end.
bool placeForeignEntry(ForeignEntry kind, const QString &path, FileDescriptor &writer)
{
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case ForeignEntry::fifo:
        return ::mkfifo(name.constData(), 0600) == 0;
    case ForeignEntry::fifoHeldOpen:
        // Read-write never waits for the other end, and keeps a writer on the fifo.
        if (::mkfifo(name.constData(), 0600) != 0)
            return false;
        writer.reset(::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        return writer.get() >= 0;
    case ForeignEntry::folder:
        return QDir().mkdir(path);
    case ForeignEntry::linkToDevZero:
        return ::symlink("/dev/zero", name.constData()) == 0;
    }
    return false;
}

// Runs `read` on a thread of its own; nothing when it has not returned within kReadLimit. A read stuck
// on a fifo is then let go (the held writer closes, a writer comes and goes), so the thread ends
// and the row reports a failure instead of hanging.
std::optional<bool> readWithinLimit(const std::function<bool()> &read, const QString &path,
                                    FileDescriptor &writer)
{
    std::future<bool> result = std::async(std::launch::async, read);
    if (result.wait_for(kReadLimit) == std::future_status::ready)
        return result.get();
    const QByteArray name = QFile::encodeName(path);
    while (result.wait_for(50ms) != std::future_status::ready) {
        writer.reset();
        FileDescriptor visitor(::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    }
    result.get();
    return std::nullopt;
}

} // namespace

// The coach's status files are read on the UI thread (the quit path, the heartbeat monitor, the
// hand-over drain): whatever stands at their names instead of a plain file reads as absent at
// once, never waits for a writer and never follows a link.
TEST(CoachStatusFileKindsTest, AnythingButAPlainFileReadsAsAbsentAtOnce)
{
    for (const StatusReader &reader : statusReaders()) {
        SCOPED_TRACE(reader.name);
        {
            test::TempDir runtime;
            runtime.write(QString::fromLatin1(reader.file), reader.content);
            FileDescriptor none;
            EXPECT_EQ(readWithinLimit([&] { return reader.present(runtime.path()); }, QString(), none), true)
                << "a plain file";
        }
        for (ForeignEntry kind : {ForeignEntry::fifo, ForeignEntry::fifoHeldOpen, ForeignEntry::folder,
                                  ForeignEntry::linkToDevZero}) {
            SCOPED_TRACE(foreignEntryName(kind));
            test::TempDir runtime;
            const QString path = runtime.filePath(QString::fromLatin1(reader.file));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
            FileDescriptor writer;
            ASSERT_TRUE(placeForeignEntry(kind, path, writer));
            const std::optional<bool> present =
                readWithinLimit([&] { return reader.present(runtime.path()); }, path, writer);
            if (!present) {
                ADD_FAILURE() << "the read waited on the entry for " << kReadLimit.count() << " s";
                continue;
            }
            EXPECT_FALSE(*present);
        }
    }
}
