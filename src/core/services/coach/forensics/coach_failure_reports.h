#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace kestrevan {

// The coach failures the runtime reports as it sees them. The coach failure reporter turns each
// into an error report; tests record them. Operations never fail and are not waited for; `done`
// (optional) runs when one has finished.
class CoachFailureReports {
public:
    using Done = std::function<void()>;
    using OutboxAnswer = std::function<void(bool delivered)>;
    // Delivers one outbox entry ("endpoint", "payload") and answers whether it was delivered.
    using OutboxSender = std::function<void(const QJsonObject &entry, OutboxAnswer answer)>;

    // The named arguments of reportHung.
    struct Hung {
        std::optional<QString> coachState;
        QJsonObject extras;
        std::optional<double> heartbeatAgeSec;
        std::optional<QString> matchId;
        std::optional<QString> message; // default: the stalled-heartbeat message
    };

    virtual ~CoachFailureReports() = default;

    // The coach process could not be started at all.
    virtual void reportWontLaunch(const QString &executable, const QString &error, Done done = {}) = 0;
    // The coach did not become ready within the start-up deadline.
    virtual void reportWontStart(const std::optional<QString> &coachState = std::nullopt,
                                 const std::optional<QString> &reason = std::nullopt, Done done = {}) = 0;
    // The coach exited when nobody stopped it.
    virtual void reportCrashed(int exitCode, Done done = {}) = 0;
    virtual void reportHung(const Hung &hung = {}, Done done = {}) = 0;
    virtual void reportSentinelDead(Done done = {}) = 0;
    virtual void reportObservabilityMisconfig(const QString &appRuntimeDir,
                                              const std::optional<QString> &coachRuntimeDir,
                                              const QStringList &problems, Done done = {}) = 0;
    virtual void reportRecovered(int attempts, const QString &cause, std::chrono::milliseconds downtime,
                                 Done done = {}) = 0;
    virtual void reportRestartPaused(const QString &cause, const QString &limit, int restartsInWindow,
                                     Done done = {}) = 0;
    // Relays the coach's spooled failure events; with a sender, then delivers its outbox.
    virtual void relaySpoolAndForensics(const OutboxSender &outboxSender = {}, Done done = {}) = 0;
};

} // namespace kestrevan
