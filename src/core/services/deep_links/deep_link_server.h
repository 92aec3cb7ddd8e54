#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace kestrevan {

class Clock;
class DeepLinkReceiver;

// The running copy's end of the link socket: a per-user local server. Each connection carries one
// link, read under a length cap and a bounded wait; an accepted link goes to the receiver once and
// is acknowledged, anything else is refused and the connection closed.
class DeepLinkServer final : public QObject {
    Q_OBJECT

public:
    enum class ListenResult {
        Listening,
        AnotherCopyRuns, // a live server already answers at the path
        Failed,
    };

    DeepLinkServer(DeepLinkReceiver &receiver, Clock &clock, QObject *parent = nullptr);
    ~DeepLinkServer() override;

    // Listens at `path`, only this user may connect. A socket file nobody answers at is left over
    // from a copy that ended without closing it, and is removed first.
    ListenResult listen(const QString &path);
    bool isListening() const { return m_server.isListening(); }
    QString path() const { return m_server.fullServerName(); }

    // Connections still being read or answered.
    int openExchanges() const { return m_openExchanges; }

signals:
    // After each exchange ends, accepted or not; for tests and diagnostics.
    void exchangeEnded(bool accepted);

private:
    void acceptPending();

    DeepLinkReceiver &m_receiver;
    Clock &m_clock;
    QLocalServer m_server;
    int m_openExchanges = 0;
};

} // namespace kestrevan
