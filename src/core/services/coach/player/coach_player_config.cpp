/*
 * Tells the coach over HTTP which player is set, makes it forget one, and repeats the settings
 * when it comes back. Three numbers order the two requests: the last set_player sent, the highest
 * accepted, and the last one sent when a clear was asked for; a clear older than an accepted
 * set_player is dropped. setPlayer() and the restore after a respawn first pass through
 * settleClearPlayer(), so an owed clear normally goes out before the new player. Clears share one
 * run at a time, and one that fails stays pending and is retried by timer.
 */
#include "core/services/coach/player/coach_player_config.h"

#include "core/services/coach/control/coach_control_calls.h"
#include "core/services/coach/control/coach_http_client.h"
#include "core/services/coach/launch/coach_process.h"
#include "core/utils/ordered_json.h"
#include "core/utils/process_runner.h"
#include "core/utils/timer.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <stdexcept>

namespace kestrevan {

namespace {

using Outcome = ClearPlayerOutcome;

// The reply's "status" when the body is a JSON object with a text there.
std::optional<QString> replyStatus(const QByteArray &body)
{
    // A body that is not JSON parses to a null document, whose object is empty, so bad input ends
    // as nullopt and not as an error.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue status = document.object().value(QStringLiteral("status"));
    if (!document.isObject() || !status.isString())
        return std::nullopt;
    return status.toString();
}

bool setPlayerAccepted(const CoachHttpResult &result)
{
    // A 200 alone is not enough: the body must also name one of the two statuses, and a missing
    // status compares unequal to both.
    if (result.status() != 200)
        return false;
    const std::optional<QString> status = replyStatus(result.response->body);
    return status == QLatin1String("success") || status == QLatin1String("already_set");
}

bool stillOwed(Outcome outcome)
{
    // Owed after notRunning, unreachable, busy and failed. A superseded clear is settled, because
    // a newer player has already replaced the one it was meant for.
    return outcome != Outcome::cleared && outcome != Outcome::unsupported && outcome != Outcome::superseded;
}

// Runs `steps` one after the other, then `finish`.
void runInOrder(std::shared_ptr<std::vector<std::function<void(std::function<void()>)>>> steps, size_t index,
                std::function<void()> finish)
{
    // Each step gets a continuation that starts the next index, and the captured pointer keeps the
    // list alive while a step waits for its reply. A step that never calls its continuation ends
    // the chain, and finish does not run.
    if (index >= steps->size())
        return finish();
    (*steps)[index]([steps, index, finish] { runInOrder(steps, index + 1, finish); });
}

} // namespace

QString clearPlayerOutcomeName(ClearPlayerOutcome outcome)
{
    switch (outcome) {
    case Outcome::cleared:
        return QStringLiteral("cleared");
    case Outcome::unsupported:
        return QStringLiteral("unsupported");
    case Outcome::notRunning:
        return QStringLiteral("notRunning");
    case Outcome::unreachable:
        return QStringLiteral("unreachable");
    case Outcome::busy:
        return QStringLiteral("busy");
    case Outcome::failed:
        return QStringLiteral("failed");
    case Outcome::superseded:
        return QStringLiteral("superseded");
    }
    // Reached only by a value that is none of the enumerators above.
    return QString();
}

// How long the coach asks to wait: seconds as a decimal number, kept to 250 ms … 3 s; anything
// that is not a usable number (an HTTP date, a word, no header) waits 1 s.
std::chrono::milliseconds clearPlayerBackoff(const std::optional<QByteArray> &retryAfter)
{
    bool ok = false;
    // A missing header becomes an empty text, which fails to parse and so takes the default like
    // any other word.
    const double seconds = QString::fromLatin1(retryAfter.value_or(QByteArray())).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds < 0)
        return CoachPlayerConfig::kClearPlayerDefaultBackoff;
    const double ms = std::round(seconds * 1000.0);
    // Clamped while still a double, so a huge value cannot overflow the integer: "0.1" gives 100
    // and becomes 250 ms, "1.5" gives 1500 ms, "10" gives 10000 and becomes 3000 ms.
    return std::chrono::milliseconds(qint64(qBound(250.0, ms, 3000.0)));
}

