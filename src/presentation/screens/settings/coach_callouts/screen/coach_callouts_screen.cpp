/*
 * Builds the callouts settings page and decides whether the user may leave its built-in tab while
 * changes are staged. The provider holds the data: its change signal refreshes the counts in the
 * tab labels, and a tab's view is built anew when the tab is shown. Taps that leave the built-in
 * tab and the history's back moves meet in _guardUnsaved, which answers through a callback, at
 * once or after a dialog. That answer can come when the screen is already gone, so the callbacks
 * check guarded pointers before they touch it.
 */
#include "presentation/screens/settings/coach_callouts/screen/coach_callouts_screen.h"

#include "core/navigation/navigation_history.h"
#include "core/theme/app_theme.h"
#include "data/datasources/remote/coach_callouts_remote_datasource.h"
#include "presentation/providers/coach_callouts_provider.h"
#include "presentation/screens/settings/coach_callouts/builtin/builtin_callouts_tab.h"
#include "presentation/screens/settings/coach_callouts/conditional/conditional_rules_tab.h"
#include "presentation/screens/settings/coach_callouts/timed/custom_prompts_tab.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_text_button.h"
#include "presentation/screens/settings/widget/result_line.h"
#include "presentation/screens/settings/widget/settings_dialog.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/widgets/coach_callouts/callout_icon.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/motion/swap_content.h"
#include "presentation/widgets/motion/sweep_relay.h"

#include <QVBoxLayout>

namespace kestrevan {

namespace {

// These values are the dialog's results, and _guardUnsaved compares the answer with them. A
// dismissal has no value and reads as an empty string, so it takes the same branch as cancel.
const QString kGuardCancel = QStringLiteral("cancel");
const QString kGuardDiscard = QStringLiteral("discard");
const QString kGuardSave = QStringLiteral("save");

// A tab's segment and its content share this key, such as "callouts-tab-1" for the timed prompts.
QString calloutsTabKey(int index)
{
    return QStringLiteral("callouts-tab-") + QString::number(index);
}

// Three timed prompts give "Timed prompts · 3"; zero leaves the bare label.
QString calloutsTabLabel(const QString &label, int count)
{
    return count >= 1 ? label + QStringLiteral(" \u00B7 ") + QString::number(count) : label;
}

// Asks what to do with the staged changes: "cancel", "discard" or "save"; a dismissal gives none.
QFuture<QVariant> askAboutUnsaved(QWidget *context, int count)
{
    // A button needs its action when it is built, so the closer hands that out first and is bound
    // to the finished button afterwards.
    const CalloutDialogCloser keepCloser(kGuardCancel);
    CustomButton *keep = keepCloser.bind(
        calloutTextButton(CoachCalloutsScreen::kKeepEditing, keepCloser.action(), false, ButtonSize::Medium));
    keep->setObjectName(QStringLiteral("unsaved-keep"));
    const CalloutDialogCloser discardCloser(kGuardDiscard);
    CustomButton *discard = discardCloser.bind(
        calloutTextButton(CoachCalloutsScreen::kDiscard, discardCloser.action(), true, ButtonSize::Medium));
    discard->setObjectName(QStringLiteral("unsaved-discard"));
    const CalloutDialogCloser saveCloser(kGuardSave);
    CustomButton *save =
        saveCloser.bind(CustomButton::primary(saveCloser.action(), {.text = CoachCalloutsScreen::kSave}));
    save->setObjectName(QStringLiteral("unsaved-save"));
    SettingsDialogOptions options;
    options.title = CoachCalloutsScreen::kUnsavedTitle;
    options.body = CoachCalloutsScreen::unsavedMessage(count);
    options.actions = {keep, settingsDialogGap(), discard, settingsDialogGap(), save};
    auto *dialog = new SettingsDialog(options);
    dialog->setObjectName(QStringLiteral("unsaved-callouts-dialog"));
    DialogRoute::Options route;
    route.barrierColor = AppTheme::darkTheme()->customDialog().barrierColor;
    return DialogRoute::open(context, dialog, route);
}

} // namespace

CoachCalloutsScreen::CoachCalloutsScreen(CoachCalloutsScreenServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_tabRelay(new SweepRelay(this))
{
    setObjectName(QStringLiteral("coach-callouts-screen"));
    if (m_services.logScreenView)
        m_services.logScreenView(kScreenName);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    addZoomedSpacing(column, kTopSpace);
    m_header = new SettingsHeader(kEyebrow, kTitle, kSubtitle, kRevealKey);
    column->addWidget(m_header);
    addZoomedSpacing(column, kTabBarGap);
    m_tabBar = new CalloutSegmentBar(segmentsFor(0, 0), m_selected, m_tabRelay,
                                     [this](int index) { selectTab(index); });
    column->addWidget(m_tabBar);
    addZoomedSpacing(column, kContentGap);
    m_content = new SwapContent(buildTab(m_selected), calloutsTabKey(m_selected));
    column->addWidget(m_content);
    addZoomedSpacing(column, kBottomSpace);
    column->addStretch(1);

    // The signal reports later changes only, so updateCounts also runs once directly. It writes to
    // the tab bar, which must exist by then.
    if (m_services.provider)
        connect(m_services.provider, &ChangeNotifier::changed, this, &CoachCalloutsScreen::updateCounts);
    updateCounts();

    m_history = m_services.history;
    if (m_history) {
        QPointer<CoachCalloutsScreen> self(this);
        // The history gets its answer through the callback. With the screen gone there is nothing
        // left to guard, so the move is let through.
        m_history->setBackGuard(this, [self](std::function<void(bool)> answer) {
            if (!self)
                answer(true);
            else
                self->_guardUnsaved(std::move(answer));
        });
    }

    // After the first frame, while the screen is still shown.
    QPointer<CoachCalloutsScreen> self(this);
    // Queued on this object, so the load starts from the event loop and not inside the
    // constructor, and Qt drops the call if the screen is deleted first.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->m_services.provider)
                self->m_services.provider->loadRules(false);
        },
        Qt::QueuedConnection);
}

