/*
 * Connects the webhook server to the application's handlers. A match start goes straight to its
 * handler, while match and session ends pass through a gate that can ask whether the game is
 * running and what the coach's last heartbeat was. The constructor builds the guard and the gate,
 * which initialize relies on when it subscribes to the game monitor and starts the server.
 */
#include "core/services/coach/webhook/coach_webhook_host.h"

#include "core/services/coach/game/game_monitor.h"
#include "core/services/coach/launch/coach_runtime_dir.h"
#include "core/services/coach/status/coach_persisted_state.h"
#include "core/services/coach/webhook/live_match_webhook_gate.h"
#include "core/services/coach/webhook/webhook_request_guard.h"
#include "core/services/coach/webhook/webhook_server.h"
#include "core/utils/clock.h"

#include <QPointer>

namespace kestrevan {

CoachWebhookHost::CoachWebhookHost(Dependencies dependencies, Handlers handlers, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_handlers(std::move(handlers))
{
    m_guard =
        std::make_unique<WebhookRequestGuard>(m_deps.auth, [this](const QString &line) { m_deps.log(line); });

    // A handler that answers with no disposition is reported to the gate as noHandler, so the gate
    // gets a definite value.
    auto matchEnd = [this](const QJsonObject &body, std::function<void(MatchEndDisposition)> answer) {
        m_handlers.matchEnded(body, [answer](const std::optional<MatchEndDisposition> &disposition) {
            answer(disposition.value_or(MatchEndDisposition::noHandler));
        });
    };
    auto sessionEnd = [this](const QJsonObject &body) { m_handlers.sessionEnded(body); };
    // The game's process and the coach's heartbeat, as they are now.
    auto evidence =
        [this](std::function<void(const std::optional<LiveMatchEvidence> &, const QString &)> answer) {
            // The answer may come after this host is destroyed; the callback then returns without
            // answering.
            QPointer<CoachWebhookHost> self(this);
            gatherEvidence([self, answer](bool running) {
                if (!self)
                    return;
                std::optional<CoachHeartbeat> heartbeat;
                // A failure to find the runtime folder or read the heartbeat leaves it empty, and
                // the evidence still goes out with the game's state.
                try {
                    heartbeat = CoachPersistedState(self->m_deps.runtimeDir.get()).readHeartbeat();
                } catch (...) {
                }
                answer(LiveMatchEvidence{running, heartbeat, self->m_deps.clock.wallNow()}, QString());
            });
        };
    m_gate = std::make_unique<LiveMatchWebhookGate>(
        std::move(matchEnd), std::move(sessionEnd), std::move(evidence),
        [this](const QString &line) { m_deps.log(QStringLiteral("[Webhook] ") + line); }, m_deps.clock);
}

CoachWebhookHost::~CoachWebhookHost() = default;

void CoachWebhookHost::gatherEvidence(std::function<void(bool dotaRunning)> done)
{
    GameMonitor *monitor = m_deps.gameMonitor;
    // Without a monitor the game counts as not running, and the answer comes before this call
    // returns.
    if (!monitor)
        return done(false);
    monitor->checkRunning([monitor, done](std::optional<bool> running) {
        done(running.value_or(monitor->lastRunning())); // a failed look: the last known state
    });
}

void CoachWebhookHost::initialize(Done done)
{
    // Once: the game's exit releases what the gate holds.
    if (GameMonitor *monitor = m_deps.gameMonitor; monitor && !m_gameRunningSubscribed) {
        // Set before connecting so that a second initialize does not add another connection, which
        // would reevaluate the gate twice per game exit.
        m_gameRunningSubscribed = true;
        connect(monitor, &GameMonitor::onGameRunningChanged, this, [this](bool running) {
            if (!running)
                m_gate->reevaluate(QStringLiteral("Dota exited"));
        });
    }
    startServer(std::move(done));
}

void CoachWebhookHost::startServer(Done done)
{
    // A repeated start counts as success: done gets a null exception and the running server is
    // left alone.
    if (m_server) {
        m_deps.print(QStringLiteral("Webhook server already running"));
        return done(nullptr);
    }
    WebhookServer::Events events;
    events.matchStarted = [this](const QString &matchId) { m_handlers.matchStarted(matchId); };
    events.matchEnd = [this](const QJsonObject &body,
                             std::function<void(const GatedMatchEndResult &)> answer) {
        m_gate->onMatchEnd(body, std::move(answer));
    };
    events.sessionEnd = [this](const QJsonObject &body, std::function<void(GatedSessionEnd)> answer) {
        m_gate->onSessionEnd(body, std::move(answer));
    };
    // Held locally until listen succeeds. If it throws, m_server stays null, so a later call can
    // try again, and the exception goes to done instead of the caller.
    auto server = std::make_unique<WebhookServer>(
        *m_guard, std::move(events), m_deps.clock, [this](const QString &line) { m_deps.log(line); },
        [this](const QString &line) { m_deps.print(line); });
    try {
        server->listen();
    } catch (...) {
        return done(std::current_exception());
    }
    m_server = std::move(server);
    done(nullptr);
}

} // namespace kestrevan