CoachPlayerConfig::CoachPlayerConfig(CoachProcess &process, CoachHttpClient &client,
                                     CoachControlCalls &control, Clock &clock, Line log, QObject *parent)
    : QObject(parent), m_process(process), m_client(client), m_control(control), m_clock(clock),
      m_log(std::move(log))
{
}

CoachPlayerConfig::~CoachPlayerConfig() = default;

// --- set_player ---------------------------------------------------------------------------------

void CoachPlayerConfig::setPlayer(const QString &apiKey, bool matchLogAutoUpload, const QString &steamId,
                                  const CoachPlayerOptions &options, ReplyDone done)
{
    auto body = std::make_shared<OrderedJsonObject>();
    body->insert(QStringLiteral("steam_id"), steamId);
    body->insert(QStringLiteral("api_key"), apiKey);
    body->insert(QStringLiteral("force"), options.force);
    if (options.firebaseUid && !options.firebaseUid->isEmpty())
        body->insert(QStringLiteral("firebase_uid"), *options.firebaseUid);
    if (!options.selectedRoles.isEmpty())
        body->insert(QStringLiteral("selected_roles"), QJsonArray::fromStringList(options.selectedRoles));
    body->insert(QStringLiteral("match_log_auto_upload"), matchLogAutoUpload);
    std::shared_ptr<const OrderedJsonObject> config = body;
    // Remembered before anything is sent, so a respawn in the meantime restores this player. The
    // pointer also serves as the identity of this call.
    m_playerConfig = config;

    QPointer<CoachPlayerConfig> self(this);
    settleClearPlayer([self, config, done] {
        if (!self)
            return;
        // Compares pointers, not contents. If A is set and then B while a clear is pending, A
        // finds B here and answers "cancelled" without an error; forgetUserSettings() has the same
        // effect, as it leaves null.
        if (self->m_playerConfig != config) {
            self->m_log(QStringLiteral("set_player: superseded while a clear was pending; not sent"));
            return done(QJsonObject{{"status", "cancelled"}, {"message", "Player changed"}}, nullptr);
        }
        self->postSetPlayer(config->toJson())->then([done](const CoachHttpResult &result) {
            if (!result.isAnswer())
                return done({}, std::make_exception_ptr(std::runtime_error(result.error.toStdString())));
            // The HTTP status is not looked at: whatever JSON object the coach answers goes to the
            // caller, who must read its status.
            const QJsonDocument reply = QJsonDocument::fromJson(result.response->body);
            if (!reply.isObject())
                return done({}, std::make_exception_ptr(
                                    std::runtime_error("the set_player reply is not a JSON object")));
            done(reply.object(), nullptr);
        });
    });
}

CoachPlayerConfig::Exchange CoachPlayerConfig::postSetPlayer(const QByteArray &body)
{
    // Numbered when sent, not when setPlayer() is called, so the numbers follow the order of the
    // requests.
    const qint64 number = ++m_setPlayerSeq;
    Exchange exchange = OneShot<CoachHttpResult>::make();
    m_setPlayerInFlight = exchange;
    m_client.post(QStringLiteral("/set_player"), body, kSetPlayerTimeout, this,
                  [this, number, exchange](const CoachHttpResult &result) {
                      // A later request may have taken the slot by now; only the exchange still in
                      // it may empty it.
                      if (m_setPlayerInFlight == exchange)
                          m_setPlayerInFlight.reset();
                      if (setPlayerAccepted(result)) {
                          // Replies can come out of order: if 2 is accepted before 1, the highest
                          // stays 2.
                          m_acceptedSetPlayerSeq = qMax(m_acceptedSetPlayerSeq, number);
                          // A player set after the clear was asked for makes the clear needless.
                          if (m_clearPlayerPending && m_clearedSetPlayerSeq < number) {
                              m_clearPlayerPending = false;
                              cancelClearPlayerRetry();
                          }
                      }
                      // Resolved last, so a clear waiting on this exchange sees the slot and the
                      // accepted number already updated.
                      exchange->resolve(result);
                  });
    return exchange;
}

