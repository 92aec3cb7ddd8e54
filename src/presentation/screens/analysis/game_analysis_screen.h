#pragma once

#include "core/utils/clock.h"
#include "data/models/game_analysis/game_analysis_match_model.h"
#include "presentation/widgets/custom/custom_table/column_config.h"

#include <QImage>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace kestrevan {

class CommonTableWidget;
class EmptyState;
class FocusGatedPeriodic;
class GameAnalysisProvider;
class GameReviewHeader;
class GoalSettingProvider;
class LoadingWidget;
class LockedCtaCard;
class MostRecentMatchesGraph;
class PerfMonitor;
class PerformanceProvider;
class ProfileProvider;
class SectionScrollAnalyticsHandler;
class TourProvider;
class WidgetScrollViewContext;
struct GameReviewHeaderData;

// What the match-history tab reads and calls; the composition root fills it, tests give their own.
struct GameAnalysisScreenServices {
    using Done = std::function<void(const std::exception_ptr &error)>;

    QPointer<GameAnalysisProvider> games;
    QPointer<PerformanceProvider> performance;
    QPointer<ProfileProvider> profile;
    QPointer<GoalSettingProvider> goals;
    QPointer<TourProvider> tour;
    // The router's location; empty: unknown, the table is always built.
    std::function<QString()> location{};
    // Replaces the current location.
    std::function<void(const QString &location)> go{};
    // Starts a coached session with the role picked on the unlock card. Empty: the controller's
    // `launch`.
    std::function<void(const std::optional<QString> &role, Done done)> launch{};
    std::function<void(const QString &name, const QVariantMap &parameters)> logEvent{};
    std::function<void(const QString &screenName)> logScreenView{};
    PerfMonitor *perf = nullptr;
};

// The text shown for a failed analysis: the reason, trimmed, compared exactly with the known
// codes; anything else (or none) gives the generic message.
QString replayFailureMessage(const std::optional<QString> &failureReason);

// The history table's columns, left to right.
QList<ColumnConfig> gameHistoryColumns();

// The history header's inputs from the two providers (either may be absent).
GameReviewHeaderData buildGameReviewHeader(const GameAnalysisProvider *games, const PerformanceProvider *performance);

// The blurred picture of the content under the unlock card. The content is grabbed and blurred
// again only when it has changed, not on every paint.
class BlurredSnapshot final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kSigma = 5;

    explicit BlurredSnapshot(QWidget *source, QWidget *parent = nullptr);

    // The content changed: grab and blur it again before the next paint.
    void invalidate();
    int blurCount() const { return m_blurs; }
    const QImage &image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    QPointer<QWidget> m_source;
    QImage m_image;
    bool m_dirty = true;
    bool m_scheduled = false;
    int m_blurs = 0;
};

// "/game-analysis": the match-history tab. A header, the history header, the recent matches graph
// and the paged history table, from which a click opens the match's post-game analysis. It loads
// on its first frame, refreshes silently every 60 s in the foreground and, while the public-account
// check says analysis is locked, shows its content blurred under the unlock card.
class GameAnalysisScreen final : public QWidget {
    Q_OBJECT

public:
    enum class View { loading, error, content, locked };

    static constexpr std::chrono::seconds kRefreshPeriod{60};
    static constexpr std::chrono::seconds kRoleOverrideSnackDuration{6};
    static constexpr std::chrono::seconds kFailureSnackDuration{4};
    // Logical pixels kept above the loading and error blocks' window height.
    static constexpr int kWindowHeightLess = 210;
    static constexpr int kTourStop = 19;
    static inline const QString kRefreshLabel = QStringLiteral("game_analysis_refresh");
    static inline const QString kTitle = QStringLiteral("Game Analysis");
    static inline const QString kHeadline =
        QStringLiteral("Recent stats and a full Post-Game Analysis for every match. Click any to dive in.");
    static inline const QString kLoadingText = QStringLiteral("Loading your game analysis data...");
    static inline const QString kErrorTitle = QStringLiteral("Unable to Load Data");
    static inline const QString kErrorFallback = QStringLiteral("Something went wrong");
    static inline const QString kRetryLabel = QStringLiteral("Try Again");

    explicit GameAnalysisScreen(GameAnalysisScreenServices services, QWidget *parent = nullptr);
    ~GameAnalysisScreen() override;

    // A row or graph click on `match`.
    void openGameHistoryMatch(const GameAnalysisMatchModel &match);

    View view() const { return m_view; }
    QWidget *content() const { return m_content; }
    QWidget *section(const QString &name) const;
    GameReviewHeader *reviewHeader() const { return m_header; }
    MostRecentMatchesGraph *graph() const { return m_graph; }
    // None while the table is left out.
    CommonTableWidget *table() const { return m_table; }
    LoadingWidget *loadingBlock() const { return m_loading; }
    EmptyState *errorBlock() const { return m_error; }
    LockedCtaCard *lockedCard() const { return m_card; }
    BlurredSnapshot *blurredContent() const { return m_snapshot; }
    FocusGatedPeriodic *refreshTimer() const { return m_timer; }
    SectionScrollAnalyticsHandler *scrollAnalytics() const { return m_scrollAnalytics; }

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void afterFirstFrame();
    void loadGameAnalysis();
    void startRefreshTimer();
    void rebuild();
    void buildContent();
    void buildTable();
    void showLockedView(int status);
    void showOnly(QWidget *widget);
    void sizeBlocks();
    void launchFromCard(const std::optional<QString> &role);
    void onLaunchDone(const std::exception_ptr &error);
    void showSnackBar(const QString &message, std::chrono::milliseconds duration);
    void logEvent(const QString &name, const QVariantMap &parameters = {});

    GameAnalysisScreenServices m_services;
    Clock::TimePoint m_openedAt;
    View m_view = View::loading;
    bool m_started = false;

    QWidget *m_content;
    QVBoxLayout *m_contentColumn;
    QList<QPair<QString, QWidget *>> m_sections;
    GameReviewHeader *m_header = nullptr;
    MostRecentMatchesGraph *m_graph = nullptr;
    CommonTableWidget *m_table = nullptr;
    LoadingWidget *m_loading;
    EmptyState *m_error = nullptr;
    QWidget *m_locked;
    BlurredSnapshot *m_snapshot;
    LockedCtaCard *m_card = nullptr;
    FocusGatedPeriodic *m_timer = nullptr;
    WidgetScrollViewContext *m_scrollContext;
    SectionScrollAnalyticsHandler *m_scrollAnalytics;
};

} // namespace kestrevan
