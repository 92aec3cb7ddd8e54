/*
 * Keeps three stacked pages, setup, error and open layout, in step with the router and the
 * providers. A location change first switches the scroll area to the new screen and then calls
 * buildBody(); a provider change calls it only when the inputs read differently. buildBody() takes
 * a fresh snapshot, asks main_layout::decide() and applies the answer. Navigation, the tour start,
 * the telemetry line and scroll restores are queued to the event loop, with flags or a generation
 * number holding back repeats.
 */
#include "presentation/screens/main_layout/main_layout_screen.h"

#include "core/navigation/app_router.h"
#include "core/navigation/navigation_history.h"
#include "core/services/coach/updates/coach_updater_service.h"
#include "core/theme/app_dimensions.h"
#include "core/theme/color_tokens.h"
#include "core/theme/ui_scale.h"
#include "core/tour/tour_stops.h"
#include "core/utils/clock.h"
#include "core/utils/timer.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/screens/main_layout/coach_setup_view.h"
#include "presentation/screens/main_layout/global_back_bar.h"
#include "presentation/screens/main_layout/main_layout_scroll_area.h"
#include "presentation/widgets/motion/lifecycle_ticker_mode.h"
#include "presentation/widgets/motion_aids/scroll_more_indicator.h"
#include "presentation/widgets/shell/custom_tab_bar.h"
#include "presentation/widgets/shell/main_tab.h"
#include "presentation/widgets/status/app_error_widget.h"

#include <QDebug>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

const QString kGameAnalysis = QStringLiteral("Game Analysis");
const QString kPgaDetail = QStringLiteral("pgaDetail");

// Once per process, however often the shell is built.
bool g_telemetryLineWritten = false;

// A page in the background colour.
class PlainPage : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor::fromRgba(tokens::surfacePage)); }
};

// A page whose children are placed by hand on every resize.
class PlacedPage final : public PlainPage {
public:
    explicit PlacedPage(std::function<void()> place) : m_place(std::move(place)) {}

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        PlainPage::resizeEvent(event);
        m_place();
    }

private:
    std::function<void()> m_place;
};

class Divider final : public QWidget {
public:
    Divider()
    {
        setObjectName(QStringLiteral("mainLayoutDivider"));
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor::fromRgba(tokens::divider)); }
};

QWidget *fixedSpacer(const QString &name)
{
    auto *spacer = new QWidget;
    spacer->setObjectName(name);
    spacer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return spacer;
}

} // namespace

// With a scaled gutter of 120 px this gives (120 - 32) / 2 = 44 px on either side of the chip.
double MainLayoutScreen::backChipLeft()
{
    return (UiScale::instance().scaleWidth(120) - 32) / 2;
}

