#pragma once

#include "data/models/coach_callouts.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_preview_button.h"
#include "presentation/screens/settings/widget/settings_dialog.h"
#include "presentation/widgets/custom/custom_button.h"

#include <QFuture>
#include <QMetaType>

#include <memory>
#include <optional>

namespace kestrevan {

// What the prompt editor hands back: delivery, roles, the trimmed message and the trigger.
struct CustomPromptResult {
    bool chime = false;
    bool quietGate = false;
    QStringList roles{};
    QString text{};
    CalloutTrigger trigger{};
};

} // namespace kestrevan

Q_DECLARE_METATYPE(kestrevan::CustomPromptResult)

namespace kestrevan {

class CalloutDeliveryToggle;
class CalloutRoleSelector;
class MmssPickerField;
class SettingsField;
class SettingsSwitch;
class Shake;
class StyledText;

struct CustomPromptDialogInputs {
    // None: a new prompt.
    std::optional<CustomPrompt> existing{};
    // A starter template's prompt to begin from (a new prompt all the same).
    std::optional<CustomPrompt> templatePrompt{};
    CalloutRulesState state{};
    CalloutPreviewCall preview{};
};

// Adds or edits one timed prompt: its message, game-clock time, optional repeat, roles and the
// delivery options the coach supports. Everything is checked here, overlaps with other callouts
// are asked about, and the dialog closes with a `CustomPromptResult`; it writes nothing itself.
class CustomPromptDialog final : public SettingsDialog {
    Q_OBJECT

public:
    static constexpr double kContentWidth = 420;
    static constexpr int kMaxMessageLength = 120;
    static constexpr int kMaxStartSeconds = 5400;
    static constexpr int kMinIntervalSeconds = 120;
    static constexpr int kMaxIntervalSeconds = 1800;
    static constexpr int kTimeMaxMinutes = 90;
    static constexpr int kIntervalMaxMinutes = 30;
    static constexpr int kFieldGap = 12;
    static constexpr int kSmallGap = 8;
    static inline const QString kAddTitle = QStringLiteral("Add custom prompt");
    static inline const QString kEditTitle = QStringLiteral("Edit custom prompt");
    static inline const QString kMessageHint = QStringLiteral("stack the triangle camps");
    static inline const QString kTimeLabel = QStringLiteral("Game clock time");
    static inline const QString kTimeInfo = QStringLiteral(
        "When the coach speaks this, measured from the 0:00 horn. Pick with the clock icon or type m:ss.");
    static inline const QString kDefaultInterval = QStringLiteral("5:00");
    static inline const QString kDefaultUntil = QStringLiteral("40:00");
    static inline const QString kRepeatEndError = QStringLiteral("The repeat must end after the start time.");

    explicit CustomPromptDialog(CustomPromptDialogInputs inputs, QWidget *parent = nullptr);

    // "Time must be m:ss between 0:00 and 90:00."
    static QString timeError();
    // "Repeat interval must be between 2:00 and 30:00."
    static QString intervalError();

    // The state.
    QString text() const;
    QString timeText() const;
    QString intervalText() const;
    QString untilText() const;
    bool repeat() const { return m_repeat; }
    const QStringList &roles() const { return m_roles; }
    bool chime() const { return m_chime; }
    bool quietGate() const { return m_quietGate; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &textError() const { return m_textError; }
    int shakeCount() const { return m_shakeCount; }

    // The views.
    SettingsField *messageField() const { return m_message; }
    CalloutPreviewButton *previewButton() const { return m_preview; }
    MmssPickerField *timeField() const { return m_time; }
    SettingsSwitch *repeatSwitch() const { return m_repeatSwitch; }
    // Shown only while the prompt repeats.
    QWidget *repeatFields() const { return m_repeatRow; }
    MmssPickerField *intervalField() const { return m_interval; }
    MmssPickerField *untilField() const { return m_until; }
    CalloutRoleSelector *roleSelector() const { return m_roleSelector; }
    // None without the capability.
    CalloutDeliveryToggle *chimeToggle() const { return m_chimeToggle; }
    CalloutDeliveryToggle *quietToggle() const { return m_quietToggle; }
    StyledText *errorText() const { return m_errorText; }

    void setRepeat(bool repeat);

    // Checks the message, the time and the repeat in that order and gives the record; a failure
    // shows its message and gives none.
    std::optional<CustomPromptResult> _checked();
    // Checks, asks about overlaps with other callouts, then closes with the record.
    void _save();
    void _fail(const QString &message);

private:
    CustomPromptDialog(std::shared_ptr<QPointer<CustomPromptDialog>> self, CustomPromptDialogInputs inputs,
                       QWidget *parent);

    void showError();
    void closeWith(const CustomPromptResult &result);

    CustomPromptDialogInputs m_inputs;
    bool m_repeat = false;
    QStringList m_roles;
    bool m_chime = false;
    bool m_quietGate = false;
    std::optional<QString> m_error;
    std::optional<QString> m_textError;
    int m_shakeCount = 0;

    SettingsField *m_message = nullptr;
    CalloutPreviewButton *m_preview = nullptr;
    MmssPickerField *m_time = nullptr;
    SettingsSwitch *m_repeatSwitch = nullptr;
    QWidget *m_repeatRow = nullptr;
    MmssPickerField *m_interval = nullptr;
    MmssPickerField *m_until = nullptr;
    CalloutRoleSelector *m_roleSelector = nullptr;
    CalloutDeliveryToggle *m_chimeToggle = nullptr;
    CalloutDeliveryToggle *m_quietToggle = nullptr;
    QWidget *m_errorBox = nullptr;
    StyledText *m_errorText = nullptr;
    Shake *m_shake = nullptr;
};

// Opens the editor over the window of `context`; completes with the record on a successful save,
// none on Cancel or a dismissal.
QFuture<std::optional<CustomPromptResult>> showCustomPromptDialog(QWidget *context,
                                                                  CustomPromptDialogInputs inputs);

} // namespace kestrevan
