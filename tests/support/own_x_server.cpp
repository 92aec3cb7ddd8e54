/*
 * Runs Xvfb as a child process and learns its display number from the child's standard output;
 * start() reports failure as text, and the destructor stops the process.
 */
#include "own_x_server.h"

#include <QStandardPaths>

namespace kestrevan::test {

OwnXServer::~OwnXServer()
{
    // Asks politely first and kills after five seconds; the last wait lets the process end before
    // QProcess is destroyed.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString OwnXServer::start()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty())
        return QStringLiteral("Xvfb is not installed");
    // -displayfd: the server takes a free display number and writes it when it accepts clients.
    m_process.start(program, {"-displayfd", "1", "-screen", "0", m_screen, "-nolisten", "tcp", "-noreset"});
    if (!m_process.waitForStarted(5000))
        return QStringLiteral("Xvfb did not start: ") + m_process.errorString();
    QByteArray out;
    // The number may arrive in pieces, so reading goes on until the newline. A timeout or an early
    // exit also ends the loop, and empty output then fails toInt().
    while (!out.contains('\n') && m_process.waitForReadyRead(10000))
        out += m_process.readAllStandardOutput();
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (!ok)
        return QStringLiteral("Xvfb gave no display number: ") + QString::fromUtf8(m_process.readAllStandardError());
    m_display = ":" + QByteArray::number(number);
    return {};
}

} // namespace kestrevan::test
