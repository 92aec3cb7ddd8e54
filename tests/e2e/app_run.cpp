/*
 * Runs the program as a child process and lets a driver follow it through a console file that the
 * process writes and this object reads back. Waiting is done by polling that file or the process
 * state, and the destructor ends whatever still runs.
 */
#include "app_run.h"

#include "process_tree.h"
#include "wait.h"

#include <QFile>

namespace kestrevan::test {

AppRun::AppRun(QString consolePath) : m_consolePath(std::move(consolePath)) {}

AppRun::~AppRun()
{
    kill();
}

QString AppRun::start(const QString &program, const QStringList &arguments,
                      const QProcessEnvironment &environment)
{
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Appending keeps what an earlier run wrote to the same path.
    m_process.setStandardOutputFile(m_consolePath, QIODevice::Append);
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(10'000))
        return program + QStringLiteral(" did not start: ") + m_process.errorString();
    // Kept separately because QProcess reports 0 once the process has ended.
    m_pid = pid_t(m_process.processId());
    return {};
}

QString AppRun::console() const
{
    QFile file(m_consolePath);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool AppRun::waitForConsole(const QString &text, qsizetype since, std::chrono::milliseconds limit) const
{
    return waitUntil([&] { return console().indexOf(text, since) >= 0; }, limit);
}

bool AppRun::waitForExit(std::chrono::milliseconds limit)
{
    return waitUntil([this] { return m_process.state() == QProcess::NotRunning; }, limit);
}

void AppRun::kill()
{
    if (m_pid <= 0 || m_process.state() == QProcess::NotRunning)
        return;
    // Descendants go first: once the program is dead its children get another parent and can no
    // longer be found from its pid.
    killAndReap(descendantsOf(m_pid));
    m_process.kill();
    m_process.waitForFinished(5000);
}

} // namespace kestrevan::test
