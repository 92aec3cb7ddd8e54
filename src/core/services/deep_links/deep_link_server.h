#pragma once

#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QString>

#include <chrono>

namespace kestrevan {

class Clock;
class DeepLinkReceiver;
class Timer;

namespace deep_links {
class LinkExchange;
}

// The running copy's end of the link socket: a per-user local server. Each connection carries one
// link, read under a length cap and a bounded wait; an accepted link goes to the receiver once and
// is acknowledged, anything else is refused and the connection closed.
class DeepLinkServer final : public QObject {
    Q_OBJECT

public:
    enum class ListenResult {
        Listening,
        AnotherCopyRuns, // a live server of this user already answers at the path
        Failed,          // also when a server not known to be this user's holds it: left alone
    };

    // Connections held open at once, far below the usual limit of 1,024 descriptors a process may
    // hold: when full, the one that has waited longest is dropped to admit a newcomer.
    static constexpr int kMaxOpenExchanges = 64;

    // How often a server that stopped listening tries again. Qt closes it, removing the socket
    // file, when an accept fails (say, the process ran out of descriptors).
    static constexpr std::chrono::milliseconds kRelistenInterval{5000};

    DeepLinkServer(DeepLinkReceiver &receiver, Clock &clock, QObject *parent = nullptr);
    ~DeepLinkServer() override;

    // Listens at `path`, only this user may connect. A socket file nobody answers at is left over
    // from a copy that ended without closing it, and is removed first. Should the server stop
    // listening later, it listens at `path` again.
    ListenResult listen(const QString &path);
    bool isListening() const { return m_server.isListening(); }
    QString path() const { return m_server.fullServerName(); }

    // Connections still being read or answered.
    int openExchanges() const { return int(m_exchanges.size()); }

signals:
    // After each exchange ends, accepted or not; for tests and diagnostics.
    void exchangeEnded(bool accepted);

private:
    void acceptPending();
    void listenAgainIfStopped();

    DeepLinkReceiver &m_receiver;
    Clock &m_clock;
    QLocalServer m_server;
    QString m_path;
    Timer *m_relisten;
    QList<deep_links::LinkExchange *> m_exchanges; // still open, oldest first
};

} // namespace kestrevan
