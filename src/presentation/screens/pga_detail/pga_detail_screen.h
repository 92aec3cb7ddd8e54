#pragma once

#include "core/utils/clock.h"
#include "presentation/widgets/pga_v3/debrief/pga_debrief_view.h"
#include "presentation/widgets/pga_v3/scorecard_view/pga_scorecard_view.h"

#include <QPointer>
#include <QScrollArea>
#include <QVariantMap>
#include <QWidget>

#include <functional>

namespace kestrevan {

class EmptyState;
class GameAnalysisProvider;
class LessonsProvider;
class LoadingWidget;
class PGADetailProvider;
class PgaLessonBanner;
class PgaMatchNavBar;
class SectionScrollAnalyticsHandler;
class SwapContent;
class TourProvider;
class WidgetScrollViewContext;
struct PGADetailsModel;

// What the analysis screen reads and calls; the composition root fills it, tests give their own.
struct PgaDetailScreenServices {
    PGADetailProvider *pga = nullptr;
    LessonsProvider *lessons = nullptr;
    // The match history, for Prev and Next.
    GameAnalysisProvider *history = nullptr;
    TourProvider *tour = nullptr;
    std::function<void(const QString &location)> go{};
    // Pushes a route with its extra data (the lesson viewer).
    std::function<void(const QString &location, const QVariantMap &extra)> push{};
    std::function<void(const QString &screenName)> logScreenView{};
    std::function<void(const QString &event, const QVariantMap &parameters)> logEvent{};
};

// The clip around the analysis body: 16 px wider than the body's content on both sides and exact
// at top and bottom, so hover cards and glows may overhang sideways but never above or below.
// The clip never changes.
class PgaDetailScreenBodyClip final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kOverhang = 16;

    explicit PgaDetailScreenBodyClip(QScrollArea *body, QWidget *parent = nullptr);

    QScrollArea *body() const { return m_body; }
    // The clip, and the body's content inside it, in this widget's coordinates.
    QRect clipRect() const { return rect(); }
    QRect contentRect() const { return rect().adjusted(kOverhang, 0, -kOverhang, 0); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QScrollArea *m_body;
};

// A panel in place of the analysis: the empty-state block with "Try again", at most 520 px wide,
// centred, at least `minimumHeight` tall.
class PgaV3StatusState final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 520;

    PgaV3StatusState(int minimumHeight, const QString &title, const QString &body, std::function<void()> onRetry,
                     QWidget *parent = nullptr);

    EmptyState *block() const { return m_block; }

private:
    EmptyState *m_block;
};

// One match's post-game analysis, inside the main layout: a loading, error, still-cooking or
// failure panel as the analysis provider stands for this match, else the match bar over the
// lesson banner and the Debrief or Scorecard tab. It drives the tour's four analysis stops,
// the screen's analytics and the per-section scroll analytics.
class PgaDetailScreen final : public QWidget {
    Q_OBJECT

public:
    enum class View { Empty, Loading, Error, Status, Analysis };

    static constexpr int kPanelInset = 210;
    static inline const QString kDebrief = QStringLiteral("debrief");
    static inline const QString kScorecard = QStringLiteral("scorecard");
    static inline const QString kLoadingText = QStringLiteral("Loading your game analysis data...");
    static inline const QString kErrorTitle = QStringLiteral("Unable to load data");
    static inline const QString kErrorFallback = QStringLiteral("Something went wrong");
    static inline const QString kRetry = QStringLiteral("Try again");
    static inline const QString kPendingTitle = QStringLiteral("Analysis still cooking");
    static inline const QString kPendingBody = QStringLiteral(
        "We're still parsing this match. This usually takes a couple of minutes. Check back shortly.");
    static inline const QString kFailedTitle = QStringLiteral("Analysis failed");
    static inline const QString kFailedBody = QStringLiteral(
        "We couldn't finish analyzing this match. Try again or pick another match from your session.");

    PgaDetailScreen(QString matchId, PgaDetailScreenServices services, QWidget *parent = nullptr);
    ~PgaDetailScreen() override;

    // Another match on the same screen: back to Debrief and the top, then its load.
    void setMatchId(const QString &matchId);

    QString matchId() const { return m_matchId; }
    QString tab() const { return m_tab; }
    View view() const { return m_view; }
    QWidget *panel() const { return m_panel; }
    PgaMatchNavBar *navBar() const { return m_bar; }
    PgaLessonBanner *banner() const { return m_banner; }
    QScrollArea *bodyArea() const { return m_bodyArea; }
    PgaDetailScreenBodyClip *bodyClip() const { return m_clip; }
    SwapContent *tabSwap() const { return m_swap; }
    PgaDebriefView *debriefView() const;
    PgaScorecardView *scorecardView() const;
    SectionScrollAnalyticsHandler *scrollHandler() const { return m_scrollAnalyticsHandler; }
    const PgaDebriefSectionKeys &debriefKeys() const { return m_debriefKeys; }
    const PgaScorecardSectionKeys &scorecardKeys() const { return m_scorecardKeys; }
    // The height of the panels: the window's less 210 px.
    int panelHeight() const;

    void _loadPgaDetailScreen();
    void _onTabChanged(int index);

protected:
    bool event(QEvent *event) override;

private:
    void _retryLoadWhenAuthArrives();
    void _onTourChanged();
    SectionScrollAnalyticsHandler *_buildScrollHandler();
    const QHash<QString, QString> &_activeKeys() const;
    void attachScrollHandler();
    void renewScrollHandler();
    void rebuild();
    void showPanel(View view, QWidget *panel);
    void buildAnalysis(const std::shared_ptr<const PGADetailsModel> &analysis);
    QWidget *tabView(const PGADetailsModel &analysis);
    int viewportHeight() const;
    void logEvent(const QString &name, const QVariantMap &parameters = {});

    QString m_matchId;
    PgaDetailScreenServices m_services;
    QPointer<PGADetailProvider> m_pga;
    QPointer<TourProvider> m_tour;
    QString m_tab = kDebrief;
    Clock::TimePoint m_openedAt;
    PgaDebriefSectionKeys m_debriefKeys;
    PgaScorecardSectionKeys m_scorecardKeys;
    SectionScrollAnalyticsHandler *m_scrollAnalyticsHandler = nullptr;
    QString m_handlerTab;         // the tab whose sections the handler reports
    bool m_handlerResolved = false; // it was built with that tab's views
    WidgetScrollViewContext *m_scrollContext = nullptr;
    QMetaObject::Connection m_authWait;

    View m_view = View::Empty;
    QWidget *m_panel = nullptr;
    std::shared_ptr<const PGADetailsModel> m_shown; // the analysis the layout shows
    QString m_shownTab;
    PgaMatchNavBar *m_bar = nullptr;
    QScrollArea *m_bodyArea = nullptr;
    PgaDetailScreenBodyClip *m_clip = nullptr;
    PgaLessonBanner *m_banner = nullptr;
    SwapContent *m_swap = nullptr;
    bool m_rebuildQueued = false;
};

} // namespace kestrevan
