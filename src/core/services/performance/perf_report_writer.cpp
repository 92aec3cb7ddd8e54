/*
 * Sends performance figures out by two paths. A flush completes the summary, hands its text to the
 * sink on the calling thread and then queues the same summary on the session log, which takes part
 * only after openSessionLog() has settled it. An export builds its report on the calling thread
 * and leaves encoding and disk work to a serial queue. Exceptions from the callbacks are caught
 * here, so a failure ends in a finished or empty future and does not reach the caller.
 */
#include "core/services/performance/perf_report_writer.h"

#include "core/services/performance/perf_session_log.h"
#include "core/services/performance/perf_types.h"
#include "core/services/storage_paths.h"
#include "core/utils/clock.h"
#include "core/utils/owner_only_file.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>

namespace kestrevan {

namespace {

QString padTwo(int value)
{
    // Width 2, base 10, filled with zeros: 7 gives "07" and 12 stays "12".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// yyyyMMdd_HHmmss in local time, the year not padded.
QString reportStamp(const QDateTime &wall)
{
    const QDateTime local = wall.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    // 5 March 2031, 09:04:07 local time, gives "20310305_090407". The text has no colons and sorts
    // by time as a file name.
    return QString::number(date.year()) + padTwo(date.month()) + padTwo(date.day()) + QLatin1Char('_') +
           padTwo(time.hour()) + padTwo(time.minute()) + padTwo(time.second());
}

// Runs on a worker with its own copy of the report. A file written before a failure is kept
// untouched: the text goes to a temporary sibling that replaces the target only when complete.
std::optional<QString> writeReport(const QString &directory, const QString &path,
                                   const OrderedJsonObject &report)
{
    // mkpath() also succeeds when the directory already exists.
    if (!QDir().mkpath(directory))
        return std::nullopt;
    const QByteArray text = report.toPrettyJson(2);
    QSaveFile file(path);
    if (!openOwnerOnly(file, QIODevice::WriteOnly))
        return std::nullopt;
    // A short write counts as a failure. Leaving before commit() makes QSaveFile discard its
    // temporary file.
    if (file.write(text) != text.size())
        return std::nullopt;
    if (!file.commit()) // flushes and syncs to disk before the rename
        return std::nullopt;
    return path;
}

} // namespace

PerfReportWriter::PerfReportWriter(Clock &clock, std::function<QString()> supportDirectory)
    : m_clock(clock), m_supportDirectory(std::move(supportDirectory))
{
}

PerfReportWriter::~PerfReportWriter()
{
    m_exports.waitForDone();
}

QString PerfReportWriter::supportDirectory() const
{
    return m_supportDirectory ? m_supportDirectory() : applicationSupportDirectory();
}

void PerfReportWriter::openSessionLog()
{
    if (m_sessionLog)
        return;
    try {
        const QString directory = supportDirectory();
        // m_sessionLog stays null here, so a later call tries again.
        if (directory.isEmpty())
            return;
        m_sessionLog =
            std::make_unique<PerfSessionLog>(directory + u'/' + QLatin1String(PerfSessionLog::kFileName));
    } catch (...) {
        perfDropped("resolveSessionLog");
    }
}

QString PerfReportWriter::sessionLogPath() const
{
    return m_sessionLog ? m_sessionLog->path() : QString();
}

QFuture<void> PerfReportWriter::flush(OrderedJsonObject summary)
{
    try {
        // Inserted before either output is written, so both carry it. If the callback throws, the
        // whole flush is dropped.
        if (m_foregroundGateLine)
            summary.insert(QStringLiteral("fg_gate"), m_foregroundGateLine());
    } catch (...) {
        perfDropped("flush");
        return QtFuture::makeReadyFuture();
    }
    // The sink has its own try block so that its failure does not cost the session log its line.
    if (m_diagnosticSink) {
        try {
            m_diagnosticSink(QStringLiteral("[perf] ") +
                             QString::fromUtf8(summary.toJson(QJsonDocument::Compact)));
        } catch (...) {
            perfDropped("diagnosticSink");
        }
    }
    if (m_sessionLog) {
        try {
            return m_sessionLog->append(summary);
        } catch (...) {
            perfDropped("sessionLog");
        }
    }
    return QtFuture::makeReadyFuture();
}

QFuture<std::optional<QString>>
PerfReportWriter::exportReport(const std::function<OrderedJsonObject()> &makeReport)
{
    try {
        const QString directory = supportDirectory();
        if (directory.isEmpty())
            return QtFuture::makeReadyFuture(std::optional<QString>());
        // The name is settled before queueing, so it shows when the export was asked for, not when
        // the worker reached it.
        const QString path = directory + QStringLiteral("/perf_report_") + reportStamp(m_clock.wallNow()) +
                             QStringLiteral(".json");
        // Runs on the calling thread; the worker sees only the finished report, never the state
        // behind it.
        OrderedJsonObject report = makeReport();
        // One after another, so two exports within one second land in call order and the later one wins.
        return m_exports.run([directory, path, report = std::move(report)]() -> std::optional<QString> {
            try {
                return writeReport(directory, path, report);
            } catch (...) {
                return std::nullopt;
            }
        });
    } catch (...) {
        return QtFuture::makeReadyFuture(std::optional<QString>());
    }
}

} // namespace kestrevan
