#pragma once

#include <QWidget>

#include <functional>

namespace kestrevan {

class GoalSettingProvider;
class SettingsRow;
class SettingsSwitch;
class StorageService;
class StyledText;

// A preference kept under one key of the store: a title, a description that follows the value and
// a switch. The switch moves only once the store took the new value; a failed write leaves it.
class PreferenceSwitchRow : public QWidget {
    Q_OBJECT

public:
    struct Preference {
        QString title;
        QString onText;
        QString offText;
        std::function<bool()> read;
        // Throws when the value could not be kept.
        std::function<void(bool value)> write;
        // Runs after a kept change, while the row is shown; empty: nothing.
        std::function<void()> afterWrite{};
    };

    explicit PreferenceSwitchRow(Preference preference, QWidget *parent = nullptr);

    // The three rows of the display and coach groups.
    static PreferenceSwitchRow *hideDuringMatches(StorageService &storage, QWidget *parent = nullptr);
    static PreferenceSwitchRow *coachInBotLobbies(StorageService &storage, QWidget *parent = nullptr);
    // Also re-sends the player's configuration, with the new value, to the running coach.
    static PreferenceSwitchRow *uploadMatchLogs(StorageService &storage, GoalSettingProvider *goals,
                                                QWidget *parent = nullptr);

    bool isOn() const { return m_on; }
    SettingsRow *row() const { return m_row; }
    SettingsSwitch *toggle() const { return m_switch; }
    StyledText *descriptionText() const { return m_description; }

private:
    void set(bool on);
    void refresh();

    Preference m_preference;
    bool m_on;
    StyledText *m_description;
    SettingsSwitch *m_switch;
    SettingsRow *m_row;
};

} // namespace kestrevan
