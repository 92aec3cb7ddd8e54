#pragma once

#include <QFuture>
#include <QWidget>

#include <functional>

namespace kestrevan {

class KeyValueBox;
class ResultLineController;
class SettingsRow;
class SettingsSwitch;
class StyledText;

// The "Experimental coach builds" row: a switch over the coach updater's track
// ("coach_binary_track" of the update_settings box). A change is confirmed first and takes effect
// at the updater's next start-up check; a failed write leaves switch and store as they were.
class CoachBinaryChannelWidget : public QWidget {
    Q_OBJECT

public:
    using BoxAccess = std::function<KeyValueBox &()>; // throws when the store cannot be reached
    // Asks the user; true only on confirm.
    using Confirm = std::function<QFuture<bool>(QWidget *context, const QString &body, const QString &title)>;

    static constexpr char kStaging[] = "staging";
    static constexpr char kProduction[] = "production";

    explicit CoachBinaryChannelWidget(QWidget *parent = nullptr);
    // `box` gives the update settings box (empty: the store's); `confirm` asks the user (empty:
    // the settings confirmation).
    CoachBinaryChannelWidget(BoxAccess box, Confirm confirm, QWidget *parent = nullptr);
    ~CoachBinaryChannelWidget() override;

    bool isOn() const { return m_on; }
    SettingsRow *row() const { return m_row; }
    SettingsSwitch *toggle() const { return m_switch; }
    StyledText *stateText() const { return m_state; }
    ResultLineController *result() const { return m_result; }

    // Whether a stored track turns the switch on: "staging" in any capitals, as the updater reads it.
    static bool isStagingTrack(const QString &track);

private:
    bool readTrackFromStore() const;
    void onToggleRequested(bool on);
    void apply(bool on);
    void refresh();

    BoxAccess m_box;
    Confirm m_confirm;
    bool m_on = false;
    bool m_asking = false;
    ResultLineController *m_result;
    SettingsRow *m_row;
    SettingsSwitch *m_switch;
    StyledText *m_state;
};

} // namespace kestrevan
