#pragma once

#include "presentation/screens/settings/rows/dimmable.h"
#include "presentation/screens/settings/rows/row_status.h"
#include "presentation/screens/settings/widget/settings_switch.h"

#include <QPointer>
#include <QWidget>

namespace kestrevan {

class GoalSettingProvider;
class SettingsRow;

// The "Voice coaching" row: the coach's spoken feedback on or off. The state comes from the coach
// when the row is built; a change shows only once the coach confirmed it.
class VoiceCoachingRow : public QWidget {
    Q_OBJECT

public:
    static inline const QString kNotReady = QStringLiteral("Launch the game to turn voice coaching on or off.");
    static inline const QString kNotChanged =
        QStringLiteral("Voice coaching was not changed. Check the coach is running and try again.");

    VoiceCoachingRow(GoalSettingProvider &goals, SettingsLogEvent logEvent, QWidget *parent = nullptr);

    bool isOn() const { return m_enabled; }
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    // Ready, loaded and not saving.
    bool isActive() const;

    SettingsRow *row() const { return m_row; }
    Dimmable<SettingsSwitch> *toggle() const { return m_switch; }
    RowStatus *status() const { return m_status; }

private:
    void refresh();
    void onToggleRequested(bool on);

    QPointer<GoalSettingProvider> m_goals;
    SettingsLogEvent m_logEvent;
    bool m_enabled = true;
    bool m_loading = true;
    bool m_saving = false;
    RowStatus *m_status;
    Dimmable<SettingsSwitch> *m_switch;
    SettingsRow *m_row;
};

} // namespace kestrevan
