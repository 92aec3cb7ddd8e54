#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class QProcess;

namespace kestrevan {

// What to run. The program is started directly with its argument list: never through a shell.
struct ProcessSpec {
    QString program;
    QStringList arguments;
    // Absent: the child inherits this process's environment.
    std::optional<QProcessEnvironment> environment;
    QString workingDirectory; // empty: this process's current directory
    std::chrono::milliseconds timeout{std::chrono::seconds{30}};
    QByteArray standardInput; // written, then the child's input is closed
};

struct ProcessOutcome {
    enum class Status {
        Finished,      // exited normally; see exitCode
        FailedToStart, // not found, not executable, ...
        Crashed,       // killed by a signal
        TimedOut,      // still running at the time-out, killed
    };

    Status status = Status::FailedToStart;
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
    QString errorText; // set when the run did not finish normally

    bool succeeded() const { return status == Status::Finished && exitCode == 0; }
};

QString processStatusName(ProcessOutcome::Status status);

// A long-running child whose output arrives as it is written. It lives until it has exited and
// its owner deletes it; deleting it while the child runs kills the child.
class ChildProcess : public QObject {
    Q_OBJECT
public:
    explicit ChildProcess(QObject *parent = nullptr) : QObject(parent) {}

    virtual qint64 processId() const = 0;
    virtual bool isRunning() const = 0;
    virtual void terminate() = 0; // SIGTERM
    virtual void kill() = 0;      // SIGKILL

signals:
    void standardOutput(const QByteArray &chunk);
    void standardError(const QByteArray &chunk);
    // Once, after the last output. `crashed`: ended by a signal (exitCode is then meaningless).
    void exited(int exitCode, bool crashed);
};

// Runs child processes with captured output under a time limit (on the project clock).
class ProcessRunner {
public:
    using Done = std::function<void(const ProcessOutcome &)>;
    // Either the started child (owned by the context given to spawn) or why it did not start.
    using Spawned = std::function<void(ChildProcess *child, const QString &error)>;

    // Captured output is cut at this many bytes per stream, so a chatty child cannot exhaust memory.
    static constexpr qsizetype kMaxCapturedBytes = 4 * 1024 * 1024;

    virtual ~ProcessRunner() = default;

    // Starts `spec` and calls `done` exactly once on the calling thread when it has ended, failed
    // to start or timed out. If `context` is destroyed first, the child is killed and `done` is
    // not called.
    virtual void run(const ProcessSpec &spec, QObject *context, Done done) = 0;

    // Starts `spec` as a long-running child, with no time limit and its input closed, and calls
    // `spawned` once on a later turn of the event loop: with the child, a child of `context`, once
    // it runs; with an error when it could not start. Not called when `context` is gone first.
    virtual void spawn(const ProcessSpec &spec, QObject *context, Spawned spawned);

    // Starts `program` with `arguments` detached from this process (no shell, no time limit, not
    // waited for), so it outlives the application. Gives the error text when it could not start.
    virtual std::optional<QString> startDetached(const QString &program, const QStringList &arguments);

    static ProcessRunner &instance();
    // Test hook: nullptr restores the real runner.
    static void setInstanceForTesting(ProcessRunner *runner);
};

// The real runner, over QProcess.
class QProcessRunner final : public ProcessRunner {
public:
    void run(const ProcessSpec &spec, QObject *context, Done done) override;
};

} // namespace kestrevan