// All three pages must exist before onLocationChanged() makes the first build at the end, because
// that build reaches into the setup view, the tabs, the content area and the back bar.
MainLayoutScreen::MainLayoutScreen(QWidget *child, MainLayoutServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)),
      m_clock(m_services.clock ? m_services.clock : &Clock::instance()), m_stack(new QStackedLayout(this)),
      m_setup(new CoachSetupView)
{
    setObjectName(QStringLiteral("mainLayout"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_setupPage = LifecycleTickerMode::app(m_setup);
    m_stack->addWidget(m_setupPage);
    m_errorPage = buildErrorPage();
    m_stack->addWidget(m_errorPage);
    buildOpenLayout(child);
    m_stack->addWidget(m_open);
    m_stack->setCurrentWidget(m_setupPage);

    if (m_services.router)
        connect(m_services.router, &AppRouter::locationChanged, this, &MainLayoutScreen::onLocationChanged);
    if (m_services.goalSetting)
        connect(m_services.goalSetting, &GoalSettingProvider::changed, this, &MainLayoutScreen::onInputsChanged);
    if (m_services.profile)
        connect(m_services.profile, &ProfileProvider::changed, this, &MainLayoutScreen::onInputsChanged);
    if (m_services.coachUpdater)
        connect(m_services.coachUpdater, &CoachUpdaterService::changed, this, &MainLayoutScreen::onInputsChanged);
    UiScale::follow(this, [this] { applyUnits(); });
    onLocationChanged();
}

MainLayoutScreen::~MainLayoutScreen()
{
    // The hint watches the content area; it lets go before the area is torn down.
    m_scrollHint->setController(nullptr);
}

QWidget *MainLayoutScreen::buildErrorPage()
{
    auto *page = new PlainPage;
    page->setObjectName(QStringLiteral("main-layout-error-page"));
    // The handler holds a guarded pointer because the button can outlive the provider. It only
    // asks for a new check; the page changes when buildBody() reads the result.
    QPointer<ProfileProvider> profile = m_services.profile;
    m_error = new AppErrorWidget(QStringLiteral("Unable to Load Data"), QStringLiteral("Error checking profile publicity"),
                                 [profile] {
                                     if (profile)
                                         profile->isProfilePublic();
                                 });
    auto *column = new QVBoxLayout(page);
    column->addStretch(1);
    column->addWidget(m_error, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

void MainLayoutScreen::buildOpenLayout(QWidget *child)
{
    // The overlay is a child of m_open outside its column, so no layout sizes it and this callback
    // has to stretch it over the page.
    m_open = new PlacedPage([this] {
        if (m_tourOverlay)
            m_tourOverlay->setGeometry(m_open->rect());
    });
    m_open->setObjectName(QStringLiteral("main-layout-open"));

    // The header, as one piece under the application's ticker mode.
    auto *headerColumn = new QWidget;
    auto *header = new QVBoxLayout(headerColumn);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    m_appBarTop = fixedSpacer(QStringLiteral("appBarTop"));
    m_appBarBottom = fixedSpacer(QStringLiteral("appBarBottom"));
    header->addWidget(m_appBarTop);
    header->addWidget(new CustomAppBar(m_services.appBar, false));
    header->addWidget(m_appBarBottom);
    header->addWidget(new Divider);
    if (m_services.loopGuardBanner)
        if (QWidget *banner = m_services.loopGuardBanner())
            header->addWidget(banner);
    TabBarOptions tabs;
    tabs.tabs = kTabLabels;
    // The keys stand in tab order: index i must mean the same tab here, in kTabLabels, in
    // kTabRoutes and in selectedTabIndex().
    const QList<const TourAnchorKey *> tourKeys{&MainTabsTour::tabPerformanceProfile(),
                                                &MainTabsTour::tabGameAnalysis(), &MainTabsTour::tabGoalSetting()};
    for (int i = 0; i < tourKeys.size(); ++i)
        tabs.tourKeys.insert(i, tourKeys[i]->debugLabel());
    QPointer<AppRouter> router = m_services.router;
    tabs.onTabSelected = [router](int index) {
        if (router && index >= 0 && index < kTabRoutes.size())
            router->go(kTabRoutes[index]);
    };
    m_tabs = new TabBarContainer(std::move(tabs));
    if (m_services.tour)
        for (int i = 0; i < tourKeys.size(); ++i)
            if (MainTab *tab = m_tabs->bar().tab(i))
                m_services.tour->anchors().attach(tab, *tourKeys[i]);
    m_tabSpacer = fixedSpacer(QStringLiteral("tabSpacer"));
    header->addWidget(m_tabs);
    header->addWidget(m_tabSpacer);
    m_header = LifecycleTickerMode::app(headerColumn);

    // Below the header: the content with the back chip and the scroll hint over it.
    m_contentStack = new PlacedPage([this] { placeOverlays(); });
    m_contentStack->setObjectName(QStringLiteral("mainLayoutStack"));
    m_content = new MainLayoutScrollArea(child, m_contentStack);
    // The history is bound by reference and so must not be null here, unlike the providers, which
    // are tested before use.
    m_backBar = new GlobalBackBar(currentPath(), *m_services.history);
    m_backBarWrapper = LifecycleTickerMode::app(m_backBar, m_contentStack);
    m_scrollHint = new ScrollMoreIndicator(m_content);
    m_scrollHintWrapper = LifecycleTickerMode::app(m_scrollHint, m_contentStack);

    auto *column = new QVBoxLayout(m_open);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_contentStack, 1);

    if (m_services.tourOverlay) {
        if (QWidget *overlay = m_services.tourOverlay()) {
            m_tourOverlay = LifecycleTickerMode::app(overlay, m_open);
            m_tourOverlay->raise();
        }
    }
}

// The spacers hold rounded pixels, so they are set again from the current scale. placeOverlays()
// is called directly because the scale moves the chip and the hint even when the content area
// keeps its size and gets no resize event.
void MainLayoutScreen::applyUnits()
{
    const UiScale &scale = UiScale::instance();
    m_appBarTop->setFixedHeight(int(std::lround(scale.scaleHeight(12))));
    m_appBarBottom->setFixedHeight(int(std::lround(scale.scaleHeight(12))));
    m_tabSpacer->setFixedHeight(int(std::lround(scale.scaleHeight(8))));
    placeOverlays();
}

// No layout manages these three widgets, so their geometry is set by hand. The hint hangs from the
// bottom: in an area 600 px high, with a scaled margin of 24 and a hint of 32, its top is at 600 -
// 24 - 32 = 544.
void MainLayoutScreen::placeOverlays()
{
    if (!m_contentStack)
        return;
    const QRect area = m_contentStack->rect();
    m_content->setGeometry(area);
    const UiScale &scale = UiScale::instance();
    const QSize back = m_backBarWrapper->sizeHint();
    // The bar keeps room above the chip for its hover lift.
    const int liftRoom = GlobalBackBar::liftRoom();
    m_backBarWrapper->setGeometry(int(std::lround(backChipLeft())),
                                  int(std::lround(scale.scaleHeight(8))) - liftRoom, back.width(), back.height());
    const QSize hint = m_scrollHintWrapper->sizeHint();
    m_scrollHintWrapper->setGeometry(int(std::lround((AppDimensions::paddingAppBar() - 32) / 2)),
                                     area.height() - int(std::lround(scale.scaleHeight(24))) - hint.height(),
                                     hint.width(), hint.height());
    m_backBarWrapper->raise();
    m_scrollHintWrapper->raise();
}

// Cuts the query off, so "/goals?tab=1" becomes "/goals" and exact comparisons such as the one
// with kNoDataPath hold. Without a router the path is empty.
QString MainLayoutScreen::currentPath() const
{
    if (!m_services.router)
        return {};
    return m_services.router->location().section(QLatin1Char('?'), 0, 0);
}

// A missing provider leaves its fields at their defaults; without a profile provider, for example,
// hasChecked stays false and decide() keeps the loading body.
MainLayoutInputs MainLayoutScreen::readInputs() const
{
    MainLayoutInputs inputs;
    if (const GoalSettingProvider *goals = m_services.goalSetting) {
        inputs.backendStatus = goals->backendStatus();
        inputs.downloadProgress = goals->downloadProgress();
        inputs.downloadStatus = goals->downloadStatus();
        inputs.isBackendReady = goals->isBackendReady();
    }
    if (const ProfileProvider *profile = m_services.profile) {
        inputs.hasChecked = profile->hasCheckAnswer();
        inputs.hasError = profile->lastCheckFailed();
        inputs.status = profile->status();
    }
    if (const CoachUpdaterService *updater = m_services.coachUpdater) {
        inputs.updaterBytesReceived = updater->bytesReceived();
        inputs.updaterBytesTotal = updater->bytesTotal();
        inputs.updaterProgress = updater->downloadProgress();
        inputs.updaterState = updater->state();
    }
    return inputs;
}

void MainLayoutScreen::onLocationChanged()
{
    const QString path = currentPath();
    m_currentScreen = main_layout::screenName(path);
    // m_previousScreen catches up inside this block, so afterwards both names agree and only `old`
    // still tells which screen was left. Paths that share a name, such as two under "/session",
    // skip the block and leave the scroll position alone.
    if (m_currentScreen != m_previousScreen) {
        const QString old = m_previousScreen;
        m_previousScreen = m_currentScreen;
        // Back from a match's analysis the list may still be short: the restore below waits for it.
        const bool restoring = m_currentScreen == kGameAnalysis && old == kPgaDetail;
        // The restore case passes false: a saved offset beyond the present extent then starts at
        // the top instead of at the end, and a zero offset tells restoreTry() that the view still
        // waits for its position.
        m_content->setCurrentScreen(m_currentScreen, !restoring);
        maybeRestoreScrollOffset(old);
    }
    m_backBar->setLocation(path);
    // Runs even when the screen name is unchanged, since the steering depends on the path itself.
    buildBody();
}

void MainLayoutScreen::onInputsChanged()
{
    // Before the first build m_inputs holds only defaults, so equality proves nothing without
    // m_bodyBuilt.
    if (m_bodyBuilt && readInputs() == m_inputs)
        return;
    buildBody();
}

// The snapshot is stored first, since onInputsChanged() compares later readings with it. The
// loading and error cases return early and leave the tabs, the pull handler, the telemetry line
// and the tour start untouched.
void MainLayoutScreen::buildBody()
{
    m_inputs = readInputs();
    m_bodyBuilt = true;
    const QString path = currentPath();
    const MainLayoutDecision decision = main_layout::decide(m_inputs, path);
    m_body = decision.body;
    switch (decision.body) {
    case MainLayoutBody::loading:
        m_setup->setInputs(m_inputs);
        m_stack->setCurrentWidget(m_setupPage);
        // The loading page covers the wait until the queued move changes the location, which
        // builds the body again for the new path.
        if (decision.navigateTo)
            scheduleNavigation(*decision.navigateTo, decision.extra);
        return;
    case MainLayoutBody::checkError:
        m_stack->setCurrentWidget(m_errorPage);
        return;
    case MainLayoutBody::open:
        break;
    }
    const int selected = main_layout::selectedTabIndex(path);
    m_tabs->bar().setSelectedIndex(selected);
    m_tabs->setVisible(decision.tabsShown);
    m_tabSpacer->setVisible(!decision.tabsShown);
    // The goals tab gets no pull handler. Pages without a tab (-1) get one, but onPull() does
    // nothing for them.
    if (selected == 2)
        m_content->setOnPull({});
    else
        m_content->setOnPull([this] { onPull(); });
    m_stack->setCurrentWidget(m_open);
    scheduleTelemetryLine();
    if (main_layout::tourDue(m_inputs.status) && !m_tourStartRequested)
        scheduleTourStart();
}

void MainLayoutScreen::onPull()
{
    // The refresh completes at once: the pages show their providers' own loading state.
    switch (main_layout::selectedTabIndex(currentPath())) {
    case 0:
        refreshPerformanceScreen();
        break;
    case 1:
        refreshGameAnalysisScreen();
        break;
    default:
        break;
    }
}

// Several rebuilds may ask for a move before the event loop runs; the pending flag keeps a single
// queued call, and the first location and extra win.
void MainLayoutScreen::scheduleNavigation(const QString &location, const QVariantMap &extra)
{
    if (m_navigationPending)
        return;
    m_navigationPending = true;
    // After the current frame; nothing when the screen is gone by then.
    QMetaObject::invokeMethod(
        this,
        [this, location, extra] {
            // Cleared before go(), so that a rebuild triggered from inside go() can queue a
            // further move.
            m_navigationPending = false;
            if (m_services.router)
                m_services.router->go(location, extra);
        },
        Qt::QueuedConnection);
}

// Two flags are needed: m_tourStartPending holds back repeats while a call is queued, and
// m_tourStartRequested rules out another start for the life of this screen. The second is set even
// without a tour provider.
void MainLayoutScreen::scheduleTourStart()
{
    if (m_tourStartPending)
        return;
    m_tourStartPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_tourStartPending = false;
            if (m_tourStartRequested)
                return;
            m_tourStartRequested = true;
            if (m_services.tour)
                m_services.tour->maybeStart();
        },
        Qt::QueuedConnection);
}

void MainLayoutScreen::scheduleTelemetryLine()
{
    if (g_telemetryLineWritten || !m_services.telemetrySelected)
        return;
    // Set when the line is queued, not when it is written, so builds in between add no second
    // line.
    g_telemetryLineWritten = true;
    auto selected = m_services.telemetrySelected;
    QMetaObject::invokeMethod(
        this, [selected] { qDebug().noquote() << "[MainLayout] telemetry selected:" << selected(); },
        Qt::QueuedConnection);
}

// Starts a restore only on the way back from a match's analysis and with an offset above 0. The
// switch to this screen may already have moved the view, but setCurrentScreen() does not record
// its own moves, so the value read here is still the one saved on the last visit.
void MainLayoutScreen::maybeRestoreScrollOffset(const QString &previousScreen)
{
    if (m_currentScreen != kGameAnalysis || previousScreen != kPgaDetail)
        return;
    const double saved = m_content->offsets().value(kGameAnalysis, 0);
    if (saved <= 0)
        return;
    m_restoreTries = 0;
    // A new restore takes the next number, and tries still waiting with an older one give up in
    // restoreTry().
    const int generation = ++m_restoreGeneration;
    QMetaObject::invokeMethod(this, [this, saved, generation] { restoreTry(saved, generation); },
                              Qt::QueuedConnection);
}

// Waits for the list to grow long enough. With 40 tries 50 ms apart there are 39 waits, so the
// last try comes about 1.95 s after the first. For a saved offset of 900, an extent of 400 means
// another wait and an extent of 1200 jumps to 900; if the last try still finds 400, the view goes
// to 400.
void MainLayoutScreen::restoreTry(double saved, int generation)
{
    // A later return from an analysis starts its own restore.
    if (generation != m_restoreGeneration || m_currentScreen != kGameAnalysis)
        return;
    // While another page of the stack shows, nothing is moved, but the try still counts towards
    // the limit.
    const bool hasPosition = m_body == MainLayoutBody::open && m_content->currentScreen() == kGameAnalysis;
    if (hasPosition) {
        // Already away from the top: the switch itself restored the offset or the view was
        // scrolled since, and neither may be overridden.
        if (m_content->offset() > 0)
            return;
        if (m_content->maxScrollExtent() >= saved) {
            m_content->jumpTo(saved);
            return;
        }
    }
    ++m_restoreTries;
    if (m_restoreTries < kRestoreTries) {
        Timer::singleShot(*m_clock, kRestoreRetry, this, [this, saved, generation] { restoreTry(saved, generation); });
        return;
    }
    if (hasPosition)
        m_content->jumpTo(std::clamp(saved, 0.0, m_content->maxScrollExtent()));
}

void MainLayoutScreen::refreshPerformanceScreen()
{
    PerformanceProvider *performance = m_services.performance;
    if (!performance)
        return;
    // The rank of the statistics held now, before the reload replaces them.
    const std::optional<QString> rank = performance->stats() ? performance->rankName() : std::nullopt;
    performance->loadPlayerStats(performance->steamId());
    if (rank && m_services.goalSetting)
        m_services.goalSetting->updatePlayerRank(*rank);
}

void MainLayoutScreen::refreshGameAnalysisScreen()
{
    if (GameAnalysisProvider *games = m_services.gameAnalysis)
        games->loadGameAnalysis(games->steamId());
}

CustomTabBar *MainLayoutScreen::tabBar() const
{
    // isVisibleTo() asks whether the tabs would show if m_open did, so the answer holds even while
    // another page of the stack is current.
    return m_tabs->isVisibleTo(m_open) ? &m_tabs->bar() : nullptr;
}

} // namespace kestrevan
