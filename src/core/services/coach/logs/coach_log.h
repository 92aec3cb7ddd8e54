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
// The composition root makes the one log and hands it to the coach runtime and to the other
// writers (the performance monitor's diagnostic sink, the plugin patcher, the relaunch log).
class CoachLog {
public:
    static constexpr char kFileName[] = "kestrevan_backend.log";

    using DirectoryProvider = std::function<QString()>;

    // `directory` names the folder at each open; the application-support directory by default.
    explicit CoachLog(DirectoryProvider directory = {});
    virtual ~CoachLog();
    CoachLog(const CoachLog &) = delete;
    CoachLog &operator=(const CoachLog &) = delete;

    // The one the root installs, for writers it does not hand the log to.
    static CoachLog &instance();

    // Closes the previous file, opens a truncated one (creating the folder) and writes the start
    // banner. Throws FileSystemException when the folder is unknown or the file cannot be opened;
    // the launch fails with it.
    void open();
    // Writes "[" local ISO time "] " and the redacted message as one line. Never throws and never
    // waits; dropped while no file is open (before the first launch, after a stop). Tests extend it
    // to see each line as written.
    virtual void write(const QString &message);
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
