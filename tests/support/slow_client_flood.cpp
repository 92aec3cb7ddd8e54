/*
 * Holds connections open with request heads that never end, and measures how complete requests
 * fare on sockets of their own. A new connection sends its first byte at once, one shared timer
 * sends the rest, and a drop queues a reconnect, so a freed slot is soon asked for again. All of
 * it runs on the event loop, which postOneByOne also waits on, so a flood on the same thread can
 * go on trickling meanwhile.
 */
#include "slow_client_flood.h"

#include "wait.h"

#include "core/utils/timer.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace kestrevan::test {

namespace {

// A head that never ends: a request line, then one header whose value grows a byte at a time.
constexpr QByteArrayView kSlowHead = "POST /match_end HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";

// Past the end of the fixed text it yields 'a' for good, so the blank line that would finish the
// head never comes.
char slowByte(int index)
{
    return index < kSlowHead.size() ? kSlowHead[index] : 'a';
}

} // namespace

struct SlowClientFlood::Client {
    QTcpSocket socket;
    int sent = 0;
    bool connected = false;

    void sendNext()
    {
        socket.write(QByteArray(1, slowByte(sent++)));
        socket.flush();
    }
};

SlowClientFlood::SlowClientFlood(quint16 port, int clients, Clock &clock, std::chrono::milliseconds interval)
    : m_port(port), m_trickle(new Timer(clock, this))
{
    for (int i = 0; i < clients; ++i) {
        auto client = std::make_unique<Client>();
        Client *raw = client.get();
        connect(&raw->socket, &QTcpSocket::connected, this, [this, raw] {
            raw->connected = true;
            ++m_connects;
            raw->sendNext();
        });
        connect(&raw->socket, &QTcpSocket::stateChanged, this,
                [this, raw](QAbstractSocket::SocketState state) {
                    if (state != QAbstractSocket::UnconnectedState)
                        return;
                    // The exchange clears the flag, so a drop counts once and only for a
                    // connection that was up. A refused attempt is retried without being counted.
                    if (std::exchange(raw->connected, false))
                        ++m_drops;
                    // Not from inside the socket's own signal.
                    QMetaObject::invokeMethod(
                        this, [this, raw] { connectClient(*raw); }, Qt::QueuedConnection);
                });
        m_clients.push_back(std::move(client));
    }
    for (const auto &client : m_clients)
        connectClient(*client);
    connect(m_trickle, &Timer::timeout, this, [this] {
        // Clients between two connections are skipped; the connected handler sends their first
        // byte.
        for (const auto &client : m_clients)
            if (client->connected)
                client->sendNext();
    });
    m_trickle->start(interval);
}

SlowClientFlood::~SlowClientFlood()
{
    for (const auto &client : m_clients) {
        // abort() changes the socket's state, which would run the drop handler on an object being
        // destroyed, so its signals are cut off first.
        client->socket.disconnect(this);
        client->socket.abort();
    }
}

void SlowClientFlood::connectClient(Client &client)
{
    // A socket that is connecting or up is left alone, so its head does not start over midway.
    if (client.socket.state() != QAbstractSocket::UnconnectedState)
        return;
    client.sent = 0;
    client.socket.connectToHost(QHostAddress::LocalHost, m_port);
}

std::vector<PostOutcome> postOneByOne(quint16 port, const QList<QByteArray> &requests, const Clock &clock,
                                      std::chrono::milliseconds limit,
                                      const std::function<void(int)> &between)
{
    std::vector<PostOutcome> outcomes;
    for (int i = 0; i < requests.size(); ++i) {
        if (between)
            between(i);
        QTcpSocket socket;
        QByteArray received;
        bool ended = false;
        const QByteArray &request = requests[i];
        QObject::connect(&socket, &QTcpSocket::connected, &socket, [&] {
            socket.write(request);
            socket.flush();
        });
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { received += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::stateChanged, &socket,
                         [&](QAbstractSocket::SocketState state) {
                             // A refused connection also ends here, so the wait stops early and
                             // the status stays 0.
                             ended = ended || state == QAbstractSocket::UnconnectedState;
                         });
        const Stopwatch stopwatch(clock);
        socket.connectToHost(QHostAddress::LocalHost, port);
        waitUntil([&] { return ended; }, limit);
        received += socket.readAll();
        PostOutcome outcome;
        outcome.latency = std::chrono::duration_cast<std::chrono::microseconds>(stopwatch.elapsed());
        // "HTTP/1.1 200 OK" splits into three parts and gives 200. Without a line break the part
        // taken is empty and the status stays 0, as it does when the wait ran out before the
        // connection closed.
        const QList<QByteArray> statusLine = received.left(received.indexOf("\r\n")).split(' ');
        if (ended && statusLine.size() > 1 && statusLine[0].startsWith("HTTP/"))
            outcome.status = statusLine[1].toInt();
        // The lambdas refer to locals that are destroyed before the socket, so they are
        // disconnected before abort() or the destructor can signal again.
        socket.disconnect();
        socket.abort();
        outcomes.push_back(outcome);
    }
    return outcomes;
}

QByteArray coachPost(const QByteArray &path, const QByteArray &body, const QByteArray &token)
{
    // The length counts bytes, not characters, so a body with multi-byte UTF-8 is still framed
    // correctly.
    return "POST " + path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
           "X-Kestrevan-Webhook-Token: " +
           token + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

} // namespace kestrevan::test
