#pragma once

#include <QFuture>
#include <QWidget>

#include <functional>

namespace kestrevan {

class ResultLineController;
class SettingsRow;
class SettingsSwitch;
class StorageService;
class StyledText;

// The "Experimental coach builds" row: a switch over the coach updater's track in the store. A
// change is confirmed first and takes effect at the updater's next start-up check; a failed write
// leaves switch and store as they were.
class CoachBinaryChannelWidget : public QWidget {
    Q_OBJECT

public:
    // Asks the user; true only on confirm.
    using Confirm = std::function<QFuture<bool>(QWidget *context, const QString &body, const QString &title)>;

    static constexpr char kStaging[] = "staging";
    static constexpr char kProduction[] = "production";

    // `store` keeps the track and must outlive the row; `confirm` asks the user (empty: the
    // settings confirmation).
    explicit CoachBinaryChannelWidget(StorageService &store, Confirm confirm = {}, QWidget *parent = nullptr);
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

    StorageService &m_store;
    Confirm m_confirm;
    bool m_on = false;
    bool m_asking = false;
    ResultLineController *m_result;
    SettingsRow *m_row;
    SettingsSwitch *m_switch;
    StyledText *m_state;
};

} // namespace kestrevan
