/*
 * Assembles the goals screen from the header and the tab block and runs the launch button. A press
 * goes through onLaunchPressed and startLaunch to the launch service, and the result comes back to
 * onLaunchDone; meanwhile updateButton rebuilds the label and action on each change of the goals
 * provider. The launch callback holds a QPointer to the screen, so a result that arrives after the
 * screen is gone is only written to the debug output. Events from the tabs and the scroll handler
 * leave through logEvent.
 */
#include "presentation/screens/goals/goals_screen.h"

#include "core/errors/error_sink.h"
#include "core/errors/error_text.h"
#include "core/errors/stack_trace.h"
#include "core/theme/ui_scale.h"
#include "core/utils/section_scroll_analytics.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/screens/goals/goal_setting_tab.h"
#include "presentation/screens/goals/goals_header.h"
#include "presentation/widgets/common/section_scroll_widgets.h"
#include "presentation/widgets/custom/app_snack_bar.h"

#include <QDebug>
#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

// The controller passes the launcher's failure on as its text, so the text counts too.
bool isSteamNotRunning(const std::exception_ptr &error)
{
    // The pointer must hold an exception, as rethrowing a null one is undefined; onLaunchDone
    // returns on null before it asks.
    try {
        std::rethrow_exception(error);
    } catch (const SteamNotRunningException &) {
        return true;
    } catch (const std::exception &e) {
        return QString::fromStdString(e.what()) == SteamNotRunningException::kMessage;
    } catch (...) {
        return false;
    }
}

} // namespace

QString GoalsScreen::launchLabel(LaunchGameState state)
{
    switch (state) {
    case LaunchGameState::ready:
        return QStringLiteral("Launch Game");
    case LaunchGameState::launching:
        return QStringLiteral("Launching...");
    case LaunchGameState::running:
        return QStringLiteral("Launched");
    case LaunchGameState::error:
        return QStringLiteral("Launch failed");
    }
    // Reached only for a value outside the four states, which the switch does not cover.
    return QStringLiteral("Launch Game");
}

