#pragma once

#include "data/models/coach_callouts.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_preview_button.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_user_row.h"
#include "presentation/widgets/custom/custom_button.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace kestrevan {

class CalloutRuleRowFrame;
class CoachCalloutsProvider;
class CustomButton;
class DisplayText;
class ResultLine;
class ResultLineController;
class SettingsSwitch;
class StyledText;

// One conditional rule in the list: the quoted message, its conditions and roles, its timing,
// then the preview, "Edit", "Delete" and the switch. A disabled rule is drawn at half opacity.
class ConditionalRuleRow final : public CalloutUserRow {
    Q_OBJECT

public:
    static constexpr int kLineGap = 4;
    using Actions = CalloutUserRowActions;

    ConditionalRuleRow(const FactCatalog &catalog, const ConditionalPrompt &rule, bool saving,
                       CalloutPreviewCall preview, Actions actions, QWidget *parent = nullptr);

    // "If <conditions joined by " and "> · <roles>".
    static QString conditionsLine(const FactCatalog &catalog, const ConditionalPrompt &rule);
    // "holds <hold> · " from a hold of 1 s on, then "rearm <gap> · not before <start> · max <n>× a match".
    static QString timingLine(const ConditionalTrigger &trigger);

    const QString &ruleId() const { return m_id; }
    DisplayText *messageText() const { return m_message; }
    StyledText *conditionsText() const { return m_conditions; }
    StyledText *timingText() const { return m_timing; }

private:
    QString m_id;
    DisplayText *m_message;
    StyledText *m_conditions;
    StyledText *m_timing;
};

// The third tab of the callouts editor: the user's if-then rules from the provider, with adding,
// editing, switching and deleting. Every change goes through the provider, and its outcome shows
// on the result line for 2 s. It draws itself again whenever the provider changes.
class ConditionalRulesTab : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxRules = 10;
    static constexpr double kLoaderSize = 40;
    static constexpr int kListGap = 16;
    static inline const QString kLoadingText = QStringLiteral("Loading your callouts");
    static inline const QString kLoadFailedTitle = QStringLiteral("Callouts did not load");
    static inline const QString kLoadFailedBody = QStringLiteral("Could not load your callouts.");
    static inline const QString kTitle = QStringLiteral("Conditional rules");
    static inline const QString kSubtitle = QStringLiteral(
        "If-then reminders checked live in game. Only verified game data can be used. Up to 10.");
    static inline const QString kAddLabel = QStringLiteral("Add rule");
    static inline const QString kSavingReason = QStringLiteral("Saving your changes\u2026");
    static inline const QString kFullReason =
        QStringLiteral("You have the maximum of 10 conditional rules. Delete one to add another.");
    static inline const QString kNoCatalogReason =
        QStringLiteral("The in-game condition list has not loaded yet. Start the Coach once so it can send "
                       "its condition list, then "
                       "reopen this tab.");
    static inline const QString kEmptyTitle = QStringLiteral("No conditional rules yet");
    static inline const QString kEmptyBody = QStringLiteral(
        "Try \u201CIf my Manta Style has been unused for 3:00, my coach says use your manta.\u201D");
    static inline const QString kSaved = QStringLiteral("Saved. Applies from your next match.");
    static inline const QString kDeleteTitle = QStringLiteral("Delete this rule?");

    ConditionalRulesTab(CoachCalloutsProvider &provider, CalloutPreviewCall preview,
                        QWidget *parent = nullptr);
    ~ConditionalRulesTab() override;

    // Why "Add rule" is disabled, or none when it is not.
    static std::optional<QString> _addRuleBlockedReason(bool saving, const FactCatalog &catalog,
                                                        int ruleCount);

    ResultLineController *result() const { return m_result; }
    ResultLine *resultLine() const { return m_resultLine; }
    // What is drawn now: the loader, the load error or the header and the list.
    QWidget *body() const { return m_body; }
    CustomButton *addButton() const;
    QList<ConditionalRuleRow *> rows() const;
    ConditionalRuleRow *row(const QString &id) const;

    // Opens the editor for a new rule, or for `existing`, and saves what it returns.
    void _openBuilder(const FactCatalog &catalog,
                      const std::optional<ConditionalPrompt> &existing = std::nullopt);
    void _confirmDelete(const ConditionalPrompt &rule);
    void _showResult(const std::optional<QString> &error);

private:
    void rebuild();
    QWidget *buildFull();
    QWidget *_ruleRow(const ConditionalPrompt &rule);

    CoachCalloutsProvider &m_provider;
    CalloutPreviewCall m_preview;
    ResultLineController *m_result;
    QPointer<QWidget> m_body;
    QPointer<QWidget> m_list;
    QWidget *m_resultBox;
    ResultLine *m_resultLine;
};

} // namespace kestrevan