CoachCalloutsScreen::~CoachCalloutsScreen()
{
    // The child widgets are deleted later, by the QWidget destructor, so whatever must go before
    // them has to be deleted in this body.
    if (m_history)
        m_history->clearBackGuard(this);
    // The relay goes before the chips that follow it.
    delete m_tabRelay;
    m_tabRelay = nullptr;
}

QString CoachCalloutsScreen::unsavedMessage(int count)
{
    return QStringLiteral("You have ") + QString::number(count) + QStringLiteral(" built-in callout change") +
           (count == 1 ? QString() : QStringLiteral("s")) +
           QStringLiteral(" that are not saved yet. Save them, or discard them?");
}

// The order fixes what an index means: buildTab must make the matching view for 0, 1 and 2. The
// built-in tab shows no count.
QList<CalloutSegment> CoachCalloutsScreen::segmentsFor(int timedPrompts, int conditionalPrompts)
{
    return {
        {calloutsTabKey(0), QStringLiteral("Built-in callouts"), callout_icons::recordVoiceOverOutlined},
        {calloutsTabKey(1), calloutsTabLabel(QStringLiteral("Timed prompts"), timedPrompts),
         callout_icons::alarmAddOutlined},
        {calloutsTabKey(2), calloutsTabLabel(QStringLiteral("Conditional rules"), conditionalPrompts),
         callout_icons::ruleOutlined},
    };
}

QWidget *CoachCalloutsScreen::tabView() const
{
    return m_content->currentChild();
}

void CoachCalloutsScreen::updateCounts()
{
    int timed = 0;
    int conditional = 0;
    // Without a provider or its state both counts stay 0, and the labels show no number.
    if (m_services.provider && m_services.provider->state()) {
        timed = int(m_services.provider->state()->customPrompts.size());
        conditional = int(m_services.provider->state()->conditionalPrompts.size());
    }
    m_tabBar->setSegments(segmentsFor(timed, conditional));
}

QWidget *CoachCalloutsScreen::buildTab(int index)
{
    QWidget *tab = nullptr;
    // The tab classes take the provider by reference, so without one an empty widget stands in.
    if (!m_services.provider)
        tab = new QWidget;
    else if (index == 1)
        tab = new CustomPromptsTab(*m_services.provider, m_services.preview);
    else if (index == 2)
        tab = new ConditionalRulesTab(*m_services.provider, m_services.preview);
    else
        tab = new BuiltinCalloutsTab(*m_services.provider, m_services.preview);
    // Every tab takes the screen's full width.
    tab->setSizePolicy(QSizePolicy::Expanding, tab->sizePolicy().verticalPolicy());
    return tab;
}

void CoachCalloutsScreen::selectTab(int index)
{
    if (index == m_selected)
        return;
    // Only a move off tab 0 is guarded: going from 0 to 2 asks first, while 1 to 2 or 2 to 0
    // switches at once.
    if (m_selected != 0 || index == 0) {
        showTab(index);
        return;
    }
    QPointer<CoachCalloutsScreen> self(this);
    _guardUnsaved([self, index](bool leave) {
        if (self && leave)
            self->showTab(index);
    });
}

// Switches without asking, so a caller leaving the built-in tab must have passed the guard. A
// refused move never gets here and leaves m_selected as it was.
void CoachCalloutsScreen::showTab(int index)
{
    m_selected = index;
    m_tabBar->setSelectedIndex(index);
    m_content->setChild(buildTab(index), calloutsTabKey(index));
}

// Each path ends by calling done: directly when nothing is staged, otherwise from the dialog's
// answer or the save's callback. Callers must therefore cope with an answer that comes before this
// returns.
void CoachCalloutsScreen::_guardUnsaved(std::function<void(bool leave)> done)
{
    CoachCalloutsProvider *provider = m_services.provider;
    if (!provider || !provider->hasUnsavedChanges()) {
        done(true);
        return;
    }
    // No context object: a screen torn down under its open dialog still hears the answer (as
    // "stay"), so the history is never left asking.
    QPointer<CoachCalloutsScreen> self(this);
    QPointer<CoachCalloutsProvider> source(provider);
    askAboutUnsaved(this, provider->pendingBuiltinCount()).then([self, source, done](const QVariant &answer) {
        // The provider can go too while the dialog is open, and then there is nothing left to
        // discard or save.
        if (!self || !source) {
            done(false);
            return;
        }
        const QString choice = answer.toString();
        if (choice == kGuardDiscard) {
            source->discardPending();
            done(true);
            return;
        }
        if (choice != kGuardSave) {
            done(false);
            return;
        }
        // The answer waits for the save: no error gives true, while an error text gives false and
        // keeps the user here.
        source->savePending([self, done](const std::optional<QString> &error) {
            if (error) {
                logCoachCallouts(QStringLiteral("[CoachCallouts] save before leaving failed: ") + *error);
                // The cast gives null when another tab's view is shown by now, and then the error
                // is only logged.
                if (self)
                    if (auto *builtin = qobject_cast<BuiltinCalloutsTab *>(self->tabView()))
                        builtin->result()->show(*error, true);
            }
            done(!error);
        });
    });
}

} // namespace kestrevan
