/*
 * Shows the conditional coach rules as a list and lets the user add, edit, toggle and delete them.
 * The provider holds the rules; the tab keeps no copy of its own and builds its views anew from
 * the provider's state on every change signal. User actions travel the other way: a row or the add
 * button opens a dialog or calls the provider directly, and the provider's callback ends in one
 * shared result line. Dialogs and provider calls finish later, so their callbacks hold a guarded
 * pointer to the tab and do nothing once it is gone.
 */
#include "presentation/screens/settings/coach_callouts/conditional/conditional_rules_tab.h"

#include "core/callout_rules/condition_phrases.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/conditional_rule_styles.h"
#include "core/theme/ui_scale.h"
#include "data/models/callout_text.h"
#include "presentation/providers/coach_callouts_provider.h"
#include "presentation/screens/settings/coach_callouts/conditional/conditional_rule_dialog.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_rule_row.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_section.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_text_button.h"
#include "presentation/screens/settings/widget/result_line.h"
#include "presentation/screens/settings/widget/settings_dialog.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/screens/settings/widget/settings_switch.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/status/empty_state.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

QString conditionalQuoted(const QString &text)
{
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

} // namespace

namespace {

// The quoted message, the conditions and roles, and the timing line.
QWidget *conditionalRuleTexts(const FactCatalog &catalog, const ConditionalPrompt &rule)
{
    // Built by a free function because the row hands this widget to its base constructor, before
    // any of the row's own members exist.
    auto *text = new QWidget;
    auto *column = new QVBoxLayout(text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *message = new DisplayText(conditionalQuoted(rule.text), &AppTextStyles::control);
    // The three object names set in this function are the link to the row's constructor, which
    // looks the labels up by them. Renaming one here alone would leave the matching member null.
    message->setObjectName(QStringLiteral("conditional-rule-message"));
    column->addWidget(message);
    addZoomedSpacing(column, ConditionalRuleRow::kLineGap);
    auto *conditions = new StyledText(ConditionalRuleRow::conditionsLine(catalog, rule));
    conditions->setObjectName(QStringLiteral("conditional-rule-conditions"));
    conditions->followStyle(&AppTextStyles::small);
    column->addWidget(conditions);
    addZoomedSpacing(column, ConditionalRuleRow::kLineGap);
    auto *timing = new StyledText(ConditionalRuleRow::timingLine(rule.trigger));
    timing->setObjectName(QStringLiteral("conditional-rule-timing"));
    // The style is worked out inside the callback, not captured as a value, so each call reads the
    // current rule style and UI scale.
    timing->followStyle([] {
        const ConditionalRuleStyle &style = conditionalRuleStyle();
        return AppTextStyles::number()
            .withSize(UiScale::instance().scaleText(style.timingSize))
            .withColor(style.timingLine);
    });
    column->addWidget(timing);
    return text;
}

} // namespace

// The rule is used only while constructing: the row keeps its id and the labels made from it.
// Later changes to a rule therefore show only when the tab builds a new row.
ConditionalRuleRow::ConditionalRuleRow(const FactCatalog &catalog, const ConditionalPrompt &rule, bool saving,
                                       CalloutPreviewCall preview, Actions actions, QWidget *parent)
    : CalloutUserRow(conditionalRuleTexts(catalog, rule),
                     {rule.text, rule.enabled, conditionalRuleStyle().disabledOpacity, saving,
                      QStringLiteral("conditional-rule")},
                     std::move(preview), std::move(actions), parent),
      m_id(rule.id)
{
    setObjectName(QStringLiteral("conditional-rule-") + rule.id);
    // These lookups work only after the base constructor has placed the text widget somewhere
    // below this row.
    m_message = findChild<DisplayText *>(QStringLiteral("conditional-rule-message"));
    m_conditions = findChild<StyledText *>(QStringLiteral("conditional-rule-conditions"));
    m_timing = findChild<StyledText *>(QStringLiteral("conditional-rule-timing"));
}

// Conditions are joined with "and" because all of them must hold. Two conditions described as A
// and B give "If A and B", then a dot and the summary of the roles.
QString ConditionalRuleRow::conditionsLine(const FactCatalog &catalog, const ConditionalPrompt &rule)
{
    QStringList described;
    for (const RuleCondition &condition : rule.trigger.all)
        described.append(describeCondition(catalog, condition));
    return QStringLiteral("If ") + described.join(QStringLiteral(" and ")) + QStringLiteral(" \u00B7 ") +
           rolesSummary(rule.roles);
}

QString ConditionalRuleRow::timingLine(const ConditionalTrigger &trigger)
{
    QString line;
    // A hold below one second is left out. With a duration of 0 the line starts at "rearm"; with
    // 10 it starts with "holds", and a limit of 3 ends it as "max 3× a match".
    if (trigger.durationSeconds >= 1)
        line = QStringLiteral("holds ") + formatMmss(trigger.durationSeconds) + QStringLiteral(" \u00B7 ");
    return line + QStringLiteral("rearm ") + formatMmss(trigger.rearmSeconds) +
           QStringLiteral(" \u00B7 not before ") + formatMmss(trigger.fromSeconds) +
           QStringLiteral(" \u00B7 max ") + QString::number(trigger.maxFiresPerMatch) +
           QStringLiteral("\u00D7 a match");
}

// Sets up the parts that outlive a rebuild: the result box, then a stretch that takes the spare
// height at the bottom. The rebuild inserts its views around them by position, so this order must
// stay in step with the indexes used there.
ConditionalRulesTab::ConditionalRulesTab(CoachCalloutsProvider &provider, CalloutPreviewCall preview,
                                         QWidget *parent)
    : QWidget(parent), m_provider(provider), m_preview(std::move(preview)),
      m_result(new ResultLineController(this))
{
    setObjectName(QStringLiteral("conditional-rules-tab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The result line lives outside what is rebuilt, so a rebuild never cuts its 2 s short.
    m_resultBox = new QWidget(this);
    auto *resultColumn = new QVBoxLayout(m_resultBox);
    resultColumn->setContentsMargins(0, 0, 0, 0);
    resultColumn->setSpacing(0);
    m_resultLine = new ResultLine(m_result, m_resultBox);
    resultColumn->addWidget(m_resultLine);
    addZoomedSpacing(resultColumn, kListGap);
    column->addWidget(m_resultBox);
    column->addStretch(1);
    connect(&m_provider, &ChangeNotifier::changed, this, &ConditionalRulesTab::rebuild);
    // The signal only covers later changes, so the first views are built by hand, after the result
    // box they are placed around exists.
    rebuild();
}

ConditionalRulesTab::~ConditionalRulesTab()
{
    // Done here, while the result line that uses the controller still exists; the child widgets
    // are deleted later, by the base destructor.
    m_result->dispose();
}

// Gives the reason adding is blocked, or none when it is allowed. The order decides which reason
// wins: a full list during a save reports the save. The catalog counts as missing only when both
// its facts and its items are empty.
std::optional<QString> ConditionalRulesTab::_addRuleBlockedReason(bool saving, const FactCatalog &catalog,
                                                                  int ruleCount)
{
    if (saving)
        return kSavingReason;
    if (ruleCount >= kMaxRules)
        return kFullReason;
    if (catalog.facts.isEmpty() && catalog.items.isEmpty())
        return kNoCatalogReason;
    return std::nullopt;
}

CustomButton *ConditionalRulesTab::addButton() const
{
    // The button is made anew with each full body, so it is looked up on demand, not stored. The
    // result is null while the loading or failed view is shown.
    return m_body ? m_body->findChild<CustomButton *>(QStringLiteral("conditional-add")) : nullptr;
}

QList<ConditionalRuleRow *> ConditionalRulesTab::rows() const
{
    // With no rules the list widget is the empty-state view, which holds no rows, so the result is
    // an empty list.
    return m_list ? m_list->findChildren<ConditionalRuleRow *>() : QList<ConditionalRuleRow *>{};
}

ConditionalRuleRow *ConditionalRulesTab::row(const QString &id) const
{
    for (ConditionalRuleRow *found : rows())
        if (found->ruleId() == id)
            return found;
    return nullptr;
}

// Replaces the body and the list, leaving the result box and the stretch in place. The old views
// must be retired first, since the insert positions below count on them having left the layout.
void ConditionalRulesTab::rebuild()
{
    retireCalloutTabViews({&m_body, &m_list});
    auto *column = static_cast<QVBoxLayout *>(layout());
    const std::optional<CalloutRulesState> &state = m_provider.state();
    // The loader appears only when there is nothing to show yet. A reload with a state already
    // present keeps the rules on screen.
    if (m_provider.loading() && !state) {
        m_body = calloutTabLoadingBody(kLoadingText, kLoaderSize);
    } else if (!state) {
        m_body = new EmptyState(kLoadFailedTitle, m_provider.error().value_or(kLoadFailedBody));
    } else {
        m_body = buildFull();
    }
    m_body->setObjectName(QStringLiteral("conditional-rules-body"));
    column->insertWidget(0, m_body);
    m_resultBox->setVisible(state.has_value());
    // Only the full view sets a list, so in the other two cases this check relies on the retire
    // call having cleared the pointer. Index 2 falls after the body at 0 and the result box at 1,
    // and before the stretch.
    if (m_list)
        column->insertWidget(2, m_list);
}

// Needs a loaded state, which it dereferences unchecked. It returns just the header and leaves the
// list in the member, so that the caller can put the result line between the two.
QWidget *ConditionalRulesTab::buildFull()
{
    const CalloutRulesState &state = *m_provider.state();
    const std::optional<QString> blocked =
        _addRuleBlockedReason(m_provider.saving(), state.factCatalog, int(state.conditionalPrompts.size()));
    // Stays an empty function while adding is blocked; the button then gets the reason instead of
    // an action.
    std::function<void()> add;
    if (!blocked)
        add = [this] {
            // Checked again at the click, because the state may have changed since the button was
            // built. The catalog is also read at that moment.
            if (m_provider.state())
                _openBuilder(m_provider.state()->factCatalog);
        };
    auto *button = new CalloutAddButton(kAddLabel, add, blocked);
    button->setObjectName(QStringLiteral("conditional-add"));
    auto *header = new CalloutSectionHeader(kTitle, kSubtitle, button);

    if (state.conditionalPrompts.isEmpty()) {
        auto *empty = new CalloutEmptyState(kEmptyTitle, kEmptyBody);
        empty->setObjectName(QStringLiteral("conditional-empty"));
        m_list = empty;
    } else {
        QList<QWidget *> rows;
        for (const ConditionalPrompt &rule : state.conditionalPrompts)
            rows.append(_ruleRow(rule));
        auto *group = new SettingsGroup(std::nullopt, rows);
        group->setObjectName(QStringLiteral("conditional-rules-group"));
        m_list = group;
    }
    return header;
}

// Also needs a loaded state. The callbacks capture the rule, or its id, by value: the reference
// points into the provider's state, which may have been replaced by the time the user clicks.
QWidget *ConditionalRulesTab::_ruleRow(const ConditionalPrompt &rule)
{
    ConditionalRuleRow::Actions actions;
    actions.onEdit = [this, rule] {
        if (m_provider.state())
            _openBuilder(m_provider.state()->factCatalog, rule);
    };
    actions.onDelete = [this, rule] { _confirmDelete(rule); };
    actions.onToggle = [this, id = rule.id](bool on) {
        // Only the enabled flag is set, so a toggle carries none of the rule's other fields.
        PromptChanges<ConditionalTrigger> changes;
        changes.enabled = on;
        QPointer<ConditionalRulesTab> self(this);
        m_provider.updateConditionalPrompt(id, changes, [self](const std::optional<QString> &error) {
            if (self)
                self->_showResult(error);
        });
    };
    return new ConditionalRuleRow(m_provider.state()->factCatalog, rule, m_provider.saving(), m_preview,
                                  std::move(actions));
}

void ConditionalRulesTab::_openBuilder(const FactCatalog &catalog,
                                       const std::optional<ConditionalPrompt> &existing)
{
    QSet<QString> capabilities;
    if (m_provider.state())
        capabilities = m_provider.state()->capabilities;
    QPointer<ConditionalRulesTab> self(this);
    // The inputs are filled by position, so their order must match the struct's fields. The window
    // width is left at its default because the dialog function takes it from the context widget.
    showConditionalRuleDialog(this, {catalog, existing, capabilities, m_preview})
        .then(this, [self, existing](const std::optional<ConditionalRuleResult> &result) {
            if (!self || !result)
                return;
            const auto done = [self](const std::optional<QString> &error) {
                if (self)
                    self->_showResult(error);
            };
            // The rule passed in decides the call: none creates a new one, otherwise the edit goes
            // to that rule's id. Either way the outcome reaches the result line through the same
            // callback.
            if (!existing) {
                self->m_provider.createConditionalPrompt(result->roles, result->text, result->trigger,
                                                         result->chime, result->quietGate, done);
                return;
            }
            // An edit never sends the enabled flag: the switch owns it.
            PromptChanges<ConditionalTrigger> changes;
            changes.text = result->text;
            changes.trigger = result->trigger;
            changes.roles = result->roles;
            changes.chime = result->chime;
            changes.quietGate = result->quietGate;
            self->m_provider.updateConditionalPrompt(existing->id, changes, done);
        });
}

void ConditionalRulesTab::_confirmDelete(const ConditionalPrompt &rule)
{
    QPointer<ConditionalRulesTab> self(this);
    // The quoted message tells the user which rule is meant. Only the id is kept for the deletion,
    // and a declined dialog leaves the provider untouched.
    showSettingsConfirm(this, conditionalQuoted(rule.text), kDeleteTitle, QStringLiteral("Delete"), true)
        .then(this, [self, id = rule.id](bool confirmed) {
            if (!self || !confirmed)
                return;
            self->m_provider.deleteConditionalPrompt(id, [self](const std::optional<QString> &error) {
                if (self)
                    self->_showResult(error);
            });
        });
}

// Shared end point of create, edit, toggle and delete. No error means success, so all four show
// the same saved text.
void ConditionalRulesTab::_showResult(const std::optional<QString> &error)
{
    if (error)
        m_result->show(*error, true);
    else
        m_result->show(kSaved);
}

} // namespace kestrevan