// --- clear_player -------------------------------------------------------------------------------

void CoachPlayerConfig::clearCoachPlayer(std::function<void(ClearPlayerOutcome)> done)
{
    // Also sets the retry count back to zero, so a new request gets the full schedule of delays.
    cancelClearPlayerRetry();
    // The clear covers each set_player sent so far. Timed retries reuse this number, so they never
    // cover a player set later.
    m_clearedSetPlayerSeq = m_setPlayerSeq;
    requestClearPlayer()->then(std::move(done));
}

CoachPlayerConfig::ClearRun CoachPlayerConfig::requestClearPlayer()
{
    // Single flight: a second caller shares the running request and gets its outcome.
    if (m_clearPlayerInFlight)
        return m_clearPlayerInFlight;
    ClearRun run = OneShot<ClearPlayerOutcome>::make();
    if (!m_process.exists()) {
        // No timer is started here. The clear stays owed until settleClearPlayer() finds the
        // process running, before the next setPlayer() or during a restore.
        m_clearPlayerPending = true;
        m_log(QStringLiteral("clear_player: coach not running; clear deferred"));
        run->resolve(Outcome::notRunning);
        return run;
    }
    // Stored before sending, because a superseded clear can finish inside sendClearPlayer().
    // Stored afterwards, that finished run would stay in the slot and block later clears.
    m_clearPlayerInFlight = run;
    sendClearPlayer(m_clearedSetPlayerSeq, [this, run](ClearPlayerOutcome outcome) {
        if (m_clearPlayerInFlight == run)
            m_clearPlayerInFlight.reset();
        run->resolve(outcome);
    });
    return run;
}

void CoachPlayerConfig::sendClearPlayer(qint64 covered, std::function<void(ClearPlayerOutcome)> done)
{
    waitForSetPlayers(4, [this, covered, done] {
        attemptClearPlayer(covered, 1, [this, done](ClearPlayerOutcome outcome) {
            // The pending flag and the timer are settled before done runs, so whoever waits for
            // the outcome sees the final state.
            m_clearPlayerPending = stillOwed(outcome);
            if (m_clearPlayerPending)
                scheduleClearPlayerRetry();
            else
                cancelClearPlayerRetry();
            done(outcome);
        });
    });
}

// A clear never overtakes a set_player sent before it: it waits for up to four in turn.
void CoachPlayerConfig::waitForSetPlayers(int remaining, std::function<void()> next)
{
    if (remaining <= 0 || !m_setPlayerInFlight)
        return next();
    QPointer<CoachPlayerConfig> self(this);
    // postSetPlayer() empties the slot before it resolves, so the next round finds either nothing
    // or a newer request. After the fourth wait the clear goes on even if another is in flight.
    m_setPlayerInFlight->then([self, remaining, next](const CoachHttpResult &) {
        if (self)
            self->waitForSetPlayers(remaining - 1, next);
    });
}

