#pragma once

#include "core/utils/one_shot.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class Clock;
class CoachControlCalls;
class CoachHttpClient;
class CoachProcess;
class OrderedJsonObject;
class Timer;
struct CoachHttpResult;

// What a clear_player run came to; all but the first three leave the clear owed.
enum class ClearPlayerOutcome { cleared, unsupported, notRunning, unreachable, busy, failed, superseded };

QString clearPlayerOutcomeName(ClearPlayerOutcome outcome);

// The wait before the second clear_player after a 429, from its Retry-After header.
std::chrono::milliseconds clearPlayerBackoff(const std::optional<QByteArray> &retryAfter);

struct CoachPlayerOptions {
    std::optional<QString> firebaseUid;
    bool force = false;
    QStringList selectedRoles;
};

// The player the coach coaches: numbered set_player requests, a single-flight clear that stays
// owed until it succeeds (retried on a schedule while the coach runs), and after every ready but
// the first, the player, role, volume and hotkeys sent again.
class CoachPlayerConfig : public QObject {
    Q_OBJECT
public:
    // `error` is null on success.
    using Done = std::function<void(const std::exception_ptr &error)>;
    // The coach's decoded reply, or the error when there was none.
    using ReplyDone = std::function<void(const QJsonObject &reply, const std::exception_ptr &error)>;
    using Line = std::function<void(const QString &line)>;

    static constexpr std::chrono::milliseconds kClearPlayerRetryDelays[] = {
        std::chrono::seconds{2}, std::chrono::seconds{5}, std::chrono::seconds{10}, std::chrono::seconds{20}};
    static constexpr std::chrono::milliseconds kSetPlayerTimeout{30000};
    static constexpr std::chrono::milliseconds kClearPlayerTimeout{4000};
    static constexpr std::chrono::milliseconds kClearPlayerDefaultBackoff{1000};
    static constexpr std::chrono::milliseconds kClearPlayerSettleLimit{12000};

    // `control` makes (and remembers) the role, volume and hotkey calls; `log` is the coach log.
    CoachPlayerConfig(CoachProcess &process, CoachHttpClient &client, CoachControlCalls &control,
                      Clock &clock, Line log, QObject *parent = nullptr);
    ~CoachPlayerConfig() override;

    void setPlayer(const QString &apiKey, bool matchLogAutoUpload, const QString &steamId,
                   const CoachPlayerOptions &options, ReplyDone done);
    void clearCoachPlayer(std::function<void(ClearPlayerOutcome)> done);
    // Nothing of the previous player is re-applied after this.
    void forgetUserSettings();
    // After each successful readiness wait: the first records itself, later ones re-apply the
    // player, role, volume and hotkeys. Never fails.
    void onCoachReady(Done done);

    bool clearPlayerPending() const { return m_clearPlayerPending; }
    bool wasReadyBefore() const { return m_wasReadyBefore; }

private:
    using Exchange = std::shared_ptr<OneShot<CoachHttpResult>>;
    using ClearRun = std::shared_ptr<OneShot<ClearPlayerOutcome>>;

    Exchange postSetPlayer(const QByteArray &body);
    ClearRun requestClearPlayer();
    void sendClearPlayer(qint64 covered, std::function<void(ClearPlayerOutcome)> done);
    void waitForSetPlayers(int remaining, std::function<void()> next);
    void attemptClearPlayer(qint64 covered, int attempt, std::function<void(ClearPlayerOutcome)> done);
    void scheduleClearPlayerRetry();
    void cancelClearPlayerRetry();
    void settleClearPlayer(std::function<void()> done);
    void restoreUserSettings(Done done);

    CoachProcess &m_process;
    CoachHttpClient &m_client;
    CoachControlCalls &m_control;
    Clock &m_clock;
    Line m_log;

    bool m_wasReadyBefore = false;
    std::shared_ptr<const OrderedJsonObject> m_playerConfig;
    qint64 m_setPlayerSeq = 0;
    qint64 m_acceptedSetPlayerSeq = 0;
    qint64 m_clearedSetPlayerSeq = 0;
    Exchange m_setPlayerInFlight;
    ClearRun m_clearPlayerInFlight;
    bool m_clearPlayerPending = false;
    QPointer<Timer> m_clearPlayerRetryTimer;
    int m_clearPlayerRetryAttempt = 0;
    bool m_clearPlayerUnsupportedLogged = false; // one runtime per process: once per process
};

} // namespace kestrevan
