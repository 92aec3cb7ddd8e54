#pragma once

#include "core/utils/ordered_json.h"
#include "core/utils/serial_writer.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class Clock;
class PerfSessionLog;

// Where the monitor's figures leave it: each flush's summary goes to the diagnostic sink and the
// session log; an export writes the full report to its own file. Disk work runs on workers and
// never blocks the caller.
class PerfReportWriter {
public:
    using DiagnosticSink = std::function<void(const QString &)>;
    using ForegroundGateLine = std::function<QString()>;

    // `supportDirectory` null: the application-support directory.
    PerfReportWriter(Clock &clock, std::function<QString()> supportDirectory);
    // Waits for the exports still queued.
    ~PerfReportWriter();

    void setDiagnosticSink(DiagnosticSink sink) { m_diagnosticSink = std::move(sink); }
    void setForegroundGateLine(ForegroundGateLine line) { m_foregroundGateLine = std::move(line); }

    // Settles the session log in the support directory, once; nothing without a directory.
    void openSessionLog();
    // Empty before the log is settled.
    QString sessionLogPath() const;

    // Adds the foreground gate line to `summary` and writes it to the sink ("[perf] " and compact
    // JSON) and the session log; completes when the line is on disk.
    QFuture<void> flush(OrderedJsonObject summary);

    // Writes the report `makeReport` gives, pretty-printed, to "perf_report_<local
    // yyyyMMdd_HHmmss>.json" (mode 0600) in the support directory. Encoding and writing run on a
    // worker; the future gives the file's path, or nothing when a step failed. Exports are
    // written in call order. Without a directory the report is not made.
    QFuture<std::optional<QString>> exportReport(const std::function<OrderedJsonObject()> &makeReport);

private:
    QString supportDirectory() const;

    Clock &m_clock;
    std::function<QString()> m_supportDirectory;
    DiagnosticSink m_diagnosticSink;
    ForegroundGateLine m_foregroundGateLine;
    std::unique_ptr<PerfSessionLog> m_sessionLog;
    SerialWriter m_exports;
};

} // namespace kestrevan
