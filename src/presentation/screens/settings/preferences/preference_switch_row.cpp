/*
 * Shows one stored on/off preference as a row and offers three ready-made rows bound to the
 * storage service. The value is read once, on construction; from then on m_on is the row's own
 * copy and changes only in set(). A toggle request is written to the store first, then shown, then
 * followed by the optional afterWrite. The ready-made rows keep a reference to the storage, so it
 * must outlive them.
 */
#include "presentation/screens/settings/preferences/preference_switch_row.h"

#include "core/services/storage_service.h"
#include "core/theme/app_text_styles.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/screens/settings/widget/settings_switch.h"
#include "presentation/widgets/custom/styled_text.h"

#include <QDebug>
#include <QPointer>
#include <QVBoxLayout>

namespace kestrevan {

// m_on is read through the member, as the parameter has been moved from by then. This relies on
// m_preference being declared before m_on. `read` must be set, since calling an empty
// std::function throws.
PreferenceSwitchRow::PreferenceSwitchRow(Preference preference, QWidget *parent)
    : QWidget(parent), m_preference(std::move(preference)), m_on(m_preference.read())
{
    m_description = new StyledText;
    m_description->followStyle(&AppTextStyles::small);
    m_switch = new SettingsSwitch(m_on);
    m_switch->setAccessibleName(m_preference.title);
    // The signal is only a request; the switch gets its new state from refresh(), once set() has
    // succeeded.
    connect(m_switch, &SettingsSwitch::toggleRequested, this, &PreferenceSwitchRow::set);
    m_row = new SettingsRow({.title = m_preference.title, .subtitleView = m_description, .trailing = m_switch},
                            this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_row);
    refresh();
}

// afterWrite comes last, so it finds the new value both in the store and in m_on. A failed write
// returns early and skips it.
void PreferenceSwitchRow::set(bool on)
{
    try {
        m_preference.write(on);
    } catch (const std::exception &error) {
        // The store has reported it; the switch stays where the store is.
        qDebug().noquote() << "[Settings]" << m_preference.title << "not saved:" << error.what();
        return;
    }
    m_on = on;
    refresh();
    if (m_preference.afterWrite)
        m_preference.afterWrite();
}

// Switch and description are both set from m_on here, which keeps them from contradicting each
// other.
void PreferenceSwitchRow::refresh()
{
    m_switch->setOn(m_on);
    m_description->setText(m_on ? m_preference.onText : m_preference.offText);
}

PreferenceSwitchRow *PreferenceSwitchRow::hideDuringMatches(StorageService &storage, QWidget *parent)
{
    return new PreferenceSwitchRow(
        {.title = QStringLiteral("Hide Kestrevan during matches"),
         .onText = QStringLiteral("On. Kestrevan minimises when a match starts and comes back with your summary, so "
                                  "it uses almost no CPU or memory while you play. Coaching is unaffected."),
         .offText = QStringLiteral("Off. The window stays open during matches, for example on a second monitor."),
         .read = [&storage] { return storage.autoHideDuringMatches(); },
         .write = [&storage](bool value) { storage.setAutoHideDuringMatches(value); }},
        parent);
}

// No afterWrite is given, so a change only goes to the store; both texts tell the player that it
// counts from the coach's next start.
PreferenceSwitchRow *PreferenceSwitchRow::coachInBotLobbies(StorageService &storage, QWidget *parent)
{
    return new PreferenceSwitchRow(
        {.title = QStringLiteral("Coach me in bot and custom lobbies"),
         .onText = QStringLiteral("On. You hear coaching in bot lobbies and custom games. Takes effect the next time "
                                  "the coach starts."),
         .offText = QStringLiteral("Off. The coach stays quiet in practice matches while you test heroes. Takes "
                                   "effect the next time the coach starts."),
         .read = [&storage] { return storage.coachInBotLobbies(); },
         .write = [&storage](bool value) { storage.setCoachInBotLobbies(value); }},
        parent);
}

PreferenceSwitchRow *PreferenceSwitchRow::uploadMatchLogs(StorageService &storage, GoalSettingProvider *goals,
                                                          QWidget *parent)
{
    // The row may outlive the provider, and `goals` may be null. In both cases the guarded pointer
    // is null and the preference is still stored, just not pushed to the coach.
    QPointer<GoalSettingProvider> coach(goals);
    return new PreferenceSwitchRow(
        {.title = QStringLiteral("Upload match logs"),
         .onText = QStringLiteral("On. Logs help Kestrevan diagnose issues. They are kept for 14 days and only read "
                                  "when you file a support ticket."),
         .offText = QStringLiteral("Off. Match logs stay on this computer."),
         .read = [&storage] { return storage.matchLogAutoUpload(); },
         .write = [&storage](bool value) { storage.setMatchLogAutoUpload(value); },
         .afterWrite =
             [coach] {
                 if (coach)
                     coach->pushMatchLogConsentToCoach();
             }},
        parent);
}

} // namespace kestrevan
