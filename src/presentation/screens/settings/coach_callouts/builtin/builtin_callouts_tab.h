#pragma once

#include "presentation/screens/settings/coach_callouts/builtin/builtin_callout_edits.h"
#include "presentation/screens/settings/coach_callouts/builtin/builtin_edit_dialogs.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_preview_button.h"

#include <QPointer>
#include <QWidget>

#include <array>

namespace kestrevan {

class BuiltinRowBase;
class CoachCalloutsProvider;
class ResultLine;
class ResultLineController;
class SweepRelay;

// The first tab of the callouts editor: the coach's built-in rules, one role and one kind at a
// time, with the user's changes staged in the provider until "Save changes". It draws itself
// again whenever the provider changes.
class BuiltinCalloutsTab : public QWidget {
    Q_OBJECT

public:
    static inline const QString kTimed = QStringLiteral("timed");
    static inline const QString kSmart = QStringLiteral("smart");
    static inline const QString kEvents = QStringLiteral("events");
    static inline const QString kLoadingText = QStringLiteral("Loading your callouts");
    static inline const QString kLoadFailedTitle = QStringLiteral("Callouts did not load");
    static inline const QString kAllRolesTitle = QStringLiteral("PLAYS FOR EVERY ROLE, CHANGES APPLY TO ALL ROLES");
    static inline const QString kEmptyBody = QStringLiteral("Pick another role or kind above.");
    static inline const QString kEventsNote =
        QStringLiteral("These follow the match, not the clock. There is no time to adjust, but you can mute them or "
                       "reword what the coach says.");
    static constexpr double kLoaderSize = 40;

    BuiltinCalloutsTab(CoachCalloutsProvider &provider, CalloutPreviewCall preview, QWidget *parent = nullptr);
    ~BuiltinCalloutsTab() override;

    // The event rules the tab never lists nor counts.
    static bool isHiddenEvent(const QString &ruleId);
    // Whether `rule` belongs to `kind` ("timed", "smart" or "events").
    static bool ofKind(const CatalogRule &rule, const QString &kind);
    // The kinds in the bar's order.
    static QStringList kinds();

    const QString &role() const { return m_edits.role(); }
    void setRole(const QString &label);
    const QString &kind() const { return m_kind; }
    void setKind(const QString &kind);
    // For the bar: per kind, the rules of the selected role and of all roles.
    std::array<int, 3> kindCounts() const;
    // Over the whole catalog: timed rules, rules the user changed, the user's timed prompts.
    std::array<int, 3> summaryFigures() const;

    BuiltinCalloutEdits &edits() { return m_edits; }
    ResultLineController *result() const { return m_result; }
    ResultLine *resultLine() const { return m_resultLine; }
    // What is drawn now: the loader, the load error, nothing or the full tab.
    QWidget *body() const { return m_body; }
    QList<BuiltinRowBase *> rows() const;
    // The row of a rule, or none when it is not listed.
    BuiltinRowBase *row(const QString &ruleId) const;

    // "Save changes": checks the staged times for overlaps, then saves.
    void save();

private:
    void rebuild();
    QWidget *buildFull();
    QWidget *buildRoleChips();
    QWidget *buildTypeSegments();
    QWidget *ruleRow(const CatalogRule &rule);
    void commitSave();

    CoachCalloutsProvider &m_provider;
    CalloutPreviewCall m_preview;
    BuiltinEditDialogWidgets m_dialogs;
    BuiltinCalloutEdits m_edits;
    QString m_kind = kTimed;
    SweepRelay *m_roleRelay;
    SweepRelay *m_kindRelay;
    ResultLineController *m_result;
    QPointer<QWidget> m_body;
    ResultLine *m_resultLine;
};

} // namespace kestrevan
