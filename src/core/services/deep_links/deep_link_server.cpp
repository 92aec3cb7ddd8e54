#include "core/services/deep_links/deep_link_server.h"

#include "core/services/deep_links/deep_link.h"
#include "core/services/deep_links/deep_link_receiver.h"
#include "core/services/deep_links/deep_link_socket.h"
#include "core/utils/secret_redactor.h"
#include "core/utils/timer.h"

#include <QLocalSocket>

namespace kestrevan {

using namespace deep_links;

namespace {

// One connection: reads a single line, answers once, closes, deletes itself.
class LinkExchange final : public QObject {
public:
    using Done = std::function<void(std::optional<QUrl>)>;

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
        if (!peerIsThisUser(*m_socket)) {
            refuse(QStringLiteral("the peer is not this user"));
            return;
        }
        read();
    }

    ~LinkExchange() override { m_socket->disconnect(this); }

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
        m_done(std::move(link));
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

} // namespace

DeepLinkServer::DeepLinkServer(DeepLinkReceiver &receiver, Clock &clock, QObject *parent)
    : QObject(parent), m_receiver(receiver), m_clock(clock)
{
    connect(&m_server, &QLocalServer::newConnection, this, &DeepLinkServer::acceptPending);
}

DeepLinkServer::~DeepLinkServer() = default;

DeepLinkServer::ListenResult DeepLinkServer::listen(const QString &path)
{
    {
        // A Unix socket answers a connect at once: accepted (or queued while busy) means a live
        // copy; refused or missing means no one listens.
        QLocalSocket probe;
        probe.connectToServer(path);
        const bool live = probe.state() != QLocalSocket::UnconnectedState;
        probe.abort();
        if (live) {
            qInfo().noquote() << "[DeepLink] another copy receives links at"
                              << SecretRedactor::redact(path);
            return ListenResult::AnotherCopyRuns;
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
    return ListenResult::Listening;
}

void DeepLinkServer::acceptPending()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        ++m_openExchanges;
        new LinkExchange(socket, m_clock, this, [this](std::optional<QUrl> link) {
            --m_openExchanges;
            if (link) {
                qInfo().noquote() << "[DeepLink] received" << deepLinkLogText(*link);
                m_receiver.deliver(*link);
            }
            emit exchangeEnded(link.has_value());
        });
    }
}

} // namespace kestrevan
