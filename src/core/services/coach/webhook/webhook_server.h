#pragma once

#include "core/services/coach/webhook/webhook_events.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QTcpServer;

namespace kestrevan {

class Clock;
class WebhookConnection;
class WebhookRequestGuard;
struct WebhookRequest;

// The loopback HTTP server the coach calls about matches: POST /match_started, /match_end and
// /session_end, GET anything as a health check. Every request passes the guard first; one
// request per connection; at most kMaxConnections open at once, and when a new caller finds them
// all taken, the one that has waited longest for its head gives way.
class WebhookServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kFirstPort = 18100;
    static constexpr int kPortCount = 20; // 18100 … 18119
    static constexpr int kMaxConnections = 32;

    struct Events {
        std::function<void(const QString &matchId)> matchStarted;
        std::function<void(const QJsonObject &body, std::function<void(const GatedMatchEndResult &)>)> matchEnd;
        std::function<void(const QJsonObject &body, std::function<void(GatedSessionEnd)>)> sessionEnd;
    };

    // `log` writes the coach log, `print` the console.
    WebhookServer(WebhookRequestGuard &guard, Events events, Clock &clock, std::function<void(const QString &)> log,
                  std::function<void(const QString &)> print, QObject *parent = nullptr);
    ~WebhookServer() override;

    // Listens on 127.0.0.1 at the first port from 18100 to 18119 that binds and sets CoachPorts'
    // webhook port. Throws std::runtime_error when none does.
    void listen();
    bool isListening() const;
    int port() const;
    int openConnections() const { return int(m_connections.size()); }

private:
    void accept();
    bool makeRoom();
    void handle(WebhookConnection *connection, const WebhookRequest &request);
    void handleEvent(WebhookConnection *connection, const QString &path, const QJsonValue &body);

    WebhookRequestGuard &m_guard;
    Events m_events;
    Clock &m_clock;
    std::function<void(const QString &)> m_log;
    std::function<void(const QString &)> m_print;
    std::unique_ptr<QTcpServer> m_server;
    std::vector<WebhookConnection *> m_connections; // open ones, in the order they came
};

} // namespace kestrevan
