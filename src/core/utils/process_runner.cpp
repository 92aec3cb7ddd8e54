#include "core/utils/process_runner.h"

#include "core/utils/timer.h"

#include <QPointer>
#include <QProcess>

namespace kestrevan {

namespace {

ProcessRunner *g_runnerOverride = nullptr;

void configure(QProcess &process, const ProcessSpec &spec)
{
    if (spec.environment)
        process.setProcessEnvironment(*spec.environment);
    if (!spec.workingDirectory.isEmpty())
        process.setWorkingDirectory(spec.workingDirectory);
    process.setProgram(spec.program);
    process.setArguments(spec.arguments);
}

// One running child. Owned by the caller's context, so it dies (and kills the child) with it.
class RunningProcess final : public QObject {
public:
    RunningProcess(const ProcessSpec &spec, QObject *context, ProcessRunner::Done done)
        : QObject(context), m_context(context), m_done(std::move(done))
    {
        configure(m_process, spec);

        connect(&m_process, &QProcess::readyReadStandardOutput, this,
                [this] { append(m_outcome.standardOutput, m_process.readAllStandardOutput()); });
        connect(&m_process, &QProcess::readyReadStandardError, this,
                [this] { append(m_outcome.standardError, m_process.readAllStandardError()); });
        connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                finish(ProcessOutcome::Status::FailedToStart, -1);
        });
        connect(&m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
            append(m_outcome.standardOutput, m_process.readAllStandardOutput());
            append(m_outcome.standardError, m_process.readAllStandardError());
            if (m_timedOut)
                finish(ProcessOutcome::Status::TimedOut, -1);
            else if (status == QProcess::CrashExit)
                finish(ProcessOutcome::Status::Crashed, -1);
            else
                finish(ProcessOutcome::Status::Finished, code);
        });

        m_timer.setSingleShot(true);
        connect(&m_timer, &Timer::timeout, this, [this] {
            m_timedOut = true;
            m_process.kill(); // `finished` follows and reports the time-out
        });

        m_timer.start(spec.timeout);
        m_process.start(QIODevice::ReadWrite);
        if (!spec.standardInput.isEmpty())
            m_process.write(spec.standardInput);
        m_process.closeWriteChannel();
    }

    ~RunningProcess() override
    {
        // Destroyed with the caller's context while still running: no callback; QProcess's own
        // destructor kills and reaps the child.
        m_process.disconnect(this);
    }

private:
    static void append(QByteArray &into, const QByteArray &chunk)
    {
        const qsizetype room = ProcessRunner::kMaxCapturedBytes - into.size();
        if (room > 0)
            into.append(chunk.left(room));
    }

    void finish(ProcessOutcome::Status status, int exitCode)
    {
        if (m_finished)
            return;
        m_finished = true;
        m_timer.stop();
        m_outcome.status = status;
        m_outcome.exitCode = exitCode;
        if (status == ProcessOutcome::Status::TimedOut)
            m_outcome.errorText = QStringLiteral("timed out after %1 ms").arg(m_timer.interval().count());
        else if (status != ProcessOutcome::Status::Finished)
            m_outcome.errorText = m_process.errorString();
        // Deliver from the event loop, outside QProcess's signal emission, so the callback may
        // freely destroy its context (and with it this object).
        QMetaObject::invokeMethod(
            m_context.data(),
            [done = std::move(m_done), outcome = std::move(m_outcome)] { done(outcome); },
            Qt::QueuedConnection);
        deleteLater();
    }

    QPointer<QObject> m_context;
    QProcess m_process;
    ProcessRunner::Done m_done;
    ProcessOutcome m_outcome;
    Timer m_timer;
    bool m_timedOut = false;
    bool m_finished = false;
};

