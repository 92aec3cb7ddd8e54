#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace kestrevan::test {

// Collects every console line (qDebug/qInfo/qWarning…) written while it lives, from any thread.
// One at a time: a second capture replaces the first until it goes.
class ConsoleCapture {
public:
    ConsoleCapture() : m_outer(s_current) { s_current = this, m_previous = qInstallMessageHandler(&ConsoleCapture::handle); }
    ~ConsoleCapture() { qInstallMessageHandler(m_previous), s_current = m_outer; }
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;

    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    QString text() const { return lines().join(u'\n'); }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (ConsoleCapture *self = s_current) {
            QMutexLocker lock(&self->m_mutex);
            self->m_lines.append(message);
        }
    }

    static inline ConsoleCapture *s_current = nullptr;
    ConsoleCapture *m_outer;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

} // namespace kestrevan::test
