#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace kestrevan {
class Clock;
class Timer;
} // namespace kestrevan

namespace kestrevan::test {

// Clients that hold a server's connection slots the slow way: each connects, sends the start of
// a request head one byte every `interval` on `clock`, never finishes it, and connects again as
// soon as the server drops it. Runs on the event loop of the thread that made it.
class SlowClientFlood : public QObject {
public:
    SlowClientFlood(quint16 port, int clients, Clock &clock, std::chrono::milliseconds interval);
    ~SlowClientFlood() override;

    int connects() const { return m_connects; } // connections made, the first ones included
    int drops() const { return m_drops; }       // connections the server closed

private:
    struct Client;
    void connectClient(Client &client);

    quint16 m_port;
    std::vector<std::unique_ptr<Client>> m_clients;
    Timer *m_trickle;
    int m_connects = 0;
    int m_drops = 0;
};

// What one whole request got: the answer's status (0: none, the connection was dropped or the
// wait ran out) and the time from connecting to the end of the answer, on the clock given.
struct PostOutcome {
    int status = 0;
    std::chrono::microseconds latency{0};
};

// Sends `requests` one after another, each on a new connection as soon as the last one ended
// (answered or dropped), writing it whole the moment the connection is up. `between(i)` runs
// before request i. Waits on the event loop, at most `limit` (real time) for each.
std::vector<PostOutcome> postOneByOne(quint16 port, const QList<QByteArray> &requests, const Clock &clock,
                                      std::chrono::milliseconds limit,
                                      const std::function<void(int index)> &between = {});

// A POST of `body` to `path` as the coach sends it: loopback Host, JSON and the webhook token.
QByteArray coachPost(const QByteArray &path, const QByteArray &body, const QByteArray &token);

} // namespace kestrevan::test
