#pragma once

#include "presentation/screens/settings/coach_callouts/builtin/builtin_callout_edits.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_preview_button.h"
#include "presentation/screens/settings/widget/settings_dialog.h"

#include <QPointer>

namespace kestrevan {

class CustomButton;
class SettingsField;

// "Reword “<rule>”": the words the coach says for a built-in callout, checked by the callout
// text rules before the dialog closes with them. "Use default" closes with the catalog's words.
class RewordDialog : public SettingsDialog {
    Q_OBJECT

public:
    static constexpr double kContentWidth = 420;
    static constexpr int kMaxLength = 120;
    static inline const QString kIntro = QStringLiteral(
        "What the coach says for this callout. The trigger stays the same; only the words change.");

    RewordDialog(const CatalogRule &rule, const QString &current, CalloutPreviewCall preview,
                 QWidget *parent = nullptr);

    SettingsField *field() const { return m_field; }
    CalloutPreviewButton *previewButton() const { return m_preview; }
    // "Save": closes with the trimmed words when they pass the check, else shows why.
    void save();

private:
    struct Parts;
    RewordDialog(Parts parts, QWidget *parent);

    SettingsField *m_field;
    CalloutPreviewButton *m_preview;
};

// The edits' questions as the settings dialogs over the window of `context`.
class BuiltinEditDialogWidgets final : public BuiltinEditDialogs {
public:
    static constexpr double kThresholdWidth = 320;

    BuiltinEditDialogWidgets(QWidget *context, CalloutPreviewCall preview);

    QFuture<std::optional<int>> pickTime(const QString &title, int seconds, int maxMinutes) override;
    QFuture<std::optional<int>> askThreshold(const CatalogRule &rule, int current) override;
    QFuture<std::optional<QString>> reword(const CatalogRule &rule, const QString &current) override;
    QFuture<std::optional<CalloutScope>> chooseScope(const QString &action, const QString &ruleName,
                                                     const QString &roleLabel) override;

private:
    QPointer<QWidget> m_context;
    CalloutPreviewCall m_preview;
};

} // namespace kestrevan