// A QProcess behind the ChildProcess interface.
class QProcessChild final : public ChildProcess {
public:
    QProcessChild(const ProcessSpec &spec, QObject *context, ProcessRunner::Spawned spawned)
        : ChildProcess(context), m_spawned(std::move(spawned))
    {
        configure(m_process, spec);

        connect(&m_process, &QProcess::started, this, [this] { report(QString()); });
        connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart && m_spawned) {
                report(m_process.errorString());
                deleteLater();
            }
        });
        m_process.start(QIODevice::ReadWrite);
        m_process.closeWriteChannel();
    }

    ~QProcessChild() override
    {
        m_process.disconnect(this);
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(1000); // reaped at once after SIGKILL
        }
    }

    qint64 processId() const override { return m_process.processId(); }
    bool isRunning() const override { return m_process.state() == QProcess::Running; }
    void terminate() override { m_process.terminate(); }
    void kill() override { m_process.kill(); }

private:
    // The outcome of the start goes out from the event loop, outside QProcess's own signal.
    void report(const QString &error)
    {
        if (!m_spawned)
            return;
        QMetaObject::invokeMethod(
            parent(),
            [spawned = std::move(m_spawned), child = QPointer<QProcessChild>(this), error] {
                if (!error.isEmpty()) {
                    spawned(nullptr, error);
                } else if (child) {
                    spawned(child, QString());
                    if (child)
                        child->attach();
                } else {
                    spawned(nullptr, QStringLiteral("the child was deleted before it started"));
                }
            },
            Qt::QueuedConnection);
        m_spawned = nullptr;
    }

    // Output and the exit reach listeners only once the owner has the child and has connected:
    // what came before waits in QProcess, and an exit that already happened is told now.
    void attach()
    {
        connect(&m_process, &QProcess::readyReadStandardOutput, this,
                [this] { emit standardOutput(m_process.readAllStandardOutput()); });
        connect(&m_process, &QProcess::readyReadStandardError, this,
                [this] { emit standardError(m_process.readAllStandardError()); });
        connect(&m_process, &QProcess::finished, this, [this] { reportExit(); });
        if (m_process.state() == QProcess::NotRunning)
            reportExit();
        else
            emitAvailableOutput();
    }

    void emitAvailableOutput()
    {
        if (const QByteArray out = m_process.readAllStandardOutput(); !out.isEmpty())
            emit standardOutput(out);
        if (const QByteArray err = m_process.readAllStandardError(); !err.isEmpty())
            emit standardError(err);
    }

    void reportExit()
    {
        if (m_exitReported)
            return;
        m_exitReported = true;
        emitAvailableOutput();
        emit exited(m_process.exitCode(), m_process.exitStatus() == QProcess::CrashExit);
    }

    QProcess m_process;
    ProcessRunner::Spawned m_spawned;
    bool m_exitReported = false;
};

} // namespace

QString processStatusName(ProcessOutcome::Status status)
{
    switch (status) {
    case ProcessOutcome::Status::Finished: return QStringLiteral("finished");
    case ProcessOutcome::Status::FailedToStart: return QStringLiteral("failedToStart");
    case ProcessOutcome::Status::Crashed: return QStringLiteral("crashed");
    case ProcessOutcome::Status::TimedOut: return QStringLiteral("timedOut");
    }
    return QString();
}

ProcessRunner &ProcessRunner::instance()
{
    static QProcessRunner real;
    return g_runnerOverride ? *g_runnerOverride : real;
}

void ProcessRunner::setInstanceForTesting(ProcessRunner *runner)
{
    g_runnerOverride = runner;
}

void ProcessRunner::spawn(const ProcessSpec &spec, QObject *context, Spawned spawned)
{
    Q_ASSERT(context);
    new QProcessChild(spec, context, std::move(spawned));
}

std::optional<QString> ProcessRunner::startDetached(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!process.startDetached())
        return process.errorString();
    return std::nullopt;
}

void QProcessRunner::run(const ProcessSpec &spec, QObject *context, Done done)
{
    Q_ASSERT(context);
    new RunningProcess(spec, context, std::move(done));
}

} // namespace kestrevan
