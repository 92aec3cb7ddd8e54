#include "core/services/deep_links/deep_link_server.h"

#include "core/services/deep_links/deep_link.h"
#include "core/services/deep_links/deep_link_receiver.h"
#include "core/services/deep_links/deep_link_socket.h"
#include "core/utils/secret_redactor.h"
#include "core/utils/timer.h"

#include <QLocalSocket>

namespace kestrevan {

using namespace deep_links;

namespace deep_links {

// One connection: reads a single line, answers once, closes, deletes itself.
class LinkExchange final : public QObject {
public:
    using Done = std::function<void(LinkExchange *, std::optional<QUrl>)>;

    LinkExchange(QLocalSocket *socket, Clock &clock, QObject *parent, Done done)
        : QObject(parent), m_socket(socket), m_deadline(clock, this), m_done(std::move(done))
    {
        m_socket->setParent(this);
        // Qt reads no further ahead than this, so a long message stays in the kernel unread.
        m_socket->setReadBufferSize(kMaxLinkBytes + 1);
        connect(m_socket, &QLocalSocket::readyRead, this, &LinkExchange::read);
        connect(m_socket, &QLocalSocket::disconnected, this, [this] {
            read(); // a sender may write its line and hang up at once
            finish(std::nullopt, nullptr);
        });
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &Timer::timeout, this, [this] {
            refuse(QStringLiteral("nothing complete arrived within %1 ms").arg(kExchangeTimeout.count()));
        });
        m_deadline.start(kExchangeTimeout);
    }

    ~LinkExchange() override { m_socket->disconnect(this); }

    // Checks the peer and reads what already arrived; this may end the exchange at once.
    void start()
    {
        if (!peerIsThisUser(*m_socket)) {
            refuse(QStringLiteral("the peer is not this user"));
            return;
        }
        read();
    }

    // Ends an exchange still waiting, to admit a newer one.
    void drop()
    {
        refuse(QStringLiteral("%1 connections were open; the one waiting longest is dropped")
                   .arg(DeepLinkServer::kMaxOpenExchanges));
    }

private:
    void read()
    {
        if (m_finished)
            return;
        m_line += m_socket->read(kMaxLinkBytes + 1 - m_line.size());
        const qsizetype end = m_line.indexOf('\n');
        if (end < 0) {
            if (m_line.size() > kMaxLinkBytes)
                refuse(QStringLiteral("longer than %1 bytes").arg(kMaxLinkBytes));
            return;
        }
        const std::optional<QUrl> link = parseDeepLink(m_line.left(end));
        if (!link) {
            refuse(QStringLiteral("not a %1 link").arg(QLatin1String(kScheme)));
            return;
        }
        finish(link, kAcceptedAnswer);
    }

    void refuse(const QString &why)
    {
        if (m_finished)
            return;
        qInfo().noquote() << "[DeepLink] refused a link:" << SecretRedactor::redact(why);
        finish(std::nullopt, kRefusedAnswer);
    }

    // The link is handed over before the answer goes out: the sender may quit the moment it
    // reads the acknowledgement.
    void finish(std::optional<QUrl> link, const char *answer)
    {
        if (m_finished)
            return;
        m_finished = true;
        m_deadline.stop();
        m_done(this, std::move(link));
        if (answer && m_socket->state() == QLocalSocket::ConnectedState) {
            m_socket->write(answer);
            m_socket->flush();
        }
        m_socket->abort();
        deleteLater();
    }

    QLocalSocket *m_socket;
    Timer m_deadline;
    Done m_done;
    QByteArray m_line;
    bool m_finished = false;
};

} // namespace deep_links

DeepLinkServer::DeepLinkServer(DeepLinkReceiver &receiver, Clock &clock, QObject *parent)
    : QObject(parent), m_receiver(receiver), m_clock(clock), m_relisten(new Timer(clock, this))
{
    connect(&m_server, &QLocalServer::newConnection, this, &DeepLinkServer::acceptPending);
    m_relisten->setInterval(kRelistenInterval);
    connect(m_relisten, &Timer::timeout, this, &DeepLinkServer::listenAgainIfStopped);
}

DeepLinkServer::~DeepLinkServer() = default;

DeepLinkServer::ListenResult DeepLinkServer::listen(const QString &path)
{
    m_path = path;
    {
        // A Unix socket answers a connect at once: connected (if only queued) means a live server,
        // refused or missing means no one listens. In a shared folder the server may be another
        // user's, waiting for our links: only one whose peer is this user is a copy of ours. Any
        // other is left alone, as is one whose queue is full, for its peer cannot be checked.
        QLocalSocket probe;
        probe.connectToServer(path);
        const QLocalSocket::LocalSocketState state = probe.state();
        const bool ours = state == QLocalSocket::ConnectedState && peerIsThisUser(probe);
        probe.abort();
        if (state != QLocalSocket::UnconnectedState) {
            m_relisten->stop(); // someone else holds the name now
            if (ours) {
                qInfo().noquote() << "[DeepLink] another copy receives links at"
                                  << SecretRedactor::redact(path);
                return ListenResult::AnotherCopyRuns;
            }
            const char *whose = state == QLocalSocket::ConnectedState
                                    ? "belongs to another user"
                                    : "accepts no one, so its owner is unknown";
            qWarning().noquote() << "[DeepLink] the link socket at" << SecretRedactor::redact(path) << whose
                                 << "- not receiving links";
            return ListenResult::Failed;
        }
    }
    QLocalServer::removeServer(path);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(path)) {
        qWarning().noquote() << "[DeepLink] cannot listen at" << SecretRedactor::redact(path) << "-"
                             << SecretRedactor::redact(m_server.errorString());
        return ListenResult::Failed;
    }
    qInfo().noquote() << "[DeepLink] receiving links at" << SecretRedactor::redact(path);
    m_relisten->start();
    return ListenResult::Listening;
}

void DeepLinkServer::acceptPending()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        // Each open exchange holds a descriptor. Peers that never send must not use up the
        // process's supply: the next accept would fail, and Qt would close the server.
        if (m_exchanges.size() >= kMaxOpenExchanges)
            m_exchanges.front()->drop();
        auto *exchange = new LinkExchange(socket, m_clock, this, [this](LinkExchange *ended,
                                                                        std::optional<QUrl> link) {
            m_exchanges.removeOne(ended);
            if (link) {
                qInfo().noquote() << "[DeepLink] received" << deepLinkLogText(*link);
                m_receiver.deliver(*link);
            }
            emit exchangeEnded(link.has_value());
        });
        m_exchanges.append(exchange);
        exchange->start();
    }
}

void DeepLinkServer::listenAgainIfStopped()
{
    if (m_server.isListening())
        return;
    qWarning().noquote() << "[DeepLink] the link socket stopped listening -"
                         << SecretRedactor::redact(m_server.errorString()) << "- listening again";
    listen(m_path);
}

} // namespace kestrevan