void CoachPlayerConfig::attemptClearPlayer(qint64 covered, int attempt,
                                           std::function<void(ClearPlayerOutcome)> done)
{
    // Checked before each attempt, because a set_player may be accepted during the wait or the
    // backoff. Covering 3 with 4 accepted stops here; covering 3 with 3 accepted is sent.
    if (covered < m_acceptedSetPlayerSeq) {
        m_log(QStringLiteral("clear_player: superseded by a newer set_player; not sent"));
        return done(Outcome::superseded);
    }
    m_client.post(
        QStringLiteral("/clear_player"), std::nullopt, kClearPlayerTimeout, this,
        [this, covered, attempt, done](const CoachHttpResult &result) {
            if (!result.isAnswer()) {
                m_log(QStringLiteral("clear_player: coach unreachable (%1); clear deferred")
                          .arg(result.errorType));
                return done(Outcome::unreachable);
            }
            const int status = result.status();
            if (status == 200) {
                if (replyStatus(result.response->body) == QLatin1String("success")) {
                    m_log(QStringLiteral("clear_player: coach forgot the previous player"));
                    return done(Outcome::cleared);
                }
                m_log(QStringLiteral("clear_player: coach could not clear; clear deferred"));
                return done(Outcome::failed);
            }
            // The coach does not offer this call, so repeating it would not help: the clear counts
            // as settled, and the log says so once.
            if (status == 404 || status == 405) {
                if (!std::exchange(m_clearPlayerUnsupportedLogged, true))
                    m_log(
                        QStringLiteral("clear_player: coach has no /clear_player (%1); skipped").arg(status));
                return done(Outcome::unsupported);
            }
            // Only the first 429 is retried at once. A second one ends as busy, which leaves the
            // clear to the slower timer schedule.
            if (status == 429 && attempt == 1) {
                const std::chrono::milliseconds wait =
                    clearPlayerBackoff(result.response->headers.value("retry-after"));
                m_log(QStringLiteral("clear_player: coach busy (429); retrying in %1 ms").arg(wait.count()));
                QPointer<CoachPlayerConfig> self(this);
                Timer::singleShot(m_clock, wait, this,
                                  [self, covered, done] { self->attemptClearPlayer(covered, 2, done); });
                return;
            }
            m_log(QStringLiteral("clear_player: coach answered %1; clear deferred").arg(status));
            done(status == 429 ? Outcome::busy : Outcome::failed);
        });
}

void CoachPlayerConfig::scheduleClearPlayerRetry()
{
    // One timer at a time, and none without a process, where the clear just stays pending.
    if (m_clearPlayerRetryTimer || !m_process.exists())
        return;
    // After the delays of 2, 5, 10 and 20 s no further timer is set, but the clear remains owed
    // and settleClearPlayer() can still send it.
    if (m_clearPlayerRetryAttempt >= int(std::size(kClearPlayerRetryDelays)))
        return;
    auto *timer = new Timer(m_clock, this);
    timer->setSingleShot(true);
    connect(timer, &Timer::timeout, this, [this, timer] {
        timer->deleteLater();
        // deleteLater() leaves the object alive for now, so the pointer is cleared by hand;
        // otherwise a retry that fails at once would find a timer here and schedule none.
        m_clearPlayerRetryTimer.clear();
        // Both may have changed during the delay: an accepted set_player drops the clear, and the
        // process may have ended.
        if (m_clearPlayerPending && m_process.exists())
            requestClearPlayer();
    });
    m_clearPlayerRetryTimer = timer;
    timer->start(kClearPlayerRetryDelays[m_clearPlayerRetryAttempt++]);
}

void CoachPlayerConfig::cancelClearPlayerRetry()
{
    if (Timer *timer = m_clearPlayerRetryTimer.data()) {
        timer->stop();
        timer->deleteLater();
    }
    m_clearPlayerRetryTimer.clear();
    m_clearPlayerRetryAttempt = 0;
}

// Lets an owed clear go out before what follows, but never holds it up for more than 12 s.
void CoachPlayerConfig::settleClearPlayer(std::function<void()> done)
{
    // Joins a run already in flight, starts one if a clear is owed and the process exists, and
    // otherwise goes straight on.
    ClearRun run = m_clearPlayerInFlight;
    if (!run) {
        if (!m_clearPlayerPending || !m_process.exists())
            return done();
        run = requestClearPlayer();
    }
    // Shared by the timer and the run: whichever comes first sets it, so done runs once.
    auto finished = std::make_shared<bool>(false);
    QPointer<CoachPlayerConfig> self(this);
    // Two attempts with the longest backoff take about 4 + 3 + 4 = 11 s, so the limit matters
    // mostly when the run waits behind a set_player, which may take 30 s. The run itself goes on
    // after the limit.
    Timer::singleShot(m_clock, kClearPlayerSettleLimit, this, [self, finished, done] {
        if (std::exchange(*finished, true))
            return;
        self->m_log(QStringLiteral("clear_player: still pending after %1 ms; continuing")
                        .arg(kClearPlayerSettleLimit.count()));
        done();
    });
    run->then([finished, done](ClearPlayerOutcome) {
        if (!std::exchange(*finished, true))
            done();
    });
}

