#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace kestrevan::test {

// An X server of the test's own: Xvfb on a display number it picks itself, ended with the object.
class OwnXServer {
public:
    // `screen` as Xvfb takes it: width x height x depth.
    explicit OwnXServer(QString screen = QStringLiteral("640x480x24")) : m_screen(std::move(screen)) {}
    ~OwnXServer();

    // Why the server is not there; empty once it runs.
    QString start();

    // ":N", once started.
    QByteArray display() const { return m_display; }
    qint64 processId() const { return m_process.processId(); }

private:
    QString m_screen;
    QProcess m_process;
    QByteArray m_display;
};

} // namespace kestrevan::test
