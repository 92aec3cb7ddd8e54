// The coach's voice, volume and spoken-feedback settings, and the role hotkeys.
#include "presentation/providers/goal_setting_provider.h"

#include "core/errors/error_text.h"
#include "core/services/coach/kestrevan_backend_service.h"
#include "core/services/storage_service.h"

#include <QDebug>
#include <QJsonArray>
#include <QSet>

namespace kestrevan {

namespace {

// Passes the coach's voice settings through to the backend and keeps the role hotkeys in step
// between storage, the coach and memory. Voice calls check that the backend is ready and otherwise
// answer through the callback with an empty value or a refusal. A hotkey change is compared with
// the other slots, saved, offered to the coach, and only then adopted in memory and registered; a
// refusal writes the previous bindings back. The collision check compares modifiers as trimmed,
// lower-case sets, so order, case and repeats do not matter.
QSet<QString> lowerSet(const QStringList &texts)
{
    QSet<QString> set;
    for (const QString &text : texts)
        set.insert(text.trimmed().toLower());
    return set;
}

} // namespace

// --- Voice and volume.

void GoalSettingProvider::getAvailableVoices(std::function<void(std::optional<QList<QVariantMap>>)> done)
{
    // No value means the list could not be obtained, which callers can tell apart from an empty
    // list sent by the coach. The callback is invoked without a check, so it must be callable.
    if (!m_backendReady || !m_control.backend) {
        done(std::nullopt);
        return;
    }
    m_control.backend->getVoiceList([done](const std::optional<QJsonObject> &answer) {
        if (!answer || !answer->value(QStringLiteral("voices")).isArray()) {
            done(std::nullopt);
            return;
        }
        QList<QVariantMap> voices;
        for (const QJsonValue &value : answer->value(QStringLiteral("voices")).toArray()) {
            // One malformed entry rejects the whole list: if the second of three voices is a plain
            // string, the caller gets no value instead of two voices.
            if (!value.isObject()) {
                done(std::nullopt);
                return;
            }
            const QJsonObject voice = value.toObject();
            // A missing or non-text field becomes empty text and does not reject the voice.
            voices.append({{QStringLiteral("id"), voice.value(QStringLiteral("id")).toString()},
                           {QStringLiteral("name"), voice.value(QStringLiteral("name")).toString()},
                           {QStringLiteral("description"), voice.value(QStringLiteral("description")).toString()}});
        }
        done(voices);
    });
}

void GoalSettingProvider::getCurrentVoice(std::function<void(std::optional<QString>)> done)
{
    if (!m_backendReady || !m_control.backend) {
        done(std::nullopt);
        return;
    }
    m_control.backend->getVoice([done](const std::optional<QString> &voice) { done(voice); });
}

void GoalSettingProvider::setKestroVoice(const QString &voice, std::function<void(bool accepted)> done)
{
    if (!m_backendReady || !m_control.backend) {
        if (done)
            done(false);
        return;
    }
    // Acceptance means the backend reported no error; the voice is not read back to confirm it.
    m_control.backend->setVoice(voice, [done](const std::exception_ptr &error) {
        if (error)
            qDebug().noquote() << "[GoalSettingProvider] voice not set:" << errorText(error);
        if (done)
            done(!error);
    });
}

void GoalSettingProvider::previewKestroVoice(const QString &voice, std::function<void(bool)> done)
{
    if (!m_backendReady || !m_control.backend) {
        done(false);
        return;
    }
    m_control.backend->previewVoice(voice, [done](bool accepted) { done(accepted); });
}

void GoalSettingProvider::getKestroVolume(std::function<void(std::optional<int>)> done)
{
    if (!m_backendReady || !m_control.backend) {
        done(std::nullopt);
        return;
    }
    m_control.backend->getVolume([done](const std::optional<int> &volume) { done(volume); });
}

void GoalSettingProvider::setKestroVolume(int volume, std::function<void()> done)
{
    if (!m_backendReady || !m_control.backend) {
        if (done)
            done();
        return;
    }
    // The callback marks completion only. A failure goes to the log and the caller is not told of
    // it.
    m_control.backend->setVolume(volume, [done](const std::exception_ptr &error) {
        if (error)
            qDebug().noquote() << "[GoalSettingProvider] volume not set:" << errorText(error);
        if (done)
            done();
    });
}

void GoalSettingProvider::isTtsAvailable(std::function<void(std::optional<bool>)> done)
{
    if (!m_backendReady || !m_control.backend) {
        done(std::nullopt);
        return;
    }
    m_control.backend->isTTSEnabled([done](const std::optional<bool> &enabled) { done(enabled); });
}

void GoalSettingProvider::toggleTTSFeedback(bool enabled, std::function<void(bool accepted)> done)
{
    if (!m_backendReady || !m_control.backend) {
        if (done)
            done(false);
        return;
    }
    QPointer<GoalSettingProvider> self(this);
    m_control.backend->toggleTTS(enabled, [self, enabled, done](const std::optional<bool> &now) {
        // Accepted only when the coach reports the very state that was asked for. A missing answer
        // differs from false as well, so switching feedback off without a reply counts as not
        // confirmed.
        const bool accepted = now == enabled;
        if (accepted) {
            if (self)
                self->notify();
        } else {
            qDebug().noquote() << "[GoalSettingProvider] voice feedback toggle not confirmed";
        }
        // The caller hears the outcome even if the provider is gone, since done does not depend on
        // it.
        if (done)
            done(accepted);
    });
}

// --- Role hotkeys.

void GoalSettingProvider::updateHotkeyBinding(const QString &key, const QStringList &modifiers, const QString &slot,
                                              std::function<void(std::optional<QString>)> done)
{
    // The callback receives a message on failure and no value on success. Without loaded bindings
    // there is nothing to compare against or to restore, so the change is refused.
    if (!m_hotkeyBindings) {
        done(kHotkeyNotSaved);
        return;
    }
    // Key and modifiers are lowered before any comparison, so "F1" and "f1" count as the same
    // hotkey.
    QStringList lowered;
    for (const QString &modifier : modifiers)
        lowered << modifier.toLower();
    const SingleHotkey hotkey(lowered, key.toLower());
    const HotkeyBindingModel previous = *m_hotkeyBindings;
    // Setting a slot to the hotkey it already has succeeds without writing to storage or
    // contacting the coach.
    if (previous.binding(slot) == hotkey) {
        done(std::nullopt);
        return;
    }
    for (const auto &[otherSlot, other] : previous.bindings()) {
        // The slot being changed is left out of the search; the same key and modifiers on another
        // slot refuse the change before anything is saved.
        if (otherSlot != slot && other == hotkey) {
            done(kHotkeyTaken);
            return;
        }
    }
    // The change is made on a copy, which keeps previous intact for the comparison above and for
    // the rollback below.
    const HotkeyBindingModel updated = previous.copyWithBinding(slot, hotkey);
    StorageService *store = storage();
    try {
        // Throwing here sends a missing store down the same path as a failed save: a log entry and
        // one message to the caller.
        if (!store)
            throw std::runtime_error("no store");
        store->saveHotkeyBindings(updated);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[GoalSettingProvider] hotkeys not saved:" << error.what();
        done(kHotkeyNotSaved);
        return;
    }

    QPointer<GoalSettingProvider> self(this);
    // Memory and registration change only after storage has the new bindings and the coach, if
    // ready, has accepted them. If the provider is gone by then, the change still counts as a
    // success, because it has already been saved.
    auto adopt = [self, updated, done] {
        if (!self) {
            done(std::nullopt);
            return;
        }
        self->m_hotkeyBindings = updated;
        self->notify();
        // Hotkeys are registered only while the game is detected; otherwise the new bindings are
        // just held.
        if (self->m_dotaDetected && self->m_control.registerHotkeys)
            self->m_control.registerHotkeys(updated);
        done(std::nullopt);
    };
    // Without a ready coach nobody can refuse, so the saved bindings are adopted at once.
    if (!m_backendReady || !m_control.backend) {
        adopt();
        return;
    }
    m_control.backend->pushHotkeyConfig(updated, [self, store, previous, adopt, done](bool accepted) {
        if (accepted) {
            adopt();
            return;
        }
        // The coach refused: the store goes back to what the coach still has.
        if (self) {
            try {
                store->saveHotkeyBindings(previous);
            } catch (const std::exception &error) {
                qDebug().noquote() << "[GoalSettingProvider] previous hotkeys not restored:" << error.what();
            }
        }
        done(kHotkeyNotSaved);
    });
}

void GoalSettingProvider::resetHotkeyBinding(const QString &slot, std::function<void(std::optional<QString>)> done)
{
    // A slot without a default is left unchanged and reported as success. Otherwise the reset
    // passes through the same checks as a manual change, so it is refused if another slot already
    // uses the default.
    const std::optional<SingleHotkey> fallback = HotkeyBindingModel::defaultBindings().binding(slot);
    if (!fallback) {
        done(std::nullopt);
        return;
    }
    updateHotkeyBinding(fallback->key(), fallback->modifiers(), slot, std::move(done));
}

std::optional<QString> GoalSettingProvider::checkDotaCollision(const QString &key, const QStringList &modifiers) const
{
    if (m_dotaKeybinds.isEmpty())
        return std::nullopt;
    const QString wantedKey = key.toLower();
    const QSet<QString> wantedModifiers = lowerSet(modifiers);
    for (const DotaBinding &binding : m_dotaKeybinds) {
        if (binding.key.toLower() != wantedKey)
            continue;
        const QString modifierText = binding.modifier.value_or(QString());
        // Splitting an empty string would give a set holding one empty text, which does not equal
        // the empty set of a hotkey without modifiers; blank text is therefore mapped to an empty
        // set.
        const QSet<QString> bound =
            modifierText.trimmed().isEmpty() ? QSet<QString>{} : lowerSet(modifierText.split(QLatin1Char(',')));
        // Modifiers must match exactly. A binding with "Alt, Ctrl" collides with ctrl and alt in
        // any order, but not with ctrl alone.
        if (bound == wantedModifiers)
            return binding.action;
    }
    return std::nullopt;
}

// --- Match-log consent.

void GoalSettingProvider::pushMatchLogConsentToCoach(std::function<void()> done)
{
    // Sending the setting needs an identified player, because it travels as part of the player
    // configuration.
    if (m_auth.steamId.isEmpty() || m_auth.token.isEmpty() || !m_control.backend) {
        qDebug().noquote() << "[GoalSettingProvider] match-log setting waits for the next player configuration";
        if (done)
            done();
        return;
    }
    StorageService *store = storage();
    // Empty options leave out the role selection and the force flag that a launch with an override
    // sets.
    m_control.backend->setPlayer(m_auth.token, store ? store->matchLogAutoUpload() : true, m_auth.steamId, {},
                                 [done](const QJsonObject &, const std::exception_ptr &error) {
                                     if (error)
                                         qDebug().noquote() << "[GoalSettingProvider] match-log setting not sent:"
                                                            << errorText(error);
                                     if (done)
                                         done();
                                 });
}

} // namespace kestrevan
