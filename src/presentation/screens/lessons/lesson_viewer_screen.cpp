/*
 * Takes a lesson page from its signed address to a finished load or an error with a retry. start()
 * runs once after the first show and either loads the given address, has refreshUrl() ask for a
 * new one, or fails; applyRenewal() handles the answer. These methods first set the shared state
 * (m_currentUrl, m_webViewGeneration, m_loading, m_error) and then call sync(), which brings the
 * page, the error panel and the overlay in line with it. Page callbacks, a ready-state poll and a
 * watchdog timer report how the load goes.
 */
#include "presentation/screens/lessons/lesson_viewer_screen.h"

#include "core/navigation/app_route_paths.h"
#include "core/theme/lesson_styles.h"
#include "core/utils/app_lifecycle.h"
#include "core/utils/signed_url.h"
#include "core/utils/timer.h"
#include "platform/url_launcher.h"
#include "presentation/providers/lessons_provider.h"
#include "presentation/screens/lessons/coming_soon_dialog.h"
#include "presentation/screens/lessons/lesson_back_chip.h"
#include "presentation/screens/lessons/lesson_error_panel.h"
#include "presentation/screens/lessons/lesson_navigation_policy.h"
#include "presentation/screens/lessons/viewer_loading_overlay.h"
#include "presentation/widgets/custom/dialog_route.h"

#include <QDebug>
#include <QEvent>
#include <QPainter>

#include <utility>

namespace kestrevan {

namespace {

constexpr QPoint kLessonBackChipOffset{12, 10};

// Without a lifecycle or a known state the window counts as visible, so the poll runs.
bool lessonWindowHidden(const AppLifecycle *lifecycle)
{
    if (!lifecycle || !lifecycle->state())
        return false;
    const LifecycleState state = *lifecycle->state();
    return state == LifecycleState::Hidden || state == LifecycleState::Paused || state == LifecycleState::Detached;
}

// Picks the text for a renewal that brought no address. Only an expired lesson may show the
// answer's own message; a missing answer, or one marked usable but without an address, reads as
// unavailable.
QString renewalError(const std::optional<LessonFetchResult> &answer)
{
    if (!answer)
        return LessonViewerScreen::kUnavailable;
    switch (answer->availability) {
    case LessonAvailability::Generating:
        return LessonViewerScreen::kGenerating;
    case LessonAvailability::Expired:
        return answer->message.value_or(LessonViewerScreen::kExpired);
    default:
        return LessonViewerScreen::kUnavailable;
    }
}

} // namespace

LessonViewerScreen::LessonViewerScreen(QString matchId, QString viewerUrl, LessonViewerServices services,
                                       QWidget *parent)
    : QWidget(parent), m_matchId(std::move(matchId)), m_viewerUrl(std::move(viewerUrl)),
      m_services(std::move(services)), m_clock(m_services.clock),
      m_errorPanel(new LessonErrorPanel([this] { refreshUrl(); }, this)),
      m_overlay(new ViewerLoadingOverlay(this)),
      m_backChip(new LessonBackChip([this] { goBack(); }, this))
{
    setObjectName(QStringLiteral("LessonViewerScreen"));
    // A child that isn't hidden explicitly would appear together with its parent.
    m_errorPanel->hide();
    if (m_services.lifecycle)
        connect(m_services.lifecycle, &AppLifecycle::stateChanged, this, [this] { updatePollGate(); });
    sync();
}

LessonViewerScreen::~LessonViewerScreen()
{
    // The page goes first, while its view is still a child of this screen.
    m_page.reset();
}

bool LessonViewerScreen::isReadyPollRunning() const
{
    return m_readyPollTimer && m_readyPollTimer->isActive();
}

bool LessonViewerScreen::isLoadTimeoutArmed() const
{
    return m_loadTimeout && m_loadTimeout->isActive();
}

QWidget *LessonViewerScreen::webViewWidget() const
{
    return m_page ? m_page->widget() : nullptr;
}

// The size comes from the window, not from this widget, which is why eventFilter() also follows
// the window's resizes.
QRect LessonViewerScreen::layerBox() const
{
    return QRect(QPoint(0, 0), window()->size());
}

void LessonViewerScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The screen may sit in another window at a later show, so the filter moves along. When the
    // screen is the window itself, resizeEvent() is enough.
    if (QWidget *host = window(); host != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = host;
        if (host != this)
            host->installEventFilter(this);
    }
    layoutLayers();
    // Later shows only lay out again; they don't restart the load.
    if (!m_started) {
        m_started = true;
        // After the first frame: the screen shows before anything loads.
        QMetaObject::invokeMethod(this, [this] { start(); }, Qt::QueuedConnection);
    }
}

void LessonViewerScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutLayers();
}

