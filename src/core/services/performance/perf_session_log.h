#pragma once

#include "core/utils/ordered_json.h"
#include "core/utils/serial_writer.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

namespace kestrevan {

// The performance session log: one compact JSON line per flush, rotated at 1 MiB into one
// previous file. Appends run on a worker, one after another in call order, so a write never
// blocks the UI thread and two lines never interleave. Both files are readable by their owner
// only (0600).
class PerfSessionLog {
public:
    static constexpr qint64 kMaxBytes = 1048576;
    static constexpr char kFileName[] = "perf_session.jsonl";

    explicit PerfSessionLog(QString path);
    // Waits for the appends still queued.
    ~PerfSessionLog();
    PerfSessionLog(const PerfSessionLog &) = delete;
    PerfSessionLog &operator=(const PerfSessionLog &) = delete;

    const QString &path() const { return m_path; }
    QString prevPath() const { return m_path + QStringLiteral(".prev"); }

    // Queues one line: "ts" (the wall-clock time now, UTC) first, then the summary's members.
    // The future completes once the line is on disk, or its write has failed (never reported).
    QFuture<void> append(const OrderedJsonObject &summary);

    // The line for a summary at `ts` (ISO-8601 text), without its newline.
    static QByteArray lineFor(const QString &ts, const OrderedJsonObject &summary);

private:
    static void appendLine(const QString &path, const QByteArray &line);
    static void rotate(const QString &path);

    QString m_path;
    SerialWriter m_writer;
};

} // namespace kestrevan
