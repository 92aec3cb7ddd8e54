#pragma once

#include "data/models/coach_callouts.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_preview_button.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_user_row.h"
#include "presentation/widgets/custom/custom_button.h"

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace kestrevan {

class CalloutRuleRowFrame;
class CoachCalloutsProvider;
class DisplayText;
class ResultLine;
class ResultLineController;
class SettingsSwitch;
class StyledText;

// One timed prompt in the list: the quoted message over its schedule, then the preview, "Edit",
// "Delete" and the switch. A prompt that is off is drawn at half opacity.
class PromptRow final : public CalloutUserRow {
    Q_OBJECT

public:
    static constexpr int kLineGap = 2;
    using Actions = CalloutUserRowActions;

    PromptRow(const CustomPrompt &prompt, bool saving, CalloutPreviewCall preview, Actions actions,
              QWidget *parent = nullptr);

    // "12:00 · every 5:00 until 40:00 · Mid, Offlane".
    static QString scheduleLine(const CustomPrompt &prompt);

    const QString &promptId() const { return m_id; }
    DisplayText *messageText() const { return m_message; }
    StyledText *scheduleText() const { return m_schedule; }

private:
    QString m_id;
    DisplayText *m_message;
    StyledText *m_schedule;
};

// The second tab of the callouts editor: the user's own timed prompts, with adding (also from the
// starter templates), editing, switching and deleting. Every change is written at once through
// the provider and its outcome shows on the result line for 2 s. It draws itself again whenever
// the provider changes.
class CustomPromptsTab : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxPrompts = 20;
    static constexpr double kLoaderSize = 40;
    static constexpr int kListGap = 16;
    static constexpr int kButtonGap = 8;
    static inline const QString kLoadingText = QStringLiteral("Loading your callouts");
    static inline const QString kTitle = QStringLiteral("Timed prompts");
    static inline const QString kSubtitle =
        QStringLiteral("Your own reminders at a set game time. Up to 20, kept short for the coach voice.");
    static inline const QString kLibraryLabel = QStringLiteral("Add from library");
    static inline const QString kAddLabel = QStringLiteral("Add prompt");
    static inline const QString kEmptyTitle = QStringLiteral("No custom prompts yet");
    static inline const QString kEmptyBody = QStringLiteral(
        "Try \u201Ccheck the map and count missing heroes\u201D at twelve minutes, repeating every five.");
    static inline const QString kSaved = QStringLiteral("Saved. Applies from your next match.");
    static inline const QString kAddedConditional = QStringLiteral("Added. Find it under Conditional rules.");
    static inline const QString kDeleteTitle = QStringLiteral("Delete this prompt?");

    CustomPromptsTab(CoachCalloutsProvider &provider, CalloutPreviewCall preview, QWidget *parent = nullptr);
    ~CustomPromptsTab() override;

    ResultLineController *result() const { return m_result; }
    ResultLine *resultLine() const { return m_resultLine; }
    // What is drawn now: the loader or the header.
    QWidget *body() const { return m_body; }
    CustomButton *libraryButton() const;
    CustomButton *addButton() const;
    QList<PromptRow *> rows() const;
    PromptRow *row(const QString &id) const;

    // Opens the prompt editor for a new prompt, one from `templatePrompt` or `existing`, and
    // writes what it returns.
    void _openEditor(const std::optional<CustomPrompt> &existing = std::nullopt,
                     const std::optional<CustomPrompt> &templatePrompt = std::nullopt);
    void _openLibrary();
    void _confirmDelete(const CustomPrompt &prompt);
    void _showResult(const std::optional<QString> &error, const QString &success = kSaved);

private:
    void rebuild();
    QWidget *buildFull();
    QWidget *promptRow(const CustomPrompt &prompt);
    std::function<void(const std::optional<QString> &)> showsResult(const QString &success = kSaved);

    CoachCalloutsProvider &m_provider;
    CalloutPreviewCall m_preview;
    ResultLineController *m_result;
    QPointer<QWidget> m_body;
    QPointer<QWidget> m_list;
    ResultLine *m_resultLine;
};

// Asks before deleting a callout: the title, the quoted message, "Cancel" and a red "Delete".
// Completes with true only for "Delete".
QFuture<bool> confirmCalloutDelete(QWidget *context, const QString &title, const QString &text);

} // namespace kestrevan
