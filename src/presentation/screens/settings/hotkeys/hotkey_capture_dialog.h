#pragma once

#include "core/theme/settings_row_styles.h"
#include "presentation/screens/settings/hotkeys/hotkey_capture.h"
#include "presentation/screens/settings/rows/row_status.h"

#include <QFuture>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <optional>

namespace kestrevan {

class ButtonSlot;
class CustomButton;
class GoalSettingProvider;
class HotkeyChipWidget;
class Shake;
class SettingsDialog;
class StyledText;

// Records a new combination for one role slot: it takes the keyboard while open, shows what is
// held as key caps, warns when Dota 2 already uses the combination, and saves it through the
// coached-session controller. A refused save keeps the dialog open with its combination.
class HotkeyCaptureDialog : public QWidget {
    Q_OBJECT

public:
    static constexpr double kWidth = 360;
    static constexpr int kEmptyWidth = 48;
    static constexpr int kEmptyHeight = 28;

    struct Dependencies {
        GoalSettingProvider *goals = nullptr;
        SettingsLogEvent logEvent{};
        // Null: the key presses' own keys.
        const platform::UnshiftedKeyReader *keys = nullptr;
    };

    // `position` is the slot ("1".."5"), `role` its role label ("Soft Support").
    HotkeyCaptureDialog(Dependencies dependencies, QString position, const QString &role, QWidget *parent = nullptr);

    // Opens the dialog over the window of `context`; completes when it closes.
    static QFuture<QVariant> open(QWidget *context, Dependencies dependencies, const QString &position,
                                  const QString &role);

    // "Soft Support" as "Soft support".
    static QString casedRole(const QString &role);
    // The amber warning for a combination Dota 2 also uses.
    static QString collisionText(const QString &action);

    const HotkeyCapture &capture() const { return m_capture; }
    std::optional<QString> collision() const { return m_collision; }
    std::optional<QString> error() const { return m_error; }
    bool isSaving() const { return m_saving; }
    int shakeCount() const { return m_shakeCount; }
    bool canConfirm() const;

    SettingsDialog *panel() const { return m_panel; }
    HotkeyChipWidget *caps() const { return m_caps; }
    QWidget *emptyBox() const { return m_empty; }
    StyledText *messageText() const { return m_message; }
    CustomButton *confirmButton() const { return m_confirm; }
    CustomButton *cancelButton() const { return m_cancel; }

    // Shows a Dota 2 action as colliding without asking the controller, for the gallery.
    void showCollisionForPreview(const QString &action);

    // Saves the combination when it is complete and no save runs.
    void confirm();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void rebuildConfirm();
    void close();

    Dependencies m_deps;
    QString m_position;
    HotkeyRowsStyle m_style;
    HotkeyCapture m_capture;
    std::optional<QString> m_collision;
    std::optional<QString> m_error;
    bool m_saving = false;
    int m_shakeCount = 0;
    SettingsDialog *m_panel;
    HotkeyChipWidget *m_caps;
    QWidget *m_empty;
    Shake *m_shake;
    StyledText *m_message;
    CustomButton *m_cancel;
    ButtonSlot *m_confirmSlot;
    CustomButton *m_confirm = nullptr;
    std::optional<std::pair<bool, bool>> m_confirmBuilt; // enabled, saving
};

} // namespace kestrevan
