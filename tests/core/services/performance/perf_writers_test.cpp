/*
 * Checks that the queued file writers neither lose nor reorder what they are given, first under
 * load from several threads and then when a writer is destroyed with work still queued. Both tests
 * write numbered entries, wait for the writes through the returned futures or through the writers'
 * destruction, and read the files back from a temporary folder. The numbers prove the order, so
 * the reading half depends on the exact texts the writing half produced.
 */
#include "core/services/coach/logs/coach_lifecycle_log.h"
#include "core/services/performance/perf_report_writer.h"
#include "core/services/performance/perf_session_log.h"
#include "core/utils/ordered_json.h"

#include "manual_clock.h"
#include "temp_dir.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// Each round uses a new folder and new writers. With 4 threads of 4 lines, 200 rounds make 3200
// session log appends and as many lifecycle records.
constexpr int kStressRounds = 200;
constexpr int kStressThreads = 4;
constexpr int kStressLines = 4;

// Text ending in a newline splits into an empty last piece, which is dropped so that the size is
// the number of lines: "a\nb\n" gives two. Only one such piece goes, so a blank line elsewhere
// still counts and fails the checks.
QList<QByteArray> stressLinesOf(const QByteArray &content)
{
    QList<QByteArray> out = content.split('\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// What one writer thread saw of its own work.
struct StressOutcome {
    QString sessionLogPath;
    std::optional<QString> reportPath;
};

} // namespace

// Many writers busy at once, each appending from its own thread while the others' appends run,
// then exporting its report; and every thread recording to one shared lifecycle log. Nothing
// crashes, nothing is lost and each file keeps its lines in the order they were given.
TEST(PerfWritersTest, ParallelAppendsAndExportsKeepEveryLineInOrder)
{
    ManualClock clock;
    ScopedClockOverride clockOverride{clock};
    for (int round = 0; round < kStressRounds; ++round) {
        SCOPED_TRACE(round);
        TempDir dir;
        // Sized before the threads start, so each thread assigns its own element without a lock
        // and the main thread reads them after the joins.
        std::vector<StressOutcome> outcomes(kStressThreads);
        {
            // The inner scope ends the shared log before its file is read, while `dir`, which its
            // callback refers to, lives until the round ends.
            CoachLifecycleLog lifecycle([&dir] { return dir.path(); });
            std::vector<std::thread> threads;
            for (int t = 0; t < kStressThreads; ++t) {
                // `t` is copied because the loop changes it while the thread runs. The references
                // stay valid because the joins come before the captured objects leave scope.
                threads.emplace_back([&, t] {
                    const QString support = dir.filePath(QStringLiteral("writer%1").arg(t));
                    PerfReportWriter writer(clock, [support] { return support; });
                    writer.openSessionLog();
                    QFuture<void> last;
                    for (int i = 0; i < kStressLines; ++i) {
                        OrderedJsonObject summary;
                        summary.insert("seq", i);
                        last = writer.flush(summary);
                        // Waiting now and then, as a caller does, makes the next append come
                        // while the writer is just finishing the previous one.
                        if (i % 2 == 1)
                            last.waitForFinished();
                        lifecycle.record(QStringLiteral("writer %1 line %2").arg(t).arg(i));
                    }
                    // Two exports in a row, the second asked for as soon as the first is written.
                    QFuture<std::optional<QString>> exported;
                    for (int e = 0; e < 2; ++e) {
                        // `t` and `e` are copied, so the report's content does not depend on when
                        // the writer calls this.
                        exported = writer.exportReport([t, e] {
                            OrderedJsonObject report;
                            report.insert("writer", t);
                            report.insert("export", e);
                            return report;
                        });
                        exported.waitForFinished();
                    }
                    last.waitForFinished();
                    outcomes[t] = {writer.sessionLogPath(), exported.result()};
                });
            }
            for (std::thread &thread : threads)
                thread.join();
            // Asked for after the joins, when no thread can add another record.
            lifecycle.flush().waitForFinished();
        }

        for (int t = 0; t < kStressThreads; ++t) {
            SCOPED_TRACE(t);
            QFile log(outcomes[t].sessionLogPath);
            ASSERT_TRUE(log.open(QIODevice::ReadOnly));
            const QList<QByteArray> lines = stressLinesOf(log.readAll());
            ASSERT_EQ(lines.size(), kStressLines);
            // The closing brace ends the number, so "seq":1 cannot match a 12, and the lines must
            // come in the order 0 to 3.
            for (int i = 0; i < kStressLines; ++i)
                EXPECT_TRUE(lines[i].contains("\"seq\":" + QByteArray::number(i) + '}'))
                    << lines[i].toStdString();
            ASSERT_TRUE(outcomes[t].reportPath.has_value());
            QFile report(*outcomes[t].reportPath);
            ASSERT_TRUE(report.open(QIODevice::ReadOnly));
            const QJsonObject written = QJsonDocument::fromJson(report.readAll()).object();
            // The default of -1 makes a missing value fail; a plain toInt() would give 0 and pass
            // for writer 0.
            EXPECT_EQ(written.value("writer").toInt(-1), t);
            EXPECT_EQ(written.value("export").toInt(-1), 1);
        }
        QFile lifecycleFile(QDir(dir.path()).filePath(QString::fromLatin1(CoachLifecycleLog::kFileName)));
        ASSERT_TRUE(lifecycleFile.open(QIODevice::ReadOnly));
        std::vector<int> next(kStressThreads, 0);
        for (const QByteArray &line : stressLinesOf(lifecycleFile.readAll())) {
            const QList<QByteArray> words = line.split(' ');
            ASSERT_GE(words.size(), 4) << line.toStdString();
            // A line ends in "writer T line N", so T is third from the end whatever stands before
            // it. It is range-checked before it indexes `next`.
            const int t = words[words.size() - 3].toInt();
            ASSERT_TRUE(t >= 0 && t < kStressThreads) << line.toStdString();
            EXPECT_EQ(words.last().toInt(), next[t]++) << line.toStdString();
        }
        // The order check alone would miss lines lost from the end, so the totals are compared
        // too.
        for (int t = 0; t < kStressThreads; ++t)
            EXPECT_EQ(next[t], kStressLines) << "writer " << t;
        if (::testing::Test::HasFailure())
            return;
    }
}

// A writer that goes writes everything queued to it first: the lines of the last moments and a
// report asked for on the way out are not lost.
TEST(PerfWritersTest, WhatWasQueuedIsOnDiskOnceItsWriterIsGone)
{
    ManualClock clock;
    ScopedClockOverride clockOverride{clock};
    TempDir dir;
    const QString sessionLogPath = dir.filePath(QString::fromLatin1(PerfSessionLog::kFileName));
    {
        // No future is waited on here: leaving the scope is what must finish the writes.
        CoachLifecycleLog lifecycle([&dir] { return dir.path(); });
        PerfSessionLog sessionLog(sessionLogPath);
        for (int i = 0; i < kStressLines; ++i) {
            OrderedJsonObject summary;
            summary.insert("seq", i);
            sessionLog.append(summary);
            lifecycle.record(QStringLiteral("entry %1").arg(i));
        }
    }
    QFuture<std::optional<QString>> exported;
    {
        PerfReportWriter writer(clock, [&dir] { return dir.path(); });
        exported = writer.exportReport([] { return OrderedJsonObject(); });
    }

    // Checked before result(), which would block until the export was done and so hide a writer
    // that went too early.
    ASSERT_TRUE(exported.isFinished());
    ASSERT_TRUE(exported.result().has_value());
    EXPECT_TRUE(QFile::exists(*exported.result()));
    QFile log(sessionLogPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = stressLinesOf(log.readAll());
    ASSERT_EQ(lines.size(), kStressLines);
    QFile lifecycleFile(QDir(dir.path()).filePath(QString::fromLatin1(CoachLifecycleLog::kFileName)));
    ASSERT_TRUE(lifecycleFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> entries = stressLinesOf(lifecycleFile.readAll());
    ASSERT_EQ(entries.size(), kStressLines);
    for (int i = 0; i < kStressLines; ++i) {
        EXPECT_TRUE(lines[i].contains("\"seq\":" + QByteArray::number(i) + '}')) << lines[i].toStdString();
        EXPECT_TRUE(entries[i].endsWith(" entry " + QByteArray::number(i))) << entries[i].toStdString();
    }
}
