#pragma once

#include "presentation/screens/main_layout/main_layout_gate.h"
#include "presentation/widgets/shell/app_bar.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedLayout;

namespace kestrevan {

class AppErrorWidget;
class AppRouter;
class Clock;
class CoachSetupView;
class CoachUpdaterService;
class CustomTabBar;
class GameAnalysisProvider;
class GlobalBackBar;
class GoalSettingProvider;
class MainLayoutScrollArea;
class NavigationHistory;
class PerformanceProvider;
class ProfileProvider;
class ScrollMoreIndicator;
class TabBarContainer;
class TourProvider;

// What the main layout reads and acts through. The router and the history are required; an
// absent provider reads as its initial state, an absent slot shows nothing.
struct MainLayoutServices {
    AppRouter *router = nullptr;
    NavigationHistory *history = nullptr;
    GoalSettingProvider *goalSetting = nullptr;
    ProfileProvider *profile = nullptr;
    CoachUpdaterService *coachUpdater = nullptr;
    PerformanceProvider *performance = nullptr;
    GameAnalysisProvider *gameAnalysis = nullptr;
    TourProvider *tour = nullptr;
    AppBarServices appBar{};
    // The restart-loop warning under the app bar's divider.
    std::function<QWidget *()> loopGuardBanner{};
    // The guided tour's overlay, laid over the whole open layout.
    std::function<QWidget *()> tourOverlay{};
    // The stored telemetry choice, for the one debug line per process.
    std::function<bool()> telemetrySelected{};
    Clock *clock = nullptr; // default: the process clock
};

// The page around every signed-in page of the shell. Until the coach is ready and the player's
// public-account check has an answer it shows the coach setup and loading view; a failed check
// shows the error page; otherwise the check's status steers between the performance profile and
// its no-data page, and the open layout shows the app bar, the tabs and the routed page in a
// scrolling content area, with the back chip, the "more below" hint and the tour's overlay on top.
class MainLayoutScreen final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRestoreTries = 40;
    static constexpr std::chrono::milliseconds kRestoreRetry{50};
    static inline const QStringList kTabLabels{QStringLiteral("Performance Profile"),
                                               QStringLiteral("Game Analysis"), QStringLiteral("Goal Setting")};
    static inline const QStringList kTabRoutes{QStringLiteral("/performance-profile"),
                                               QStringLiteral("/game-analysis"), QStringLiteral("/goals")};

    // Takes `child`, the shell's routed page, over.
    MainLayoutScreen(QWidget *child, MainLayoutServices services, QWidget *parent = nullptr);
    ~MainLayoutScreen() override;

    // Centres the 32-px back chip in the left gutter.
    static double backChipLeft();

    // Pull-to-refresh on the performance tab: reloads the statistics and hands the rank held
    // until now to the coached-session controller.
    void refreshPerformanceScreen();
    // Pull-to-refresh on the match-history tab.
    void refreshGameAnalysisScreen();

    MainLayoutBody body() const { return m_body; }
    const MainLayoutInputs &inputs() const { return m_inputs; }
    QString currentScreen() const { return m_currentScreen; }
    QString previousScreen() const { return m_previousScreen; }
    bool tourStartRequested() const { return m_tourStartRequested; }
    // The tries of the running (or last) scroll restore.
    int restoreTries() const { return m_restoreTries; }

    CoachSetupView *setupView() const { return m_setup; }
    AppErrorWidget *errorView() const { return m_error; }
    QWidget *openLayout() const { return m_open; }
    QWidget *header() const { return m_header; }
    MainLayoutScrollArea *content() const { return m_content; }
    // Null while the tabs are hidden.
    CustomTabBar *tabBar() const;
    QWidget *tabSpacer() const { return m_tabSpacer; }
    GlobalBackBar *backBar() const { return m_backBar; }
    ScrollMoreIndicator *scrollHint() const { return m_scrollHint; }
    QWidget *tourOverlay() const { return m_tourOverlay; }

private:
    QString currentPath() const;
    MainLayoutInputs readInputs() const;
    void onLocationChanged();
    void onInputsChanged();
    void buildBody();
    void buildOpenLayout(QWidget *child);
    QWidget *buildErrorPage();
    void placeOverlays();
    void applyUnits();
    void scheduleNavigation(const QString &location, const QVariantMap &extra);
    void scheduleTourStart();
    void scheduleTelemetryLine();
    void maybeRestoreScrollOffset(const QString &previousScreen);
    void restoreTry(double saved, int generation);
    void onPull();

    MainLayoutServices m_services;
    Clock *m_clock;
    MainLayoutInputs m_inputs;
    MainLayoutBody m_body = MainLayoutBody::loading;
    bool m_bodyBuilt = false;

    bool m_tourStartRequested = false;
    bool m_tourStartPending = false;
    bool m_navigationPending = false;
    QString m_currentScreen;
    QString m_previousScreen;
    int m_restoreTries = 0;
    int m_restoreGeneration = 0;

    QStackedLayout *m_stack;
    QWidget *m_setupPage;
    CoachSetupView *m_setup;
    QWidget *m_errorPage;
    AppErrorWidget *m_error = nullptr;
    QWidget *m_open = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_appBarTop = nullptr;
    QWidget *m_appBarBottom = nullptr;
    TabBarContainer *m_tabs = nullptr;
    QWidget *m_tabSpacer = nullptr;
    QWidget *m_contentStack = nullptr;
    MainLayoutScrollArea *m_content = nullptr;
    GlobalBackBar *m_backBar = nullptr;
    QWidget *m_backBarWrapper = nullptr;
    ScrollMoreIndicator *m_scrollHint = nullptr;
    QWidget *m_scrollHintWrapper = nullptr;
    QWidget *m_tourOverlay = nullptr;
};

} // namespace kestrevan
