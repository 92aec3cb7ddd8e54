#pragma once

#include "core/services/coach/webhook/webhook_events.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class Clock;
class CoachLocalAuth;
class GameMonitor;
class LazyCoachRuntimeDir;
class LiveMatchWebhookGate;
class WebhookRequestGuard;
class WebhookServer;

// The application's side of the coach's webhooks: the loopback server the coach calls about
// matches, the guard every request passes, and the live-match gate between them and the
// coached-session controller. The server starts once and stays up for the life of the process.
class CoachWebhookHost : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const std::exception_ptr &error)>;
    using Line = std::function<void(const QString &line)>;
    using MatchEndAnswer = std::function<void(std::optional<MatchEndDisposition>)>;

    // Where the gate delivers; each answers none (for a match end) while nobody handles it.
    struct Handlers {
        std::function<void(const QString &matchId)> matchStarted;
        std::function<void(const QJsonObject &body, MatchEndAnswer answer)> matchEnded;
        std::function<void(const QJsonObject &body)> sessionEnded;
    };

    struct Dependencies {
        CoachLocalAuth &auth;
        // The game's process, as the live evidence; null: the game counts as not running.
        GameMonitor *gameMonitor = nullptr;
        // The coach's heartbeat, the other half of the evidence.
        LazyCoachRuntimeDir &runtimeDir;
        Clock &clock;
        Line log;   // the coach log
        Line print; // the console
    };

    CoachWebhookHost(Dependencies dependencies, Handlers handlers, QObject *parent = nullptr);
    ~CoachWebhookHost() override;

    // Once, by the coached-session controller after it installed its handlers: the game's exit then
    // releases what the gate holds, and the server starts. Its failure reaches `done`.
    void initialize(Done done);
    // Starts the server unless it runs.
    void startServer(Done done);

    WebhookRequestGuard &guard() { return *m_guard; }
    // Holds match and session ends that the live evidence contradicts.
    LiveMatchWebhookGate &gate() { return *m_gate; }
    WebhookServer *server() const { return m_server.get(); }

private:
    void gatherEvidence(std::function<void(bool dotaRunning)> done);

    Dependencies m_deps;
    Handlers m_handlers;
    std::unique_ptr<WebhookRequestGuard> m_guard;
    std::unique_ptr<LiveMatchWebhookGate> m_gate;
    std::unique_ptr<WebhookServer> m_server;
    bool m_gameRunningSubscribed = false;
};

} // namespace kestrevan
