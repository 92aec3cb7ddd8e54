#include "fake_process_runner.h"

#include "core/utils/timer.h"

#include <QPointer>

namespace kestrevan::test {

void FakeProcessRunner::whenRun(const QString &program, ProcessOutcome outcome)
{
    m_rules.append({program, std::nullopt, [outcome](const ProcessSpec &) { return outcome; }});
}

void FakeProcessRunner::whenRun(const QString &program, const QStringList &arguments, ProcessOutcome outcome)
{
    m_rules.append({program, arguments, [outcome](const ProcessSpec &) { return outcome; }});
}

void FakeProcessRunner::whenRun(const QString &program, Answer answer)
{
    m_rules.append({program, std::nullopt, std::move(answer)});
}

void FakeProcessRunner::hangOn(const QString &program)
{
    m_rules.append({program, std::nullopt, {}});
}

std::optional<QString> FakeProcessRunner::startDetached(const QString &program, const QStringList &arguments)
{
    m_detached.append(QStringList{program} + arguments);
    return m_detachedError;
}

int FakeProcessRunner::callCount(const QString &program) const
{
    return int(std::count_if(m_calls.begin(), m_calls.end(),
                             [&](const ProcessSpec &s) { return s.program == program; }));
}

ProcessOutcome FakeProcessRunner::finished(int exitCode, const QByteArray &out, const QByteArray &err)
{
    ProcessOutcome outcome;
    outcome.status = ProcessOutcome::Status::Finished;
    outcome.exitCode = exitCode;
    outcome.standardOutput = out;
    outcome.standardError = err;
    return outcome;
}

ProcessOutcome FakeProcessRunner::failedToStart(const QString &error)
{
    ProcessOutcome outcome;
    outcome.status = ProcessOutcome::Status::FailedToStart;
    outcome.errorText = error;
    return outcome;
}

void FakeProcessRunner::run(const ProcessSpec &spec, QObject *context, Done done)
{
    Q_ASSERT(context);
    m_calls.append(spec);

    const Rule *rule = nullptr;
    for (auto it = m_rules.crbegin(); it != m_rules.crend(); ++it) {
        if (it->program == spec.program && (!it->arguments || *it->arguments == spec.arguments)) {
            rule = &*it;
            break;
        }
    }

    if (rule && !rule->answer) {
        Timer::singleShot(m_clock, spec.timeout, context, [done = std::move(done), spec] {
            ProcessOutcome outcome;
            outcome.status = ProcessOutcome::Status::TimedOut;
            outcome.errorText = QStringLiteral("timed out after %1 ms").arg(spec.timeout.count());
            done(outcome);
        });
        return;
    }
    ProcessOutcome outcome = rule ? rule->answer(spec) : failedToStart();
    QMetaObject::invokeMethod(context, [done = std::move(done), outcome] { done(outcome); }, Qt::QueuedConnection);
}

} // namespace kestrevan::test
