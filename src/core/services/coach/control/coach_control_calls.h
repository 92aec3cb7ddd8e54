#pragma once

#include "core/services/coach/control/dota_binding.h"
#include "core/services/coach/control/voice_warmup_progress.h"
#include "core/services/coach/recovery/coach_recovery_policy.h"
#include "data/models/hotkey_binding_model.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace kestrevan {

class CoachHttpClient;
class CoachLocalAuth;
class CoachRecovery;

// The operations on the coach's control API. Yes/no operations answer false on any failure,
// queries none; the setters of volume and voice hand their failure to the caller. It remembers
// what the coach must be told again after it comes back, and the voice warm-up the watcher last
// reported. Every answer counts as contact for the recovery supervisor.
class CoachControlCalls : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const std::exception_ptr &error)>;
    using BoolDone = std::function<void(bool)>;
    template <class T> using Answer = std::function<void(const std::optional<T> &)>;
    using Line = std::function<void(const QString &line)>;

    // `print` is the console.
    CoachControlCalls(CoachHttpClient &client, CoachLocalAuth &auth, CoachRecovery &recovery, Line print,
                      QObject *parent = nullptr);

    // GET /ready: true only when the coach says it is ready.
    void checkBackendReady(BoolDone done);
    // One readiness probe within 5 s, for the supervisor's watchdog.
    void probe(std::function<void(CoachProbeOutcome)> done);
    void getPlayerInfo(Answer<QJsonObject> done);
    void setVolume(int volume, Done done);
    void getVolume(Answer<int> done);
    // Fails on a transport error or an answer other than 2xx.
    void setVoice(const QString &voice, Done done);
    void getVoice(Answer<QString> done);
    void getVoiceList(Answer<QJsonObject> done);
    void previewVoice(const QString &voice, BoolDone done);
    void previewCallout(const QString &text, BoolDone done);
    // The coach's state after the toggle; none when it refused or could not be reached.
    void toggleTTS(bool enabled, Answer<bool> done);
    void isTTSEnabled(Answer<bool> done);
    void callRoleOverride(const QString &role, BoolDone done);
    void pushHotkeyConfig(const HotkeyBindingModel &model, BoolDone done);
    void getWatcherDotaDetected(BoolDone done);
    void getDotaKeybinds(Answer<QList<DotaBinding>> done);

    // The voice warm-up the watcher last reported; none whenever the coach is not ready.
    const std::optional<VoiceWarmupProgress> &voiceWarmup() const { return m_voiceWarmup; }
    void noteVoiceWarmup(const QJsonValue &value);

    // What the coach was last told, re-sent after it comes back.
    const std::optional<QString> &roleOverride() const { return m_roleOverride; }
    const std::optional<int> &volume() const { return m_volume; }
    const std::optional<HotkeyBindingModel> &hotkeyConfig() const { return m_hotkeyConfig; }
    void forgetSettings();

signals:
    void voiceWarmupChanged();

private:
    CoachHttpClient &m_client;
    CoachLocalAuth &m_auth;
    CoachRecovery &m_recovery;
    Line m_print;

    std::optional<VoiceWarmupProgress> m_voiceWarmup;
    std::optional<QString> m_roleOverride;
    std::optional<int> m_volume;
    std::optional<HotkeyBindingModel> m_hotkeyConfig;
};

} // namespace kestrevan
