/*
 * Ties one switch to a setting that lives in the coach. Answers from the provider arrive in
 * callbacks that update the members and then call refresh(), which works out the status text, the
 * switch position and the dimming from them. A tap runs the other way: onToggleRequested() sends
 * the wanted value to the provider, and m_enabled takes it only in an accepting callback.
 */
#include "presentation/screens/settings/voice/voice_coaching_row.h"

#include "core/theme/settings_row_styles.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/screens/settings/widget/settings_kit.h"

#include <QDebug>
#include <QVBoxLayout>

namespace kestrevan {

VoiceCoachingRow::VoiceCoachingRow(GoalSettingProvider &goals, SettingsLogEvent logEvent, QWidget *parent)
    : QWidget(parent), m_goals(&goals), m_logEvent(std::move(logEvent))
{
    m_status = new RowStatus;
    m_switch = new Dimmable<SettingsSwitch>(m_enabled);
    m_switch->setAccessibleName(QStringLiteral("Voice coaching"));
    connect(m_switch, &SettingsSwitch::toggleRequested, this, &VoiceCoachingRow::onToggleRequested);
    m_row = new SettingsRow({.title = QStringLiteral("Voice coaching"),
                             .subtitleView = m_status,
                             .trailing = m_switch,
                             .leading = new SettingsIcon(QStringLiteral(":/assets/icons/Mic.svg"), 20,
                                                         VoiceRowsStyle{}.icon)},
                            this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_row);
    connect(&goals, &GoalSettingProvider::changed, this, &VoiceCoachingRow::refresh);

    // Without a backend no question is sent and no callback will end the loading state, so it ends
    // here.
    if (!goals.isBackendReady()) {
        m_loading = false;
    } else {
        // The answer can arrive after the row is destroyed; the QPointer is null by then and the
        // callback stops.
        QPointer<VoiceCoachingRow> self(this);
        goals.isTtsAvailable([self](std::optional<bool> enabled) {
            if (!self)
                return;
            // No answer keeps the initial value, but loading still ends.
            if (enabled)
                self->m_enabled = *enabled;
            self->m_loading = false;
            self->refresh();
        });
    }
    refresh();
}

bool VoiceCoachingRow::isActive() const
{
    return m_goals && m_goals->isBackendReady() && !m_loading && !m_saving;
}

void VoiceCoachingRow::refresh()
{
    const bool ready = m_goals && m_goals->isBackendReady();
    QString status;
    // The first match wins, so a lost backend hides "Loading…" and "Saving…", and both of those
    // hide the on/off text.
    if (!ready)
        status = kNotReady;
    else if (m_loading)
        status = QStringLiteral("Loading…");
    else if (m_saving)
        status = QStringLiteral("Saving…");
    else if (m_enabled)
        status = QStringLiteral("On. The coach speaks during your matches.");
    else
        status = QStringLiteral("Off. The coach stays silent.");
    m_status->text()->setText(status);
    m_switch->setOn(m_enabled);
    m_switch->setDimmed(!isActive());
}

void VoiceCoachingRow::onToggleRequested(bool on)
{
    if (!isActive()) {
        m_status->result()->show(kNotReady, true);
        return;
    }
    if (m_logEvent)
        m_logEvent(QStringLiteral("tab_voicecoach_settings"),
                   {{QStringLiteral("enabled"), on ? QStringLiteral("true") : QStringLiteral("false")}});
    // Set before the request goes out: isActive() then turns down further toggles, and a callback
    // that runs at once still clears the flag after it was set.
    m_saving = true;
    refresh();
    QPointer<VoiceCoachingRow> self(this);
    m_goals->toggleTTSFeedback(on, [self, on](bool accepted) {
        if (!self)
            return;
        self->m_saving = false;
        if (accepted) {
            self->m_enabled = on;
            self->m_status->result()->show(on ? QStringLiteral("Voice coaching on")
                                              : QStringLiteral("Voice coaching off"));
        } else {
            qDebug().noquote() << "[Settings] Failed to update voice feedback status: the coach did not confirm";
            self->m_status->result()->show(kNotChanged, true);
        }
        self->refresh();
    });
}

} // namespace kestrevan