GoalsScreen::GoalsScreen(GoalsScreenServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_openedAt(Clock::instance().now())
{
    setObjectName(QStringLiteral("goals-screen"));
    // From here on m_services.launch can be called without a test. The default holds the provider
    // weakly; if it is gone at the press, nothing is launched and `done` is not called.
    if (!m_services.launch) {
        QPointer<GoalSettingProvider> goals = m_services.context.goals;
        m_services.launch = [goals](GoalsScreenServices::Done done) {
            if (goals)
                goals->launch(std::nullopt, std::move(done));
        };
    }
    if (m_services.logScreenView)
        m_services.logScreenView(QStringLiteral("gsettings"));
    logEvent(QStringLiteral("tab_gsetting_open"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Starts without an action, so the button is disabled until updateButton at the end of the
    // constructor applies the real state.
    m_header = new GoalsHeader(launchLabel(LaunchGameState::ready), {}, m_services.location,
                               m_services.coachedSessionCue);
    column->addWidget(m_header);
    auto *gap = new QWidget;
    gap->setObjectName(QStringLiteral("goals-screen-gap"));
    UiScale::follow(gap, [gap] { gap->setFixedHeight(zoomedPx(kGap)); });
    column->addWidget(gap);
    m_tabs =
        new GoalSettingTab(m_services.context, [this](const QString &name, const QVariantMap &parameters) {
            logEvent(name, parameters);
        });
    column->addWidget(m_tabs);
    column->addStretch(1);
    if (m_services.context.tour)
        m_header->attachAnchors(m_services.context.tour->anchors());

    m_scrollContext = new WidgetScrollViewContext(this);
    // The handler measures the header and the tabs as its two sections, so both must exist by now.
    m_scrollAnalytics = new SectionScrollAnalyticsHandler(
        QString::fromLatin1(scroll_events::kGoals),
        {SectionKey{QStringLiteral("goals_header"), m_header},
         SectionKey{QStringLiteral("goals_tabs"), m_tabs}},
        [this](const QString &name, const QVariantMap &parameters) { logEvent(name, parameters); },
        SectionScrollAnalyticsHandler::emptyParamsBuilder, this);

    if (m_services.context.goals)
        connect(m_services.context.goals, &ChangeNotifier::changed, this, &GoalsScreen::updateButton);
    // The signal only tells of later changes; this call picks up the state the provider already
    // has.
    updateButton();
}

GoalsScreen::~GoalsScreen()
{
    // Runs while the header, the tabs and m_services still exist: the child widgets are deleted
    // only afterwards, in the base class destructor.
    m_scrollAnalytics->detach();
    const auto duration =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::instance().now() - m_openedAt);
    logEvent(QStringLiteral("tab_gsetting_close"),
             {{QStringLiteral("duration_ms"), qint64(duration.count())}});
}

void GoalsScreen::logEvent(const QString &name, const QVariantMap &parameters)
{
    if (m_services.logEvent)
        m_services.logEvent(name, parameters);
}

bool GoalsScreen::event(QEvent *event)
{
    // After the first frame, and whenever the screen moves under another scrollable.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        QPointer<GoalsScreen> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->attachScrollAnalytics();
            },
            Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

void GoalsScreen::attachScrollAnalytics()
{
    m_scrollAnalytics->attach(m_scrollContext);
}

void GoalsScreen::updateButton()
{
    // An injected launchState wins over the provider, and with neither the button stays at ready.
    LaunchGameState state = LaunchGameState::ready;
    if (m_services.launchState)
        state = m_services.launchState();
    else if (m_services.context.goals)
        state = m_services.context.goals->launchState();
    std::function<void()> action;
    // In the other states the action stays empty, which disables the button, so a second launch
    // cannot be started from it while one is running.
    if (state == LaunchGameState::ready) {
        action = [this] { onLaunchPressed(); };
    }
    m_header->setButton(launchLabel(state), std::move(action));
}

void GoalsScreen::onLaunchPressed()
{
    // Catches only what is thrown while the launch is being started; a later failure arrives
    // through the callback in startLaunch. The tour has its own try block below, so it hears of
    // the press even when the start throws.
    try {
        startLaunch();
    } catch (const std::exception &e) {
        reportPressError(QString::fromStdString(e.what()));
    }
    try {
        if (m_services.context.tour)
            m_services.context.tour->notifyAnchorActionTaken(14);
    } catch (const std::exception &e) {
        reportPressError(QString::fromStdString(e.what()));
    }
}

// Handles exceptions thrown during a press. The error sink gets the bare text, while the debug
// output and the session log get the line with its prefix.
void GoalsScreen::reportPressError(const QString &error)
{
    const QString line = QStringLiteral("Error launching game: ") + error;
    qDebug().noquote() << line;
    if (m_services.errors)
        m_services.errors->recordError(error, currentStackTrace());
    if (m_services.sessionLog)
        m_services.sessionLog(line, QStringLiteral("goals_screen"));
}

void GoalsScreen::startLaunch()
{
    qDebug().noquote() << "[UI] Launch button pressed";
    // Not awaited: the controller moves the launch state and the button follows its notifications.
    QPointer<GoalsScreen> self(this);
    m_services.launch([self](const std::exception_ptr &error) {
        if (self)
            self->onLaunchDone(error);
        else if (!error)
            qDebug().noquote() << "[UI] Launch completed successfully";
        else
            qDebug().noquote() << "[UI] Launch failed:" << errorText(error);
    });
}

void GoalsScreen::onLaunchDone(const std::exception_ptr &error)
{
    if (!error) {
        qDebug().noquote() << "[UI] Launch completed successfully";
        return;
    }
    // This expected case gets its own message and no session log entry; other failures are logged
    // with a stack trace below.
    if (isSteamNotRunning(error)) {
        qDebug().noquote() << "[UI] Steam not running";
        showSnackBar(SteamNotRunningException::kMessage, kSteamSnackDuration);
        return;
    }
    const QString text = errorText(error);
    const QString stack = currentStackTrace();
    qDebug().noquote() << "[UI] Launch failed: " + text;
    qDebug().noquote() << "[UI] Stack trace: " + stack;
    const QString logLine = QStringLiteral("UI launch error: ") + text + QLatin1Char('\n') + stack;
    if (m_services.sessionLog)
        m_services.sessionLog(logLine, QStringLiteral("ERROR"));
    // Comes after the logging, so a failure that arrives while the screen is hidden, when no snack
    // bar appears, still leaves its trace.
    showSnackBar(QStringLiteral("Failed to launch: ") + text, kFailureSnackDuration);
}

void GoalsScreen::showSnackBar(const QString &message, std::chrono::milliseconds duration)
{
    // Only while the screen is shown.
    if (!isVisible())
        return;
    appMessageSnackBar(message, duration)->showIn(this);
}

} // namespace kestrevan