// --- Forget and re-apply ------------------------------------------------------------------------

void CoachPlayerConfig::forgetUserSettings()
{
    // A setPlayer() still waiting for a clear is cancelled by this too. An owed clear is left as
    // it is.
    m_playerConfig.reset();
    m_control.forgetSettings();
}

void CoachPlayerConfig::onCoachReady(Done done)
{
    if (m_wasReadyBefore)
        return restoreUserSettings(std::move(done));
    m_wasReadyBefore = true; // on the first ready the controller configures the player itself
    done(nullptr);
}

// Each step logs its own result; none stops the next, and nothing is thrown.
void CoachPlayerConfig::restoreUserSettings(Done done)
{
    QPointer<CoachPlayerConfig> self(this);
    using Step = std::function<void(std::function<void()>)>;
    auto steps = std::make_shared<std::vector<Step>>();
    // The clear comes first; sent after the player below, it could wipe what was just restored.
    steps->push_back([self](std::function<void()> next) { self->settleClearPlayer(next); });
    steps->push_back([self](std::function<void()> next) {
        // Read when the step runs, not when the list is built, so settings forgotten during the
        // wait above are not sent again.
        if (!self->m_playerConfig)
            return next();
        // A copy, so the remembered config keeps the force value its caller chose.
        OrderedJsonObject forced = *self->m_playerConfig;
        forced.insert(QStringLiteral("force"), true);
        // Sent directly and not through setPlayer(), which would replace the remembered config and
        // wait for the clear a second time.
        self->postSetPlayer(forced.toJson())->then([self, next](const CoachHttpResult &result) {
            // With the object gone the chain stops here, and done is not called.
            if (!self)
                return;
            self->m_log(result.isAnswer()
                            ? QStringLiteral("✅ Restored player config after respawn")
                            : QStringLiteral("⚠️ Could not restore player config after respawn: ") +
                                  result.error);
            next();
        });
    });
    steps->push_back([self](std::function<void()> next) {
        if (!self->m_control.roleOverride())
            return next();
        const QString role = *self->m_control.roleOverride();
        self->m_control.callRoleOverride(role, [self, role, next](bool ok) {
            self->m_log(
                ok ? QStringLiteral("✅ Restored role override \"%1\" after respawn").arg(role)
                   : QStringLiteral("⚠️ Role override \"%1\" not re-applied after respawn").arg(role));
            next();
        });
    });
    steps->push_back([self](std::function<void()> next) {
        if (!self->m_control.volume())
            return next();
        const int volume = *self->m_control.volume();
        self->m_control.setVolume(volume, [self, volume, next](const std::exception_ptr &error) {
            if (!error) {
                self->m_log(QStringLiteral("✅ Restored TTS volume %1 after respawn").arg(volume));
            } else {
                try {
                    // An exception_ptr gives up its text only by being thrown again.
                    std::rethrow_exception(error);
                } catch (const std::exception &e) {
                    self->m_log(QStringLiteral("⚠️ Could not restore TTS volume after respawn: ") +
                                QString::fromUtf8(e.what()));
                }
            }
            next();
        });
    });
    steps->push_back([self](std::function<void()> next) {
        if (!self->m_control.hotkeyConfig())
            return next();
        self->m_control.pushHotkeyConfig(*self->m_control.hotkeyConfig(), [self, next](bool ok) {
            self->m_log(ok ? QStringLiteral("✅ Restored hotkey config after respawn")
                           : QStringLiteral("⚠️ Hotkey config not re-applied after respawn"));
            next();
        });
    });
    // The error is null whatever the steps came to; their failures appear only in the log.
    runInOrder(steps, 0, [done] { done(nullptr); });
}

} // namespace kestrevan
