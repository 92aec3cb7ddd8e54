#pragma once

#include "core/services/coach/status/coach_status_records.h"
#include "core/services/coach/webhook/webhook_events.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace kestrevan {

class Clock;

// One look at whether a match is being played: the game's process and the coach's heartbeat.
struct LiveMatchEvidence {
    static constexpr qint64 kFreshMs = 30000;

    bool dotaRunning = false;
    std::optional<CoachHeartbeat> heartbeat;
    QDateTime observedAt;

    std::optional<qint64> heartbeatAgeMs() const;
    bool heartbeatFresh() const;
    bool heartbeatLive() const;
    std::optional<QString> liveMatchId() const;
    bool isLive() const { return dotaRunning && heartbeatLive(); }
    QString describe() const;
};

// Stands between the webhook server and the coached-session controller: an end that the live
// evidence contradicts is held, not delivered, and re-checked until the evidence ends; duplicates
// are dropped. Lives for the whole process.
class LiveMatchWebhookGate {
public:
    static constexpr int kMaxDeferredMatchEnds = 8;
    static constexpr int kMaxHandledMatchIds = 32;
    static constexpr std::chrono::milliseconds kSessionEndDuplicateWindow{30000};

    using MatchEndHandler = std::function<void(const QJsonObject &body, std::function<void(MatchEndDisposition)>)>;
    using SessionEndHandler = std::function<void(const QJsonObject &body)>;
    // Gathers evidence: the evidence, or none with the reason it could not be had.
    using EvidenceSource =
        std::function<void(std::function<void(const std::optional<LiveMatchEvidence> &, const QString &error)>)>;

    LiveMatchWebhookGate(MatchEndHandler matchEnd, SessionEndHandler sessionEnd, EvidenceSource evidence,
                         std::function<void(const QString &)> log, Clock &clock);

    void onMatchEnd(const QJsonObject &body, std::function<void(const GatedMatchEndResult &)> done);
    void onSessionEnd(const QJsonObject &body, std::function<void(GatedSessionEnd)> done);
    // Releases what the live evidence no longer holds back; skipped while another re-check runs.
    void reevaluate(const QString &trigger, std::function<void()> done = {});
    bool hasDeferred() const { return !m_deferredMatchEnds.isEmpty() || m_deferredSessionEnd.has_value(); }

private:
    void safeEvidence(std::function<void(const LiveMatchEvidence &)> use);
    void deliver(const QString &id, const QJsonObject &body, std::function<void(const GatedMatchEndResult &)> done);
    void deferMatchEnd(const QString &id, const QJsonObject &body);
    void markHandled(const QString &id);
    void releaseMatchEnds(const LiveMatchEvidence &evidence, const std::optional<QString> &trigger);
    bool removeDeferred(const QString &id);
    void runSessionEnd(const QJsonObject &body);

    MatchEndHandler m_matchEnd;
    SessionEndHandler m_sessionEnd;
    EvidenceSource m_evidence;
    std::function<void(const QString &)> m_log;
    Clock &m_clock;

    // Both small (8 and 32), oldest first.
    QList<std::pair<QString, QJsonObject>> m_deferredMatchEnds;
    std::optional<QJsonObject> m_deferredSessionEnd;
    QStringList m_handledMatchIds;
    QSet<QString> m_pendingMatchIds;
    std::optional<std::chrono::steady_clock::time_point> m_lastSessionEndAt;
    bool m_reevaluating = false;
};

} // namespace kestrevan
