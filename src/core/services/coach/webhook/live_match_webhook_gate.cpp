/*
 * Decides whether a reported end of a match or session reaches its handler now, later or not at
 * all. An incoming end is first compared with those already seen, then evidence is requested, and
 * the decision is made in the evidence callback. That callback may run later, so the handled,
 * pending and deferred records carry the state between calls. A contradicted end is stored and can
 * go out through reevaluate, a later session end or a resend of the same match. Evidence that
 * could not be had counts as no live match, so it holds nothing back.
 */
#include "core/services/coach/webhook/live_match_webhook_gate.h"

#include "core/services/coach/status/coach_persisted_state.h"
#include "core/utils/clock.h"

#include <cmath>

namespace kestrevan {

namespace {

// A disposition after which a resend of the same match is a duplicate. Without a handler, or when
// it failed, the match was not taken care of, so a resend must still get through.
bool isFinal(MatchEndDisposition disposition)
{
    return disposition != MatchEndDisposition::noHandler;
}

} // namespace

// --- Evidence -----------------------------------------------------------------------------------

std::optional<qint64> LiveMatchEvidence::heartbeatAgeMs() const
{
    // Without a positive timestamp there is no age, which makes the heartbeat neither fresh nor
    // live.
    if (!heartbeat || heartbeat->ts <= 0)
        return std::nullopt;
    // The timestamp is in seconds: 1700.5 becomes 1700500 ms, so a look taken at 1712500 ms gives
    // an age of 12000.
    const qint64 beatMs = qint64(std::llround(heartbeat->ts * 1000.0));
    return observedAt.toUTC().toMSecsSinceEpoch() - beatMs;
}

bool LiveMatchEvidence::heartbeatFresh() const
{
    const std::optional<qint64> age = heartbeatAgeMs();
    // The absolute value also accepts a heartbeat stamped ahead of observedAt, by up to the same
    // 30000 ms; exactly 30000 still counts as fresh.
    return age && std::llabs(*age) <= kFreshMs;
}

bool LiveMatchEvidence::heartbeatLive() const
{
    return heartbeatFresh() && CoachPersistedState::isLive(heartbeat->state);
}

std::optional<QString> LiveMatchEvidence::liveMatchId() const
{
    // isLive() is true only with a heartbeat present, so it must be tested before the pointer is
    // followed.
    if (!isLive() || !heartbeat->matchId)
        return std::nullopt;
    const QString id = heartbeat->matchId->trimmed();
    if (id.isEmpty() || id == QLatin1String("None") || id == QLatin1String("null"))
        return std::nullopt;
    return id;
}

QString LiveMatchEvidence::describe() const
{
    QString text = QStringLiteral("dota_running=") + (dotaRunning ? QStringLiteral("true") : QStringLiteral("false")) +
                   QStringLiteral(", heartbeat=");
    if (!heartbeat)
        return text + QStringLiteral("none");
    const std::optional<qint64> age = heartbeatAgeMs();
    // The age is cut to whole seconds, so 12999 ms shows as 12s.
    text += heartbeat->state.value_or(QString()) + QStringLiteral(" match=") + heartbeat->matchId.value_or(QString()) +
            QStringLiteral(" age=") + (age ? QString::number(*age / 1000) + QLatin1Char('s') : QStringLiteral("?"));
    if (!heartbeatFresh())
        text += QStringLiteral(" (stale)");
    return text;
}

// --- The gate -----------------------------------------------------------------------------------

LiveMatchWebhookGate::LiveMatchWebhookGate(MatchEndHandler matchEnd, SessionEndHandler sessionEnd,
                                           EvidenceSource evidence, std::function<void(const QString &)> log,
                                           Clock &clock)
    : m_matchEnd(std::move(matchEnd)), m_sessionEnd(std::move(sessionEnd)), m_evidence(std::move(evidence)),
      m_log(std::move(log)), m_clock(clock)
{
}

void LiveMatchWebhookGate::safeEvidence(std::function<void(const LiveMatchEvidence &)> use)
{
    // The substitute evidence says the game is not running, so isLive() is false and the caller
    // delivers or releases instead of holding.
    auto fallback = [this, use](const QString &error) {
        m_log(QStringLiteral("live-match evidence unavailable (%1); trusting the webhook").arg(error));
        use(LiveMatchEvidence{false, std::nullopt, m_clock.wallNow()});
    };
    try {
        m_evidence([use, fallback](const std::optional<LiveMatchEvidence> &evidence, const QString &error) {
            if (evidence)
                use(*evidence);
            else
                fallback(error);
        });
    } catch (const std::exception &error) {
        fallback(QString::fromUtf8(error.what()));
    }
}

void LiveMatchWebhookGate::onMatchEnd(const QJsonObject &body, std::function<void(const GatedMatchEndResult &)> done)
{
    const QString id = webhookMatchIdText(body.value(QStringLiteral("match_id"))).trimmed();
    if (id.isEmpty()) {
        // Nothing to compare or remember: delivered each time it comes.
        try {
            m_matchEnd(body, [done](MatchEndDisposition disposition) {
                done({GatedMatchEnd::dispatched, disposition});
            });
        } catch (...) {
            done({GatedMatchEnd::dispatched, std::nullopt, std::current_exception()});
        }
        return;
    }
    auto duplicate = [this, id, done] {
        m_log(QStringLiteral("match_end %1 ignored: duplicate (already handled)").arg(id));
        done({GatedMatchEnd::duplicate});
    };
    if (m_handledMatchIds.contains(id) || m_pendingMatchIds.contains(id))
        return duplicate();

    // Marked before the evidence is requested, so a resend that arrives while it is being gathered
    // is answered as a duplicate.
    m_pendingMatchIds.insert(id);
    safeEvidence([this, id, body, done, duplicate](const LiveMatchEvidence &evidence) {
        if (m_handledMatchIds.contains(id)) {
            m_pendingMatchIds.remove(id);
            return duplicate();
        }
        if (evidence.isLive()) {
            const std::optional<QString> liveId = evidence.liveMatchId();
            // With match 72 live, an end for 71 is delivered. An end for 72 is held, and so is any
            // end while the live match has no known id.
            if (liveId && *liveId != id) {
                // Another match is being played, so this one is over: deliver it.
                m_log(QStringLiteral("match_end %1 dispatched: match %2 is being played, so %1 is over (%3)")
                          .arg(id, *liveId, evidence.describe()));
                // An earlier copy of this end may still be held; it goes now, or a later release
                // would find it again.
                removeDeferred(id);
                return deliver(id, body, done);
            }
            // The id must leave the pending set before it is held: releaseMatchEnds discards a
            // held end whose id is pending, and a resend would be called a duplicate.
            m_pendingMatchIds.remove(id);
            deferMatchEnd(id, body);
            m_log(QStringLiteral("match_end %1 deferred: contradicted by live state (%2); not waking, re-checking "
                                 "until the live evidence ends")
                      .arg(id, evidence.describe()));
            return done({GatedMatchEnd::deferredLiveMatch});
        }
        removeDeferred(id);
        deliver(id, body, done);
    });
}

// Runs the handler for an id already in the pending set; the id counts as handled only once the
// handler has given a final answer.
void LiveMatchWebhookGate::deliver(const QString &id, const QJsonObject &body,
                                   std::function<void(const GatedMatchEndResult &)> done)
{
    // Needed for ends coming from releaseMatchEnds, which are not pending yet; for those from
    // onMatchEnd the insert changes nothing.
    m_pendingMatchIds.insert(id);
    try {
        m_matchEnd(body, [this, id, done](MatchEndDisposition disposition) {
            m_pendingMatchIds.remove(id);
            if (isFinal(disposition))
                markHandled(id);
            if (done)
                done({GatedMatchEnd::dispatched, disposition});
        });
    } catch (...) {
        // After a throw the id is neither pending nor handled, so a resend is considered afresh.
        m_pendingMatchIds.remove(id);
        if (done)
            done({GatedMatchEnd::dispatched, std::nullopt, std::current_exception()});
    }
}

bool LiveMatchWebhookGate::removeDeferred(const QString &id)
{
    for (qsizetype i = 0; i < m_deferredMatchEnds.size(); ++i) {
        if (m_deferredMatchEnds[i].first == id) {
            m_deferredMatchEnds.removeAt(i);
            return true;
        }
    }
    return false;
}

void LiveMatchWebhookGate::deferMatchEnd(const QString &id, const QJsonObject &body)
{
    // Keeps one entry per id: a resend replaces the held body and becomes the newest. With eight
    // others held, a new id pushes out the oldest, which is not marked handled, so its resend is
    // still accepted.
    removeDeferred(id);
    m_deferredMatchEnds.append({id, body});
    while (m_deferredMatchEnds.size() > kMaxDeferredMatchEnds) {
        const QString dropped = m_deferredMatchEnds.takeFirst().first;
        m_log(QStringLiteral("deferred match_end %1 dropped: too many held").arg(dropped));
    }
}

void LiveMatchWebhookGate::markHandled(const QString &id)
{
    // Removing first avoids a double entry and makes the id the newest. The 33rd distinct id
    // pushes out the oldest, and a resend of that one is no longer recognised.
    m_handledMatchIds.removeAll(id);
    m_handledMatchIds.append(id);
    while (m_handledMatchIds.size() > kMaxHandledMatchIds)
        m_handledMatchIds.removeFirst();
}

void LiveMatchWebhookGate::releaseMatchEnds(const LiveMatchEvidence &evidence, const std::optional<QString> &trigger)
{
    // The loop walks a copy because removeDeferred changes the list and a handler called by
    // deliver may answer at once.
    const auto held = m_deferredMatchEnds; // a snapshot, oldest first
    const std::optional<QString> liveId = evidence.liveMatchId();
    const QString via = trigger ? QStringLiteral(" (%1)").arg(*trigger) : QString();
    for (const auto &[id, body] : held) {
        // With match 72 live, a held 71 is released and a held 72 stays; if the live id is
        // unknown, all stay.
        if (evidence.isLive() && !(liveId && *liveId != id))
            continue; // still contradicted: keep holding it
        removeDeferred(id);
        // Already removed from the held list above, so an end handled or under way elsewhere is
        // discarded here, not delivered twice.
        if (m_handledMatchIds.contains(id) || m_pendingMatchIds.contains(id))
            continue;
        if (evidence.isLive())
            m_log(QStringLiteral("deferred match_end %1 released%2: match %3 is live now, so %1 is over")
                      .arg(id, via, *liveId));
        else
            m_log(QStringLiteral("deferred match_end %1 released%2: live evidence ended (%3)")
                      .arg(id, via, evidence.describe()));
        deliver(id, body, nullptr);
    }
}

void LiveMatchWebhookGate::onSessionEnd(const QJsonObject &body, std::function<void(GatedSessionEnd)> done)
{
    const Clock::TimePoint now = m_clock.now();
    // Dropped calls do not move the window: with ends at 0, 20 and 35 seconds, the second is a
    // duplicate and the third passes, being measured from the first.
    if (m_lastSessionEndAt && now - *m_lastSessionEndAt < kSessionEndDuplicateWindow) {
        m_log(QStringLiteral("session_end ignored: duplicate within 30s of the previous one"));
        return done(GatedSessionEnd::duplicate);
    }
    m_lastSessionEndAt = now;
    safeEvidence([this, body, done](const LiveMatchEvidence &evidence) {
        if (evidence.isLive()) {
            // There is one slot, so a later session end replaces the body held before.
            m_deferredSessionEnd = body;
            m_log(QStringLiteral("session_end deferred: contradicted by live state (%1); not waking, holding it until "
                                 "Dota closes")
                      .arg(evidence.describe()));
            return done(GatedSessionEnd::deferredLiveMatch);
        }
        // Held match ends go first, so their handler is called before the one for the session end.
        releaseMatchEnds(evidence, std::nullopt);
        // This call stands for any session end held earlier, which would otherwise run again once
        // the game closes.
        m_deferredSessionEnd.reset();
        runSessionEnd(body);
        done(GatedSessionEnd::dispatched);
    });
}

// Not waited for, and its failure stays its own.
void LiveMatchWebhookGate::runSessionEnd(const QJsonObject &body)
{
    if (!m_sessionEnd)
        return;
    try {
        // A std::exception is logged and not passed on, so reevaluate still reaches the line that
        // clears its flag.
        m_sessionEnd(body);
    } catch (const std::exception &error) {
        m_log(QStringLiteral("session_end handler failed: %1").arg(QString::fromUtf8(error.what())));
    }
}

void LiveMatchWebhookGate::reevaluate(const QString &trigger, std::function<void()> done)
{
    // A skipped re-check still calls done, so a caller waiting on it is not left hanging.
    if (!hasDeferred() || m_reevaluating) {
        if (done)
            done();
        return;
    }
    m_reevaluating = true;
    safeEvidence([this, trigger, done](const LiveMatchEvidence &evidence) {
        releaseMatchEnds(evidence, trigger);
        // Stricter than for match ends: a stale heartbeat is enough to release those, while the
        // session end waits until the game process is gone.
        if (m_deferredSessionEnd && !evidence.dotaRunning) {
            // The slot is emptied before the handler runs, so a nested call cannot release the
            // same body again.
            const QJsonObject body = *std::exchange(m_deferredSessionEnd, std::nullopt);
            // The duplicate window restarts at the release, so a resend within the next 30 seconds
            // is dropped.
            m_lastSessionEndAt = m_clock.now();
            m_log(QStringLiteral("session_end released (%1): Dota is no longer running").arg(trigger));
            runSessionEnd(body);
        }
        m_reevaluating = false;
        if (done)
            done();
    });
}

} // namespace kestrevan
