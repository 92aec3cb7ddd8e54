/*
 * Sends each control operation as one HTTP request through CoachHttpClient and hands the outcome
 * to the caller's callback. Simple reads share the query template, which turns a transport
 * failure, a status other than 200 or an unusable body into an empty answer; the posts, the
 * readiness checks and the watcher poll judge their replies themselves. checkBackendReady and
 * getWatcherDotaDetected also report contact to CoachRecovery and pass the body to CoachLocalAuth.
 * The last volume, hotkey configuration and accepted role stay in members until forgetSettings
 * clears them, while the voice warm-up has its own member and change signal.
 */
#include "core/services/coach/control/coach_control_calls.h"

#include "core/services/coach/control/coach_http_client.h"
#include "core/services/coach/control/coach_local_auth.h"
#include "core/services/coach/recovery/coach_recovery.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <stdexcept>
#include <string>

namespace kestrevan {

namespace {

using namespace std::chrono_literals;

// For operations that name no limit of their own; the value is the client's 5000 ms default, so
// they still time out.
constexpr std::chrono::milliseconds kUnbounded = CoachHttpClient::kDefaultLimit;

QByteArray jsonBody(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The reply decoded as an object; a reply that is not one is an error of the operation.
QJsonObject replyObject(const CoachHttpResult &result)
{
    QJsonParseError parseError;
    // Needs a result that holds a response, so callers test isAnswer() first. They also call this
    // inside a try block, which is where both throws end.
    const QJsonDocument document = QJsonDocument::fromJson(result.response->body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw std::runtime_error("the reply is not JSON: " + parseError.errorString().toStdString());
    // Valid JSON can still be the wrong shape: [1,2] parses without error and is refused here.
    if (!document.isObject())
        throw std::runtime_error("the reply is not a JSON object");
    return document.object();
}

QString whatText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// Wraps the transport error without throwing it, for the Done callbacks, where a null pointer
// means success.
std::exception_ptr failure(const CoachHttpResult &result)
{
    return std::make_exception_ptr(std::runtime_error(result.error.toStdString()));
}

// A query: on 200 `read` takes the answer from the reply object; any other status gives none, and
// so does a failure, printed with `errorPrefix` unless that is empty.
template <class T>
void query(const CoachHttpClient &client, QObject *context, const std::function<void(const QString &)> &print,
           const QString &path, const QString &errorPrefix,
           std::function<std::optional<T>(const QJsonObject &)> read,
           std::function<void(const std::optional<T> &)> done, std::chrono::milliseconds limit = kUnbounded)
{
    // The reply may arrive after query has returned, so the handler holds copies of its callables
    // and prefix, not references.
    client.get(path, limit, context, [print, errorPrefix, read, done](const CoachHttpResult &result) {
        auto fail = [&](const QString &error) {
            if (!errorPrefix.isEmpty())
                print(errorPrefix + error);
            done(std::nullopt);
        };
        if (!result.isAnswer())
            return fail(result.error);
        // A refusal is not printed, unlike a transport failure: a 404 just gives an empty answer.
        if (result.status() != 200)
            return done(std::nullopt);
        try {
            // read has two ways to refuse a reply: returning none stays silent, throwing goes to
            // fail and is printed.
            done(read(replyObject(result)));
        } catch (const std::exception &error) {
            fail(whatText(error));
        }
    });
}

} // namespace

// The client, auth and recovery objects are held by reference and must outlive this one. print is
// called without a test for an empty function, so it has to be callable.
CoachControlCalls::CoachControlCalls(CoachHttpClient &client, CoachLocalAuth &auth, CoachRecovery &recovery,
                                     Line print, QObject *parent)
    : QObject(parent), m_client(client), m_auth(auth), m_recovery(recovery), m_print(std::move(print))
{
}

void CoachControlCalls::checkBackendReady(BoolDone done)
{
    m_client.get(QStringLiteral("/ready"), 3s, this, [this, done](const CoachHttpResult &result) {
        if (!result.isAnswer()) {
            m_print(QStringLiteral("Backend not ready: ") + result.error);
            return done(false);
        }
        // Any status shows that the coach responds, so contact is noted before the status test: a
        // 503 counts as contact although the operation answers false.
        m_recovery.noteContact();
        if (result.status() != 200)
            return done(false);
        try {
            const QJsonObject body = replyObject(result);
            // Passed on before done runs, so the capabilities in this reply are already recorded
            // when the caller continues.
            m_auth.noteReadyBody(body);
            // Strict comparison: the number 1, the text "true" or a missing member all give false.
            done(body.value(QStringLiteral("ready")) == QJsonValue(true));
        } catch (const std::exception &error) {
            m_print(QStringLiteral("Backend not ready: ") + whatText(error));
            done(false);
        }
    });
}

// Tells apart no reply, a reply, and a reply that declares readiness. Unlike checkBackendReady it
// prints nothing, notes no contact and does not pass the body on, so the callback alone carries
// the result.
void CoachControlCalls::probe(std::function<void(CoachProbeOutcome)> done)
{
    m_client.get(QStringLiteral("/ready"), 5s, this, [done](const CoachHttpResult &result) {
        if (!result.isAnswer())
            return done(CoachProbeOutcome::noAnswer);
        if (result.status() != 200)
            return done(CoachProbeOutcome::answered);
        // Broken JSON yields a null document, for which isObject() is false, so the outcome is
        // answered and not noAnswer.
        const QJsonDocument body = QJsonDocument::fromJson(result.response->body);
        const bool ready =
            body.isObject() && body.object().value(QStringLiteral("ready")) == QJsonValue(true);
        done(ready ? CoachProbeOutcome::ready : CoachProbeOutcome::answered);
    });
}

void CoachControlCalls::getPlayerInfo(Answer<QJsonObject> done)
{
    // The reply object is passed through whole, so checking its members is left to the caller.
    query<QJsonObject>(
        m_client, this, m_print, QStringLiteral("/player_info"),
        QStringLiteral("Failed to get player info: "),
        [](const QJsonObject &reply) { return std::optional(reply); }, std::move(done), 3s);
}

void CoachControlCalls::setVolume(int volume, Done done)
{
    // Remembered before the request goes out, so volume() holds the wanted value even when the
    // coach cannot be reached.
    m_volume = volume;
    // Any answer counts as delivered, whatever its status; only a missing answer gives the caller
    // an exception.
    m_client.post(
        QStringLiteral("/volume_set"), jsonBody({{"volume", volume}}), 3s, this,
        [done](const CoachHttpResult &result) { done(result.isAnswer() ? nullptr : failure(result)); });
}

void CoachControlCalls::getVolume(Answer<int> done)
{
    // The empty prefix keeps a failed request out of the console.
    query<int>(
        m_client, this, m_print, QStringLiteral("/volume_get"), QString(),
        [](const QJsonObject &reply) -> std::optional<int> {
            const QJsonValue volume = reply.value(QStringLiteral("volume"));
            // toInt() gives 0 for a fraction or a number outside int, so the comparison accepts
            // whole numbers only: 40 passes, while 40.5 is compared with 0 and gives none.
            if (volume.isDouble() && volume.toDouble() == double(volume.toInt()))
                return volume.toInt();
            return std::nullopt;
        },
        std::move(done));
}

void CoachControlCalls::setVoice(const QString &voice, Done done)
{
    // Unlike the volume, the voice is not kept in a member here.
    m_client.post(
        QStringLiteral("/voice_set"), jsonBody({{"voice", voice}}), kUnbounded, this,
        [done](const CoachHttpResult &result) {
            if (!result.isAnswer())
                return done(failure(result));
            // Integer division keeps the status class: 204 / 100 is 2 and passes, 404 / 100 is 4
            // and becomes an error that names the status.
            if (result.status() / 100 != 2)
                return done(std::make_exception_ptr(
                    std::runtime_error("voice_set answered " + std::to_string(result.status()))));
            done(nullptr);
        });
}

void CoachControlCalls::getVoice(Answer<QString> done)
{
    query<QString>(
        m_client, this, m_print, QStringLiteral("/voice_get"), QString(),
        [](const QJsonObject &reply) -> std::optional<QString> {
            const QJsonValue voice = reply.value(QStringLiteral("voice"));
            // An empty text is still a string and is returned as an answer, not as none.
            return voice.isString() ? std::optional(voice.toString()) : std::nullopt;
        },
        std::move(done));
}

void CoachControlCalls::getVoiceList(Answer<QJsonObject> done)
{
    query<QJsonObject>(
        m_client, this, m_print, QStringLiteral("/voice_list"), QStringLiteral("Failed to get voice list: "),
        [](const QJsonObject &reply) { return std::optional(reply); }, std::move(done));
}

void CoachControlCalls::previewVoice(const QString &voice, BoolDone done)
{
    m_client.post(QStringLiteral("/voice_sample"), jsonBody({{"voice", voice}}), 10s, this,
                  [this, done](const CoachHttpResult &result) {
                      if (!result.isAnswer())
                          m_print(QStringLiteral("[Backend] voice preview error: ") + result.error);
                      // status() is 0 when there was no answer, so this one test also gives false
                      // after the error printed above.
                      done(result.status() == 200);
                  });
}

void CoachControlCalls::previewCallout(const QString &text, BoolDone done)
{
    m_client.post(QStringLiteral("/callout_preview"), jsonBody({{"text", text}}), 5s, this,
                  [this, done](const CoachHttpResult &result) {
                      if (!result.isAnswer())
                          m_print(QStringLiteral("[Backend] callout preview error: ") + result.error);
                      // Same rule as in previewVoice: no answer reads as status 0 and gives false,
                      // and a refusal is not printed.
                      done(result.status() == 200);
                  });
}

void CoachControlCalls::toggleTTS(bool enabled, Answer<bool> done)
{
    m_client.post(QStringLiteral("/tts_toggle"), jsonBody({{"enabled", enabled}}), kUnbounded, this,
                  [this, enabled, done](const CoachHttpResult &result) {
                      if (!result.isAnswer()) {
                          m_print(QStringLiteral("[Backend] TTS toggle error: ") + result.error);
                          return done(std::nullopt);
                      }
                      if (result.status() != 200) {
                          m_print(QStringLiteral("[Backend] TTS toggle failed: %1").arg(result.status()));
                          return done(std::nullopt);
                      }
                      try {
                          const QJsonObject reply = replyObject(result);
                          // Going through QVariant lets a message that is a number print as well;
                          // a missing one prints as empty text.
                          m_print(QStringLiteral("[Backend] TTS toggle response: ") +
                                  reply.value(QStringLiteral("message")).toVariant().toString());
                          const QJsonValue now = reply.value(QStringLiteral("enabled"));
                          // A 200 without a boolean "enabled" is taken as agreement with the
                          // request: toggleTTS(false) answered by a message alone reports false.
                          done(now.isBool() ? now.toBool() : enabled);
                      } catch (const std::exception &error) {
                          m_print(QStringLiteral("[Backend] TTS toggle error: ") + whatText(error));
                          done(std::nullopt);
                      }
                  });
}

void CoachControlCalls::isTTSEnabled(Answer<bool> done)
{
    query<bool>(
        m_client, this, m_print, QStringLiteral("/tts_status"),
        QStringLiteral("[Backend] Failed to get TTS status: "),
        [](const QJsonObject &reply) -> std::optional<bool> {
            const QJsonValue enabled = reply.value(QStringLiteral("enabled"));
            // A missing or non-boolean member gives none, not false, so the caller can tell an
            // unknown state from a disabled one.
            return enabled.isBool() ? std::optional(enabled.toBool()) : std::nullopt;
        },
        std::move(done));
}

void CoachControlCalls::callRoleOverride(const QString &role, BoolDone done)
{
    m_client.post(QStringLiteral("/role_override"), jsonBody({{"role", role}}), 3s, this,
                  [this, role, done](const CoachHttpResult &result) {
                      if (!result.isAnswer()) {
                          m_print(QStringLiteral("[Backend] callRoleOverride error: ") + result.error);
                          return done(false);
                      }
                      if (result.status() != 200) {
                          m_print(
                              QStringLiteral("[Backend] callRoleOverride non-200: %1").arg(result.status()));
                          return done(false);
                      }
                      try {
                          // Status 200 alone is not acceptance; the body must also say "success".
                          const bool accepted =
                              replyObject(result).value(QStringLiteral("status")) == QJsonValue("success");
                          // Stored after acceptance, unlike the volume and the hotkeys, so a
                          // refused or failed call leaves the earlier role in place. It is set
                          // before done, which can already read the new role.
                          if (accepted)
                              m_roleOverride = role;
                          done(accepted);
                      } catch (const std::exception &error) {
                          m_print(QStringLiteral("[Backend] callRoleOverride error: ") + whatText(error));
                          done(false);
                      }
                  });
}

void CoachControlCalls::pushHotkeyConfig(const HotkeyBindingModel &model, BoolDone done)
{
    // Kept before sending, so the latest configuration remains available through hotkeyConfig()
    // even if this push fails.
    m_hotkeyConfig = model;
    m_client.post(QStringLiteral("/hotkey_config"), model.toJsonText(), 5s, this,
                  [this, done](const CoachHttpResult &result) {
                      if (!result.isAnswer()) {
                          m_print(QStringLiteral("[Backend] pushHotkeyConfig error: ") + result.error);
                          return done(false);
                      }
                      // A refusal gives false without a console line, unlike in callRoleOverride.
                      if (result.status() != 200)
                          return done(false);
                      try {
                          done(replyObject(result).value(QStringLiteral("status")) == QJsonValue("ok"));
                      } catch (const std::exception &error) {
                          m_print(QStringLiteral("[Backend] pushHotkeyConfig error: ") + whatText(error));
                          done(false);
                      }
                  });
}

void CoachControlCalls::getWatcherDotaDetected(BoolDone done)
{
    m_client.get(QStringLiteral("/watcher_status"), 5s, this, [this, done](const CoachHttpResult &result) {
        // Drops the warm-up before answering, so a callback that reads voiceWarmup() does not see
        // old progress. QJsonValue() is a JSON null, which VoiceWarmupProgress::fromJson turns
        // into none.
        auto fail = [&](const QString &error) {
            m_print(QStringLiteral("[Backend] getWatcherDotaDetected error: ") + error);
            noteVoiceWarmup(QJsonValue());
            done(false);
        };
        if (!result.isAnswer())
            return fail(result.error);
        // Noted before the status and body are judged, so an error status or an unreadable body
        // still counts as contact.
        m_recovery.noteContact();
        if (result.status() != 200) {
            noteVoiceWarmup(QJsonValue());
            return done(false);
        }
        try {
            const QJsonObject body = replyObject(result);
            m_auth.noteReadyBody(body);
            // Updated before done, so the callback sees the warm-up from the same reply as the
            // detection result. A body without the member clears it.
            noteVoiceWarmup(body.value(QStringLiteral("voice_warmup")));
            done(body.value(QStringLiteral("dota_detected")) == QJsonValue(true));
        } catch (const std::exception &error) {
            fail(whatText(error));
        }
    });
}

void CoachControlCalls::getDotaKeybinds(Answer<QList<DotaBinding>> done)
{
    query<QList<DotaBinding>>(
        m_client, this, m_print, QStringLiteral("/dota_keybinds"),
        QStringLiteral("[Backend] getDotaKeybinds error: "),
        [](const QJsonObject &reply) -> std::optional<QList<DotaBinding>> {
            const QJsonValue list = reply.value(QStringLiteral("bindings_with_modifiers"));
            // Both cases give an empty list, which is a real answer; none is left to mean that the
            // request or the reading of it failed.
            if (reply.value(QStringLiteral("source")).toString() == QLatin1String("not_found") ||
                !list.isArray())
                return QList<DotaBinding>{};
            QList<DotaBinding> bindings;
            for (const QJsonValue &entry : list.toArray()) {
                // One bad entry rejects the whole list: this exception, like those from
                // DotaBinding::fromJson, reaches the catch block in query, which prints it and
                // answers none.
                if (!entry.isObject())
                    throw std::runtime_error("a binding is not a JSON object");
                bindings.append(DotaBinding::fromJson(entry.toObject()));
            }
            return bindings;
        },
        std::move(done), 5s);
}

void CoachControlCalls::noteVoiceWarmup(const QJsonValue &value)
{
    std::optional<VoiceWarmupProgress> progress = VoiceWarmupProgress::fromJson(value);
    // Repeated reports of the same progress emit nothing, and neither does none following none.
    if (progress == m_voiceWarmup)
        return;
    // Stored before the signal, so a slot that calls voiceWarmup() reads the new value.
    m_voiceWarmup = std::move(progress);
    emit voiceWarmupChanged();
}

// Leaves the voice warm-up alone and emits no signal: that value follows the watcher reports, not
// what the coach was told.
void CoachControlCalls::forgetSettings()
{
    m_roleOverride.reset();
    m_volume.reset();
    m_hotkeyConfig.reset();
}

} // namespace kestrevan
