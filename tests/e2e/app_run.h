#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>

#include <sys/types.h>

namespace kestrevan::test {

// One run of the Kestrevan program as a user starts it, its console written to a file as it
// comes. Whatever the run leaves behind when the object goes (the program, the coach it started)
// is killed by pid.
class AppRun {
public:
    explicit AppRun(QString consolePath);
    ~AppRun();
    AppRun(const AppRun &) = delete;
    AppRun &operator=(const AppRun &) = delete;

    // Why it did not start, or empty.
    QString start(const QString &program, const QStringList &arguments,
                  const QProcessEnvironment &environment);

    pid_t pid() const { return m_pid; }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

    const QString &consolePath() const { return m_consolePath; }
    // The console so far, and its length: a mark to look for lines printed after it.
    QString console() const;
    qsizetype consoleSize() const { return console().size(); }
    // Runs the event loop until the console holds `text` after `since`, or `limit` passes.
    bool waitForConsole(const QString &text, qsizetype since = 0,
                        std::chrono::milliseconds limit = std::chrono::seconds{20}) const;

    bool waitForExit(std::chrono::milliseconds limit);
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }

    // SIGKILL to everything below the program, deepest first, then to the program itself.
    void kill();

private:
    QProcess m_process;
    QString m_consolePath;
    pid_t m_pid = 0;
};

} // namespace kestrevan::test
