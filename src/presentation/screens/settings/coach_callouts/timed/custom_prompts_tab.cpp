/*
 * Shows the user's timed prompts and runs the actions on them: add, edit, switch on or off, delete
 * and start from a template. The provider owns the data; the tab sends it a request with a
 * callback and redraws from its state whenever it signals a change. A redraw replaces the header
 * and the list but keeps the result line between them, where callbacks report success or an error.
 * Dialogs and provider calls answer later, so their callbacks check that the tab still exists
 * before they use it.
 */
#include "presentation/screens/settings/coach_callouts/timed/custom_prompts_tab.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/callout_screen_styles.h"
#include "data/models/callout_text.h"
#include "presentation/providers/coach_callouts_provider.h"
#include "presentation/screens/settings/coach_callouts/templates/callout_template_library.h"
#include "presentation/screens/settings/coach_callouts/timed/custom_prompt_dialog.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_rule_row.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_section.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_text_button.h"
#include "presentation/screens/settings/widget/result_line.h"
#include "presentation/screens/settings/widget/settings_dialog.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/screens/settings/widget/settings_switch.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/display/display_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

// Shared by the rows and the delete question, so both show the message in the same curly quotes.
QString promptQuoted(const QString &text)
{
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

} // namespace

namespace {

// The quoted message over the schedule line.
QWidget *promptTexts(const CustomPrompt &prompt)
{
    // Built before the row object exists, because the result is an argument to its base class. The
    // object names set here are how the row's constructor finds the two labels again.
    auto *text = new QWidget;
    auto *column = new QVBoxLayout(text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *message = new DisplayText(promptQuoted(prompt.text), &AppTextStyles::control);
    message->setObjectName(QStringLiteral("custom-prompt-message"));
    column->addWidget(message);
    addZoomedSpacing(column, PromptRow::kLineGap);
    auto *schedule = new StyledText(PromptRow::scheduleLine(prompt));
    schedule->setObjectName(QStringLiteral("custom-prompt-schedule"));
    schedule->followStyle(
        [] { return AppTextStyles::number().withColor(calloutScreenStyle().scheduleLine); });
    column->addWidget(schedule);
    return text;
}

} // namespace

// The base class receives the finished texts, so the labels can only be looked up once it has been
// constructed. The names must match those in `promptTexts()`, or the two pointers would be null.
PromptRow::PromptRow(const CustomPrompt &prompt, bool saving, CalloutPreviewCall preview, Actions actions,
                     QWidget *parent)
    : CalloutUserRow(promptTexts(prompt),
                     {prompt.text, prompt.enabled, calloutScreenStyle().disabledOpacity, saving,
                      QStringLiteral("custom-prompt")},
                     std::move(preview), std::move(actions), parent),
      m_id(prompt.id)
{
    setObjectName(QStringLiteral("custom-prompt-") + prompt.id);
    m_message = findChild<DisplayText *>(QStringLiteral("custom-prompt-message"));
    m_schedule = findChild<StyledText *>(QStringLiteral("custom-prompt-schedule"));
}

// A start of 720 with an interval of 300 and an end of 2400 gives "12:00 · every 5:00 until 40:00
// · " followed by the roles. An end without an interval is not shown, and a missing start reads as
// 0:00.
QString PromptRow::scheduleLine(const CustomPrompt &prompt)
{
    const CalloutTrigger &trigger = prompt.trigger;
    QString repeat;
    if (trigger.repeatIntervalSeconds) {
        repeat = QStringLiteral(" \u00B7 every ") + formatMmss(*trigger.repeatIntervalSeconds);
        if (trigger.repeatUntilSeconds)
            repeat += QStringLiteral(" until ") + formatMmss(*trigger.repeatUntilSeconds);
    }
    return formatMmss(trigger.atTimeSeconds.value_or(0)) + repeat + QStringLiteral(" \u00B7 ") +
           rolesSummary(prompt.roles);
}

// Keeps a reference to the provider, which therefore has to outlive the tab.
CustomPromptsTab::CustomPromptsTab(CoachCalloutsProvider &provider, CalloutPreviewCall preview,
                                   QWidget *parent)
    : QWidget(parent), m_provider(provider), m_preview(std::move(preview)),
      m_result(new ResultLineController(this))
{
    setObjectName(QStringLiteral("custom-prompts-tab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The result line lives outside what is rebuilt, so a rebuild never cuts its 2 s short.
    auto *resultBox = new QWidget(this);
    resultBox->setObjectName(QStringLiteral("custom-prompts-result"));
    auto *resultColumn = new QVBoxLayout(resultBox);
    resultColumn->setContentsMargins(0, 0, 0, 0);
    resultColumn->setSpacing(0);
    m_resultLine = new ResultLine(m_result, resultBox);
    resultColumn->addWidget(m_resultLine);
    addZoomedSpacing(resultColumn, kListGap);
    // Only the result box and the stretch are permanent. `rebuild()` puts the header before the
    // box and the list after it, and the stretch takes up the space left at the bottom.
    column->addWidget(resultBox);
    column->addStretch(1);
    // Loading, saving and the prompts are all read again on each signal; no copy of them is kept
    // in the tab.
    connect(&m_provider, &ChangeNotifier::changed, this, &CustomPromptsTab::rebuild);
    // The first view is built directly, without waiting for a change to be signalled.
    rebuild();
}

// Runs before the base class destructor deletes the child widgets, so the result line still exists
// when its controller is disposed.
CustomPromptsTab::~CustomPromptsTab()
{
    m_result->dispose();
}

// Looked up on each call because a rebuild replaces the button, so a caller should not keep the
// pointer. Null when the body has no such button.
CustomButton *CustomPromptsTab::libraryButton() const
{
    return m_body ? m_body->findChild<CustomButton *>(QStringLiteral("custom-prompts-library")) : nullptr;
}

CustomButton *CustomPromptsTab::addButton() const
{
    return m_body ? m_body->findChild<CustomButton *>(QStringLiteral("custom-prompts-add")) : nullptr;
}

// Gives an empty list both without a list view and when that view is the empty-state panel, which
// contains no rows.
QList<PromptRow *> CustomPromptsTab::rows() const
{
    return m_list ? m_list->findChildren<PromptRow *>() : QList<PromptRow *>{};
}

// Null when no row has this id.
PromptRow *CustomPromptsTab::row(const QString &id) const
{
    for (PromptRow *found : rows())
        if (found->promptId() == id)
            return found;
    return nullptr;
}

// Drops the old header and list and builds new ones, so pointers to rows or buttons taken earlier
// must not be used afterwards.
void CustomPromptsTab::rebuild()
{
    // The pointers are passed by address so that they can be cleared. The `m_list` test below
    // relies on this, since the loading path creates no list.
    retireCalloutTabViews({&m_body, &m_list});
    auto *column = static_cast<QVBoxLayout *>(layout());
    // The loader appears only before the first state arrives; a later reload keeps the prompts on
    // screen. Without a state and without loading, the full view is built with no prompts.
    const bool waiting = m_provider.loading() && !m_provider.state();
    if (waiting) {
        m_body = calloutTabLoadingBody(kLoadingText, kLoaderSize);
    } else {
        m_body = buildFull();
    }
    m_body->setObjectName(QStringLiteral("custom-prompts-body"));
    // Inserting at 0 moves the result box to index 1, which is why the list goes in at 2, ahead of
    // the stretch.
    column->insertWidget(0, m_body);
    // Hides the parent box and not just the line, because the box also contains the gap below it.
    m_resultLine->parentWidget()->setVisible(!waiting);
    if (m_list)
        column->insertWidget(2, m_list);
}

// Returns only the header; the list or the empty panel is left in `m_list` for `rebuild()` to
// place below the result line.
QWidget *CustomPromptsTab::buildFull()
{
    const std::optional<CalloutRulesState> &state = m_provider.state();
    const QList<CustomPrompt> prompts = state ? state->customPrompts : QList<CustomPrompt>{};
    const bool saving = m_provider.saving();

    auto *trailing = new QWidget;
    auto *buttons = new QHBoxLayout(trailing);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    // Gets no callback while a save is running; the signal when the state changes rebuilds it with
    // the current one.
    CustomButton *library =
        calloutTextButton(kLibraryLabel, saving ? nullptr : std::function<void()>([this] { _openLibrary(); }),
                          false, ButtonSize::Medium);
    library->setObjectName(QStringLiteral("custom-prompts-library"));
    buttons->addWidget(library);
    addZoomedSpacing(buttons, kButtonGap);
    // Stays empty during a save or once `kMaxPrompts` is reached, so at the limit the button has
    // nothing to call.
    std::function<void()> add;
    if (!saving && prompts.size() < kMaxPrompts)
        add = [this] { _openEditor(); };
    auto *addButton = new CalloutAddButton(kAddLabel, add);
    addButton->setObjectName(QStringLiteral("custom-prompts-add"));
    buttons->addWidget(addButton);
    auto *header = new CalloutSectionHeader(kTitle, kSubtitle, trailing);

    if (prompts.isEmpty()) {
        auto *empty = new CalloutEmptyState(kEmptyTitle, kEmptyBody);
        empty->setObjectName(QStringLiteral("custom-prompts-empty"));
        m_list = empty;
    } else {
        QList<QWidget *> rows;
        for (const CustomPrompt &prompt : prompts)
            rows.append(promptRow(prompt));
        auto *group = new SettingsGroup(std::nullopt, rows);
        group->setObjectName(QStringLiteral("custom-prompts-group"));
        m_list = group;
    }
    return header;
}

// The edit and delete callbacks hold their own copy of the prompt, so they do not depend on the
// provider's list, which can change while the row is shown.
QWidget *CustomPromptsTab::promptRow(const CustomPrompt &prompt)
{
    PromptRow::Actions actions;
    actions.onEdit = [this, prompt] { _openEditor(prompt); };
    actions.onDelete = [this, prompt] { _confirmDelete(prompt); };
    // Sends the enabled flag alone; the other fields stay unset in the change set.
    actions.onToggle = [this, id = prompt.id](bool on) {
        PromptChanges<CalloutTrigger> changes;
        changes.enabled = on;
        m_provider.updateCustomPrompt(id, changes, showsResult());
    };
    return new PromptRow(prompt, m_provider.saving(), m_preview, std::move(actions));
}

// Makes the callback that provider calls finish with: an empty error means success and shows
// `success`. The guarded pointer covers a tab that is closed before the provider answers.
std::function<void(const std::optional<QString> &)> CustomPromptsTab::showsResult(const QString &success)
{
    QPointer<CustomPromptsTab> self(this);
    return [self, success](const std::optional<QString> &error) {
        if (self)
            self->_showResult(error, success);
    };
}

// With `existing` the outcome is an update; without it a new prompt is created, even if
// `templatePrompt` filled the form. Nothing opens before the state is there, because the editor
// needs it for its overlap check.
void CustomPromptsTab::_openEditor(const std::optional<CustomPrompt> &existing,
                                   const std::optional<CustomPrompt> &templatePrompt)
{
    if (!m_provider.state())
        return;
    QPointer<CustomPromptsTab> self(this);
    // The state is copied into the inputs, so the editor compares against the prompts as they were
    // when it opened.
    showCustomPromptDialog(this, {existing, templatePrompt, *m_provider.state(), m_preview})
        .then([self, existing](const std::optional<CustomPromptResult> &result) {
            // `self` has to be tested first, since everything after it goes through the tab.
            if (!self || !result)
                return;
            if (!existing) {
                self->m_provider.createCustomPrompt(result->text, result->trigger, result->roles,
                                                    result->chime, result->quietGate, self->showsResult());
                return;
            }
            // An edit never sends the enabled flag: the switch owns it.
            PromptChanges<CalloutTrigger> changes;
            changes.text = result->text;
            changes.trigger = result->trigger;
            changes.roles = result->roles;
            changes.chime = result->chime;
            changes.quietGate = result->quietGate;
            self->m_provider.updateCustomPrompt(existing->id, changes, self->showsResult());
        });
}

// The two template kinds part here: a timed one opens in the editor and is stored only if the user
// saves it, while a conditional one is created at once with its own success text.
void CustomPromptsTab::_openLibrary()
{
    QPointer<CustomPromptsTab> self(this);
    showCalloutTemplateLibrary(this).then([self](const std::optional<CalloutTemplate> &chosen) {
        if (!self || !chosen)
            return;
        if (chosen->timedPrompt) {
            self->_openEditor(std::nullopt, chosen->timedPrompt);
            return;
        }
        // Reached only when the template has no timed prompt; without a rule either, nothing is
        // created.
        if (!chosen->conditionalRule)
            return;
        const CalloutTemplateRule &rule = *chosen->conditionalRule;
        self->m_provider.createConditionalPrompt(rule.roles, rule.text, rule.trigger, std::nullopt,
                                                 std::nullopt, self->showsResult(kAddedConditional));
    });
}

// Copies the id into the callback, because `prompt` is only a reference and the row behind it may
// have been rebuilt before the user answers.
void CustomPromptsTab::_confirmDelete(const CustomPrompt &prompt)
{
    QPointer<CustomPromptsTab> self(this);
    confirmCalloutDelete(this, kDeleteTitle, prompt.text).then([self, id = prompt.id](bool confirmed) {
        if (self && confirmed)
            self->m_provider.deleteCustomPrompt(id, self->showsResult());
    });
}

void CustomPromptsTab::_showResult(const std::optional<QString> &error, const QString &success)
{
    if (error)
        m_result->show(*error, true);
    else
        m_result->show(success);
}

// Each button closes the dialog with its own answer, false for Cancel and true for Delete. An
// empty QVariant also converts to false, so closing without an answer does not delete.
QFuture<bool> confirmCalloutDelete(QWidget *context, const QString &title, const QString &text)
{
    const CalloutDialogCloser cancelCloser(false);
    CustomButton *cancel = cancelCloser.bind(
        calloutTextButton(QStringLiteral("Cancel"), cancelCloser.action(), false, ButtonSize::Medium));
    cancel->setObjectName(QStringLiteral("callout-delete-cancel"));
    const CalloutDialogCloser deleteCloser(true);
    CustomButton *remove = deleteCloser.bind(
        calloutTextButton(QStringLiteral("Delete"), deleteCloser.action(), true, ButtonSize::Medium));
    remove->setObjectName(QStringLiteral("callout-delete-confirm"));
    auto *body = new StyledText(promptQuoted(text));
    body->followStyle(&AppTextStyles::body);
    SettingsDialogOptions options;
    options.title = title;
    options.content = body;
    options.actions = {cancel, settingsDialogGap(), remove};
    auto *dialog = new SettingsDialog(options);
    dialog->setObjectName(QStringLiteral("callout-delete-dialog"));
    DialogRoute::Options route;
    route.barrierColor = AppTheme::darkTheme()->customDialog().barrierColor;
    return DialogRoute::open(context, dialog, route).then([](const QVariant &answer) {
        return answer.toBool();
    });
}

} // namespace kestrevan