bool LessonViewerScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The window already has its new size when this event arrives, so layerBox() reads the current
    // value.
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        layoutLayers();
    return QWidget::eventFilter(watched, event);
}

void LessonViewerScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(lessonViewerStyle().background));
}

void LessonViewerScreen::start()
{
    if (!m_services.webView || !m_services.webView->isAvailable()) {
        fail(kUnavailable);
        return;
    }
    // An address that is no longer usable is renewed before a page is created, which spares a load
    // bound to fail.
    if (!signedUrlIsUsable(m_viewerUrl)) {
        refreshUrl();
        return;
    }
    if (!lessonUrlIsLoadable(QUrl(m_viewerUrl), m_services.allowLoopbackHttp)) {
        qWarning().noquote() << "[LessonViewer] refused a lesson page that is not https:"
                             << lessonUrlForLog(QUrl(m_viewerUrl));
        fail(kUnavailable);
        return;
    }
    m_currentUrl = m_viewerUrl;
    armLoadTimeout();
    sync();
}

// Serves both the retry button and onHttpError(). The error is cleared first, so the overlay
// replaces the panel while the answer is awaited.
void LessonViewerScreen::refreshUrl()
{
    m_loading = true;
    m_error.reset();
    sync();
    if (!m_services.lessons) {
        // The empty answer is posted, so fail() runs after refreshUrl() has returned and not
        // inside its caller.
        QMetaObject::invokeMethod(this, [this] { applyRenewal(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    m_services.lessons->refreshAvailability(
        m_matchId, this, [this](const std::optional<LessonFetchResult> &answer) { applyRenewal(answer); });
}

void LessonViewerScreen::applyRenewal(const std::optional<LessonFetchResult> &answer)
{
    const QString url = answer && answer->review ? answer->review->viewerUrl : QString();
    if (url.isEmpty()) {
        fail(renewalError(answer));
        return;
    }
    if (!m_services.webView || !m_services.webView->isAvailable()) {
        fail(kUnavailable);
        return;
    }
    // A renewed URL skips the expiry test, but never the scheme test.
    if (!lessonUrlIsLoadable(QUrl(url), m_services.allowLoopbackHttp)) {
        qWarning().noquote() << "[LessonViewer] refused a renewed lesson page that is not https:"
                             << lessonUrlForLog(QUrl(url));
        fail(kUnavailable);
        return;
    }
    m_currentUrl = url;
    // The new generation forces a new page even if the renewed address equals the old one: "u#1"
    // becomes "u#2", which sync() sees as a different identity.
    ++m_webViewGeneration;
    m_loading = true;
    m_progress = 0;
    m_readyState.clear();
    armLoadTimeout();
    sync();
}

// Called at the start of a load and again at signs of progress, so the limit measures silence and
// not the total loading time.
void LessonViewerScreen::armLoadTimeout()
{
    if (!m_loadTimeout) {
        m_loadTimeout = m_clock ? new Timer(*m_clock, this) : new Timer(this);
        m_loadTimeout->setSingleShot(true);
        connect(m_loadTimeout, &Timer::timeout, this, &LessonViewerScreen::loadTimedOut);
    }
    m_loadTimeout->start(kLoadTimeout);
}

void LessonViewerScreen::loadTimedOut()
{
    if (!m_loading || m_error)
        return;
    // Tells how far the load got: progress 45 gives " at 45%", while no progress and a last state
    // of "loading" give " (page: loading)".
    QString suffix;
    if (m_progress > 0)
        suffix = QStringLiteral(" at %1%").arg(m_progress);
    else if (!m_readyState.isEmpty())
        suffix = QStringLiteral(" (page: %1)").arg(m_readyState);
    fail(QStringLiteral("The review stopped loading") + suffix
         + QStringLiteral(". Check your connection and try again."));
}

// Drops the former page's timer and leaves starting the new one to updatePollGate(), so a page
// created in a hidden window isn't polled until the window is visible again.
void LessonViewerScreen::startReadyPoll()
{
    cancelReadyPoll();
    m_readyPollTimer = m_clock ? new Timer(*m_clock, this) : new Timer(this);
    m_readyPollTimer->setInterval(kReadyPollInterval);
    connect(m_readyPollTimer, &Timer::timeout, this, &LessonViewerScreen::readyPollTick);
    updatePollGate();
}

void LessonViewerScreen::cancelReadyPoll()
{
    delete std::exchange(m_readyPollTimer, nullptr);
}

void LessonViewerScreen::updatePollGate()
{
    if (!m_readyPollTimer)
        return;
    // No half-second timer while nobody can see the page; the watchdog still runs.
    if (lessonWindowHidden(m_services.lifecycle))
        m_readyPollTimer->stop();
    else if (!m_readyPollTimer->isActive())
        m_readyPollTimer->start();
}

void LessonViewerScreen::readyPollTick()
{
    // Loads that end through loadStopped or full progress leave the timer running; it is removed
    // here at the next tick.
    if (!m_loading || m_error) {
        cancelReadyPoll();
        return;
    }
    if (!m_page)
        return;
    // The script answers later. Comparing the identity then drops a result that belongs to a page
    // replaced in the meantime.
    const QString identity = m_pageIdentity;
    m_page->evaluate(kReadyStateScript, this, [this, identity](const std::optional<QVariant> &result) {
        if (!result || identity != m_pageIdentity || !m_page)
            return;
        const QString state = result->toString();
        if (state.isEmpty())
            return;
        // A changed state counts as progress and restarts the watchdog; the same state again does
        // not, so a stuck page still times out.
        if (state != m_readyState) {
            m_readyState = state;
            armLoadTimeout();
        }
        // This ends the loading even when the engine reports neither a stop nor full progress.
        if (state == QLatin1String("complete") && m_loading) {
            cancelReadyPoll();
            stopLoading();
        }
    });
}

void LessonViewerScreen::stopLoading()
{
    if (m_loadTimeout)
        m_loadTimeout->stop();
    m_loading = false;
    sync();
}

void LessonViewerScreen::onProgress(int progress)
{
    if (progress >= 100 && m_loading) {
        stopLoading();
        return;
    }
    if (progress <= m_progress)
        return;
    // Shown in steps of five: 47 becomes 45. With 45 on display, 47 still restarts the watchdog
    // but leaves the overlay untouched.
    const int shown = progress - progress % 5;
    if (m_loading)
        armLoadTimeout();
    if (shown > m_progress) {
        m_progress = shown;
        m_overlay->setProgress(m_progress);
    }
}

void LessonViewerScreen::onLoadStopped()
{
    stopLoading();
}

void LessonViewerScreen::onLoadError(const platform::WebRequest &request, const platform::WebLoadError &error)
{
    // Errors in subframes, or where the frame is unknown, don't replace the lesson. The
    // self-cancel test comes first because it also uses up the remembered replay address.
    if (isSelfCancelled(request.url, &error) || !request.isMainFrame.value_or(false))
        return;
    qWarning().noquote() << "[LessonViewer] the lesson page failed to load:" << lessonUrlForLog(request.url)
                         << error.typeName;
    fail(kFailedToLoad);
}

void LessonViewerScreen::onHttpError(const platform::WebRequest &request, std::optional<int> statusCode)
{
    if (!request.isMainFrame.value_or(false) || isReplayNavigation(request.url) || isSelfCancelled(request.url, nullptr))
        return;
    // A missing status counts as 0 and is ignored like other values below 400.
    const int status = statusCode.value_or(0);
    if (status < 400)
        return;
    qWarning().noquote() << "[LessonViewer] the lesson page answered HTTP" << status;
    // A refused address is renewed without showing an error until the limit is reached.
    // refreshUrl() and applyRenewal() don't reset the counter, so a page that keeps answering with
    // errors can't renew forever.
    if (m_httpRefreshes < kMaxHttpRefreshes) {
        ++m_httpRefreshes;
        refreshUrl();
        return;
    }
    fail(QStringLiteral("This review link could not be opened (HTTP %1). Try again in a moment.").arg(status));
}

platform::NavigationDecision LessonViewerScreen::onNavigation(const platform::WebNavigation &navigation)
{
    using platform::NavigationDecision;
    // The dereferences below rely on the policy: it returns ComingSoon and OpenExternal only for a
    // navigation that has an address.
    switch (decideLessonNavigation(navigation, m_currentUrl.value_or(QString()))) {
    case LessonNavigation::ComingSoon:
        // Remembered so that isSelfCancelled() can recognise an error the engine may raise for the
        // navigation cancelled here.
        m_lastReplayUrl = navigation.url->toString();
        showComingSoon();
        return NavigationDecision::Cancel;
    case LessonNavigation::Allow:
        return NavigationDecision::Allow;
    case LessonNavigation::OpenExternal:
        if (!m_services.launcher || !m_services.launcher->openUrl(*navigation.url))
            qWarning().noquote() << "[LessonViewer] could not open" << lessonUrlForLog(*navigation.url);
        return NavigationDecision::Cancel;
    case LessonNavigation::Cancel:
        break;
    }
    return NavigationDecision::Cancel;
}

// Tells whether a failure stems from a navigation this screen stopped or from an abandoned load,
// neither of which is an error to show.
bool LessonViewerScreen::isSelfCancelled(const QUrl &url, const platform::WebLoadError *error)
{
    if (m_lastReplayUrl && url.toString() == *m_lastReplayUrl) {
        m_lastReplayUrl.reset(); // matches once
        return true;
    }
    return isReplayNavigation(url) || (error && isCancellationError(*error));
}

void LessonViewerScreen::showComingSoon()
{
    DialogRoute::open(this, new ComingSoonDialog, DialogRoute::Options{});
}

void LessonViewerScreen::goBack()
{
    if (m_services.canGoBack && m_services.canGoBack()) {
        if (m_services.goBack)
            m_services.goBack();
        return;
    }
    // With no history to return to, the chip leads to the analysis page of the same match.
    if (m_services.go)
        m_services.go(routes::withMatchId(routes::postgameAnalysis, m_matchId));
}

// Stops both timers before the error is set, so neither reports on a load that is over.
// m_currentUrl stays, and with it the expired-link hint.
void LessonViewerScreen::fail(const QString &message)
{
    cancelReadyPoll();
    if (m_loadTimeout)
        m_loadTimeout->stop();
    m_loading = false;
    m_error = message;
    sync();
}

// May be called at will: a page is created only for a new identity, and the rest just applies the
// current state.
void LessonViewerScreen::sync()
{
    if (m_error && m_page) {
        // No page under the error; it may be the one reporting, so it goes on a later turn.
        retirePage();
        // With the identity cleared, late callbacks from the retired page fail their current()
        // test.
        m_pageIdentity.clear();
    }
    if (!m_error && m_currentUrl && m_services.webView) {
        const QString identity = *m_currentUrl + QLatin1Char('#') + QString::number(m_webViewGeneration);
        // Each identity gets one page: one torn down under an error is not loaded again.
        if (identity != m_lastCreatedIdentity) {
            // Kept apart from m_pageIdentity, which an error clears. Otherwise the sync() in
            // refreshUrl() would load the old address again while the renewal is pending.
            m_lastCreatedIdentity = identity;
            retirePage();
            // The callbacks carry the identity they were made for, so a replaced page can't change
            // the state of its successor.
            const auto current = [this, identity] { return identity == m_pageIdentity; };
            platform::WebPageCallbacks callbacks;
            callbacks.loadStopped = [this, current] {
                if (current())
                    onLoadStopped();
            };
            callbacks.progressChanged = [this, current](int progress) {
                if (current())
                    onProgress(progress);
            };
            callbacks.loadError = [this, current](const platform::WebRequest &request,
                                                  const platform::WebLoadError &error) {
                if (current())
                    onLoadError(request, error);
            };
            callbacks.httpError = [this, current](const platform::WebRequest &request, std::optional<int> status) {
                if (current())
                    onHttpError(request, status);
            };
            callbacks.navigation = [this, current](const platform::WebNavigation &navigation) {
                return current() ? onNavigation(navigation) : platform::NavigationDecision::Cancel;
            };
            m_page = m_services.webView->createPage(this, std::move(callbacks));
            // Set before load(), since callbacks raised during the load would be dropped without
            // it.
            m_pageIdentity = identity;
            if (m_page) {
                m_progress = 0;
                m_page->load(QUrl(*m_currentUrl));
                startReadyPoll();
            }
        }
    }
    if (QWidget *view = webViewWidget())
        view->setVisible(!m_error);
    // The hint appears only if an address was in use, not when the screen failed before having
    // one.
    if (m_error)
        m_errorPanel->show(*m_error, m_currentUrl.has_value());
    else
        m_errorPanel->hide();
    m_overlay->setProgress(m_progress);
    m_overlay->setVisible(m_loading && !m_error);
    // The stacking order from the bottom is page, error panel, overlay, chip. The chip is raised
    // last so that the way back stays reachable during loading and errors.
    if (QWidget *view = webViewWidget())
        view->lower();
    m_errorPanel->raise();
    m_overlay->raise();
    m_backChip->raise();
    layoutLayers();
}

void LessonViewerScreen::retirePage()
{
    if (!m_page)
        return;
    // The posted call holds the last reference, so the page is destroyed along with it. The view
    // is hidden at once, so the old page isn't seen meanwhile.
    std::shared_ptr<platform::WebPage> retired(m_page.release());
    if (QWidget *view = retired->widget())
        view->hide();
    // Destroyed on a later turn: the page may be the one reporting right now.
    QMetaObject::invokeMethod(this, [retired] {}, Qt::QueuedConnection);
}

void LessonViewerScreen::layoutLayers()
{
    const QRect box = layerBox();
    if (QWidget *view = webViewWidget())
        view->setGeometry(box);
    m_errorPanel->setGeometry(box);
    m_overlay->setGeometry(box);
    m_backChip->setGeometry(QRect(kLessonBackChipOffset, m_backChip->sizeHint()));
}

} // namespace kestrevan
