#pragma once

#include "core/utils/clock.h"
#include "core/utils/process_runner.h"

#include <QList>

#include <functional>

namespace kestrevan::test {

// A ProcessRunner that starts nothing: it records every call and answers from rules. A call no
// rule matches fails to start, as a missing program would.
class FakeProcessRunner final : public ProcessRunner {
public:
    using Answer = std::function<ProcessOutcome(const ProcessSpec &)>;

    explicit FakeProcessRunner(Clock &clock = Clock::instance()) : m_clock(clock) {}

    // The newest matching rule answers. With `arguments`, they must match exactly.
    void whenRun(const QString &program, ProcessOutcome outcome);
    void whenRun(const QString &program, const QStringList &arguments, ProcessOutcome outcome);
    void whenRun(const QString &program, Answer answer);
    // The program runs until its time-out (on the clock) and then reports TimedOut.
    void hangOn(const QString &program);

    void run(const ProcessSpec &spec, QObject *context, Done done) override;

    // Records the start; it succeeds unless failDetachedStarts gave an error text.
    std::optional<QString> startDetached(const QString &program, const QStringList &arguments) override;
    void failDetachedStarts(const QString &error) { m_detachedError = error; }
    // Each detached start: the program first, then its arguments.
    QList<QStringList> detachedStarts() const { return m_detached; }

    QList<ProcessSpec> calls() const { return m_calls; }
    int callCount(const QString &program) const;

    static ProcessOutcome finished(int exitCode, const QByteArray &out = {}, const QByteArray &err = {});
    static ProcessOutcome failedToStart(const QString &error = QStringLiteral("No such file or directory"));

private:
    struct Rule {
        QString program;
        std::optional<QStringList> arguments;
        Answer answer; // empty: hangs
    };

    Clock &m_clock;
    QList<Rule> m_rules;
    QList<ProcessSpec> m_calls;
    QList<QStringList> m_detached;
    std::optional<QString> m_detachedError;
};

} // namespace kestrevan::test
