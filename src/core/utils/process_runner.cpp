#include "core/utils/process_runner.h"

#include "core/utils/timer.h"

#include <QPointer>
#include <QProcess>

namespace kestrevan {

namespace {

ProcessRunner *g_override = nullptr;

// One running child. Owned by the caller's context, so it dies (and kills the child) with it.
class RunningProcess final : public QObject {
public:
    RunningProcess(const ProcessSpec &spec, QObject *context, ProcessRunner::Done done)
        : QObject(context), m_context(context), m_done(std::move(done))
    {
        if (spec.environment)
            m_process.setProcessEnvironment(*spec.environment);
        if (!spec.workingDirectory.isEmpty())
            m_process.setWorkingDirectory(spec.workingDirectory);
        m_process.setProgram(spec.program);
        m_process.setArguments(spec.arguments);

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
    return g_override ? *g_override : real;
}

void ProcessRunner::setInstanceForTesting(ProcessRunner *runner)
{
    g_override = runner;
}

void QProcessRunner::run(const ProcessSpec &spec, QObject *context, Done done)
{
    Q_ASSERT(context);
    new RunningProcess(spec, context, std::move(done));
}

} // namespace kestrevan
