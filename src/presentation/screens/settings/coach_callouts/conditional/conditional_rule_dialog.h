#pragma once

#include "core/callout_rules/condition_drafts.h"
#include "data/models/coach_callouts.h"
#include "presentation/screens/settings/coach_callouts/conditional/conditional_timing.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_preview_button.h"
#include "presentation/screens/settings/widget/settings_dialog.h"
#include "presentation/widgets/custom/custom_button.h"

#include <QFuture>
#include <QMetaType>
#include <QPointer>
#include <QSet>

#include <optional>

namespace kestrevan {

// What the rule editor hands back: the rule's delivery, roles, trimmed message and trigger.
struct ConditionalRuleResult {
    bool chime = false;
    bool quietGate = false;
    QStringList roles{};
    QString text{};
    ConditionalTrigger trigger{};
};

} // namespace kestrevan

Q_DECLARE_METATYPE(kestrevan::ConditionalRuleResult)

class QScrollArea;
class QVBoxLayout;

namespace kestrevan {

class CalloutDeliveryToggle;
class CalloutRoleSelector;
class ConditionSentenceRow;
class CustomButton;
class SettingsField;
class Shake;
class StyledText;

struct ConditionalRuleDialogInputs {
    FactCatalog catalog{};
    // None: a new rule.
    std::optional<ConditionalPrompt> existing{};
    QSet<QString> capabilities{};
    CalloutPreviewCall preview{};
    // The window's width in design units.
    double windowWidth = 1440;
};

// Adds or edits one conditional rule: its conditions as sentences, the message, the roles, the
// delivery options the coach supports and the timing limits. Everything is checked here; the
// dialog closes with a `ConditionalRuleResult` and never writes anything itself.
class ConditionalRuleDialog final : public SettingsDialog {
    Q_OBJECT

public:
    static constexpr int kMaxConditions = 5;
    static constexpr double kMinWidth = 320;
    static constexpr double kMaxWidth = 760;
    static constexpr double kWidthShare = 0.9;
    static constexpr int kSidePadding = 16;
    static constexpr int kSectionGap = 8;
    static constexpr int kRowGap = 8;
    static constexpr int kMaxMessageLength = 120;
    static constexpr int kDefaultRearmSeconds = 120;
    static constexpr int kMinRearmSeconds = 30;
    static constexpr int kMaxRearmSeconds = 3600;
    static constexpr int kMaxStartSeconds = 5400;
    static constexpr int kMaxHoldSeconds = 600;
    static inline const QString kAddTitle = QStringLiteral("Add conditional rule");
    static inline const QString kEditTitle = QStringLiteral("Edit conditional rule");
    static inline const QString kAndIf = QStringLiteral("And if\u2026");
    static inline const QString kMessageHint = QStringLiteral("use your manta, it's been sitting idle");
    static inline const QString kNote = QStringLiteral(
        "Checked continuously in game. The coach speaks the moment your conditions are all true, within the limits "
        "above.");
    static inline const QString kRearmError = QStringLiteral("Repeat gap must be between 0:30 and 60:00.");
    static inline const QString kStartError = QStringLiteral("\u201CDon't fire before\u201D must be m:ss.");
    static inline const QString kHoldError =
        QStringLiteral("\u201CMust stay true for\u201D must be between 0:00 and 10:00.");

    explicit ConditionalRuleDialog(ConditionalRuleDialogInputs inputs, QWidget *parent = nullptr);

    static double columnWidthFor(double windowWidth);

    // The state.
    const QList<DraftCondition> &conditions() const { return m_drafts.conditions(); }
    const RuleTimingTexts &timingTexts() const { return m_timing; }
    const QStringList &roles() const { return m_roles; }
    bool chime() const { return m_chime; }
    bool quietGate() const { return m_quietGate; }
    bool advancedOpen() const;
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &messageError() const { return m_messageError; }
    int shakeCount() const { return m_shakeCount; }

    // The views.
    QList<ConditionSentenceRow *> rows() const;
    // None while there are five conditions.
    CustomButton *andIfButton() const { return m_andIf; }
    QStringList advisoryTexts() const;
    SettingsField *messageField() const { return m_message; }
    CalloutPreviewButton *previewButton() const { return m_preview; }
    CalloutRoleSelector *roleSelector() const { return m_roleSelector; }
    // None without the capability.
    CalloutDeliveryToggle *chimeToggle() const { return m_chimeToggle; }
    CalloutDeliveryToggle *quietToggle() const { return m_quietToggle; }
    QWidget *deliverySection() const { return m_delivery; }
    AdvancedTimingSection *_advancedTiming() const { return m_timingSection; }
    StyledText *errorText() const { return m_errorText; }

    // What the rows do.
    void addCondition();
    void removeCondition(int index);
    void setSubject(int index, const DraftCondition &picked);
    void setPhrase(int index, int phraseIndex);
    void setValueText(int index, const QString &text);

    // Checks everything in order and closes with the result; a failure shows its message and
    // keeps the dialog open. The result, for callers that look.
    std::optional<ConditionalRuleResult> _save();
    void _fail(const QString &message);

private:
    struct Parts;
    ConditionalRuleDialog(Parts parts, ConditionalRuleDialogInputs inputs, QWidget *parent);

    QWidget *section(const QString &eyebrow, QWidget *content, const QString &key);
    void rebuildWhen();
    // After the conditions changed: the facts' timing defaults (new rules only), the clock
    // footnote and the advisories.
    void conditionsChanged(bool applyDefaults);
    int indexOfRow(int rowId) const;
    void showError();

    ConditionalRuleDialogInputs m_inputs;
    ConditionDrafts m_drafts;
    // One id per condition, kept through removals, so each row's callbacks reach its own condition.
    QList<int> m_rowIds;
    int m_nextRowId = 0;
    RuleTimingTexts m_timing;
    QStringList m_roles;
    bool m_chime;
    bool m_quietGate;
    std::optional<QString> m_error;
    std::optional<QString> m_messageError;
    int m_shakeCount = 0;

    QScrollArea *m_scroll;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_when = nullptr;
    QPointer<QWidget> m_whenBody;
    CustomButton *m_andIf = nullptr;
    SettingsField *m_message = nullptr;
    CalloutPreviewButton *m_preview = nullptr;
    CalloutRoleSelector *m_roleSelector = nullptr;
    QWidget *m_delivery = nullptr;
    CalloutDeliveryToggle *m_chimeToggle = nullptr;
    CalloutDeliveryToggle *m_quietToggle = nullptr;
    AdvancedTimingSection *m_timingSection = nullptr;
    StyledText *m_errorText = nullptr;
    QWidget *m_errorBox = nullptr;
    Shake *m_shake = nullptr;
};

// Opens the editor over the window of `context` (its width taken from there); completes with the
// result on a successful save, none on Cancel or a dismissal.
QFuture<std::optional<ConditionalRuleResult>> showConditionalRuleDialog(QWidget *context,
                                                                        ConditionalRuleDialogInputs inputs);

} // namespace kestrevan
