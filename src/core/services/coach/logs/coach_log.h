#pragma once

#include <QString>

#include <functional>
#include <memory>

class QFile;

namespace kestrevan {

// The per-launch coach log, "kestrevan_backend.log" in the application-support directory: coach
// output, launch steps, exits, restarts and webhook warnings. Each launch opens it afresh, so it
// holds the current launch only. Every line is secret-redacted and the file is its owner's alone.
//
// The coach service writes through `write` as its log; other writers (the performance monitor's
// diagnostic sink, the plugin patcher, the relaunch log) reach it through `instance()`, e.g.
//   PerfMonitor::instance().setDiagnosticSink([](const QString &l) { CoachLog::instance().write(l); });
class CoachLog {
public:
    static constexpr char kFileName[] = "kestrevan_backend.log";

    using DirectoryProvider = std::function<QString()>;

    // `directory` names the folder at each open; the application-support directory by default.
    explicit CoachLog(DirectoryProvider directory = {});
    ~CoachLog();
    CoachLog(const CoachLog &) = delete;
    CoachLog &operator=(const CoachLog &) = delete;

    // The process-wide log the coach service writes to.
    static CoachLog &instance();

    // Closes the previous file, opens a truncated one (creating the folder) and writes the start
    // banner. Throws FileSystemException when the folder is unknown or the file cannot be opened;
    // the launch fails with it.
    void open();
    // Writes "[" local ISO time "] " and the redacted message as one line. Never throws and never
    // waits; dropped while no file is open (before the first launch, after a stop).
    void write(const QString &message);
    // Flushes and closes the file; later lines are dropped until the next open.
    void close();

    bool isOpen() const;
    // The file of the current or last launch; empty before the first open.
    QString filePath() const;

private:
    DirectoryProvider m_directory;
    std::unique_ptr<QFile> m_file;
    QString m_filePath;
};

} // namespace kestrevan
