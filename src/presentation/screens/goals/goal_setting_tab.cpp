/*
 * Switches between two goal tabs stacked in one column by showing one and hiding the other. Chip
 * clicks, keys and tour stops all end in animateTo, which changes the index at once and restarts a
 * single-shot timer; when the timer fires, the tab is logged unless it was the last one logged.
 * The first show queues a report of its own, so the opening tab is logged without a switch.
 */
#include "presentation/screens/goals/goal_setting_tab.h"

#include "core/theme/ui_scale.h"
#include "core/tour/tour_stops.h"
#include "core/utils/timer.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/screens/goals/custom_goal_setting.h"
#include "presentation/screens/goals/suggested_goal_setting.h"
#include "presentation/widgets/goals/goal_kit.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

// The tab a tour stop shows, or -1 when it shows none of the two.
int tabForStop(int stop)
{
    // Stop 9 gives tab 0 and stop 10 gives tab 1; a stop outside 8 to 13 gives -1, which leaves
    // the selected tab as it is.
    if (stop == 8 || stop == 9)
        return 0;
    if (stop >= 10 && stop <= 13)
        return 1;
    return -1;
}

} // namespace

GoalSettingTab::GoalSettingTab(GoalsContext context, LogEvent logEvent, QWidget *parent)
    : QWidget(parent), m_context(std::move(context)), m_logEvent(std::move(logEvent)),
      m_settle(new Timer(this))
{
    setObjectName(QStringLiteral("goal-setting-tab"));
    setFocusPolicy(Qt::StrongFocus);
    m_settle->setSingleShot(true);
    connect(m_settle, &Timer::timeout, this, &GoalSettingTab::onSettled);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_chips =
        new GoalModeChips({QStringLiteral("Suggested goal setting"), QStringLiteral("Custom goal setting")},
                          m_index, [this](int index) { animateTo(index); },
                          {GoalsTour::suggestedTab().debugLabel(), GoalsTour::customTab().debugLabel()});
    column->addWidget(m_chips);
    auto *gap = new QWidget;
    gap->setObjectName(QStringLiteral("goal-setting-tab-gap"));
    UiScale::follow(gap, [gap] { gap->setFixedHeight(zoomedPx(kGap)); });
    column->addWidget(gap);
    m_suggested = new SuggestedGoalSetting(m_context);
    m_custom = new CustomGoalSetting(m_context);
    column->addWidget(m_suggested);
    column->addWidget(m_custom);
    // Hidden, the Custom tab takes no space and its animations stop.
    m_custom->hide();

    // Must come last: setTour uses the chips and can call animateTo, which needs both tabs and the
    // timer.
    setTour(m_context.tour);
}

GoalSettingTab::~GoalSettingTab()
{
    // Stops tour notifications before the members they use are destroyed. m_tour is a QPointer, so
    // it is null if the tour was deleted first.
    if (m_tour)
        disconnect(m_tour, nullptr, this, nullptr);
}

bool GoalSettingTab::isSwitching() const
{
    return m_settle->isActive();
}

void GoalSettingTab::animateTo(int index)
{
    // m_index already holds the target while a switch settles, so asking for the same tab again
    // does not restart the wait.
    if (index < 0 || index > 1 || index == m_index)
        return;
    m_index = index;
    m_chips->setSelectedIndex(index);
    m_suggested->setVisible(index == 0);
    m_custom->setVisible(index == 1);
    // A switch started during another one restarts the wait: one report for the settled tab.
    m_settle->start(kSwitchDuration);
}

void GoalSettingTab::setTour(TourProvider *tour)
{
    // Without this check the same tour would be detached and attached again, and its current stop
    // applied a second time.
    if (tour == m_tour)
        return;
    if (m_tour) {
        disconnect(m_tour, nullptr, this, nullptr);
        if (m_chips->chip(0))
            m_tour->anchors().detach(m_chips->chip(0));
        if (m_chips->chip(1))
            m_tour->anchors().detach(m_chips->chip(1));
    }
    m_tour = tour;
    if (!m_tour)
        return;
    m_tour->anchors().attach(m_chips->chip(0), GoalsTour::suggestedTab());
    m_tour->anchors().attach(m_chips->chip(1), GoalsTour::customTab());
    connect(m_tour, &ChangeNotifier::changed, this, &GoalSettingTab::onTourChanged);
    onTourChanged();
}

void GoalSettingTab::onTourChanged()
{
    if (!m_tour || !m_tour->isActive())
        return;
    const int tab = tabForStop(m_tour->stopIndex());
    if (tab >= 0 && tab != m_index)
        animateTo(tab);
}

void GoalSettingTab::onSettled()
{
    report();
}

void GoalSettingTab::report()
{
    // If tab 0 was logged and the user goes to 1 and back within the wait, m_index equals
    // m_lastReported again and nothing is logged.
    if (m_index == m_lastReported)
        return;
    m_lastReported = m_index;
    if (m_logEvent)
        m_logEvent(m_index == 0 ? QStringLiteral("tab_sgset_gsetting") : QStringLiteral("tab_cgset_gsetting"),
                   {});
}

bool GoalSettingTab::event(QEvent *event)
{
    if (event->type() == QEvent::Show && !m_shownOnce) {
        m_shownOnce = true;
        // The switching keys reach this widget only while it or a child that passes them on has
        // the focus.
        setFocus(Qt::OtherFocusReason);
        // The first frame: after this turn of the event loop has painted the block.
        QPointer<GoalSettingTab> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                // A switch already under way, such as one started by a tour stop, reports through
                // the timer instead.
                if (self && !self->isSwitching())
                    self->report();
            },
            Qt::QueuedConnection);
    }
    // Keys are taken here and not in keyPressEvent, because QWidget::event uses Tab and Shift+Tab
    // to move the focus before keyPressEvent would see them.
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool GoalSettingTab::handleKey(QKeyEvent *event)
{
    // Repeats are not handled here, so holding Left does not flip the tabs back and forth.
    if (event->isAutoRepeat())
        return false;
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Two tabs: every switching key selects the other one.
        animateTo(1 - m_index);
        return true;
    case Qt::Key_Down:
        if (m_index != 1)
            return false;
        focusNextChild();
        return true;
    default:
        return false;
    }
}

} // namespace kestrevan
