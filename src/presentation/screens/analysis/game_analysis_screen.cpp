/*
 * Shows the match history tab as one of four views: content, loading, error or locked. Every
 * change of the games, profile or performance provider runs rebuild, which picks the view, fills
 * it and lets showOnly hide the others. The locked view still builds the content, but shows it
 * only as a blurred picture under a card. Loading, scroll analytics and the periodic refresh wait
 * until the screen is first visible. A tapped row goes through openGameHistoryMatch, which
 * navigates and then tells the tour.
 */
#include "presentation/screens/analysis/game_analysis_screen.h"

#include "core/errors/error_text.h"
#include "core/navigation/app_route_paths.h"
#include "core/network/api_path.h"
#include "core/theme/app_dimensions.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/blur_cache.h"
#include "core/tour/tour_stops.h"
#include "core/utils/section_scroll_analytics.h"
#include "core/utils/secret_redactor.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/screens/analysis/game_analysis_widget/game_analysis_layout.h"
#include "presentation/screens/analysis/game_analysis_widget/game_review_header/game_review_header.h"
#include "presentation/screens/analysis/game_analysis_widget/most_recent_matches_graph/most_recent_matches_graph.h"
#include "presentation/screens/analysis/game_sample_data/game_history_data.h"
#include "presentation/widgets/common/section_scroll_widgets.h"
#include "presentation/widgets/custom/app_snack_bar.h"
#include "presentation/widgets/custom/custom_table/common_table_widget.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/motion/focus_gated_periodic.h"
#include "presentation/widgets/shell/locked_cta_card.h"
#include "presentation/widgets/status/empty_state.h"
#include "presentation/widgets/status/loading_widget.h"

#include <QDebug>
#include <QEvent>
#include <QGridLayout>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

namespace layout = game_analysis_layout;

// Gap between the content's sections, in height units.
constexpr double kSectionGap = 24;

// These keys name the sections in three places: the lookup by section, the holders' object names,
// such as "ganalysis-section-matches_table", and the keys given to scroll analytics. Changing one
// changes all three.
const QString kScreenHeader = QStringLiteral("screen_header");
const QString kReviewSummary = QStringLiteral("review_summary");
const QString kRecentGraph = QStringLiteral("recent_matches_graph");
const QString kMatchesTable = QStringLiteral("matches_table");

bool isLockedStatus(std::optional<int> status)
{
    // An empty status equals neither number, so a profile without a status is not locked.
    return status == 15 || status == 16;
}

std::optional<double> averageScoreOf(const PerformanceProvider *performance)
{
    // The same figure feeds the header in buildGameReviewHeader, so the table rows and the header
    // work from one average. Without player stats there is no average, which is different from an
    // average of 0.
    if (!performance || !performance->playerStats())
        return std::nullopt;
    return performance->playerStats()->kestrevanMetrics.avgKestrevanScore;
}

// A holder under a section key whose view is swapped on rebuilds.
QWidget *sectionHolder(const QString &name)
{
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("ganalysis-section-") + name);
    layout::bare(new QVBoxLayout(holder));
    return holder;
}

// Empties the holder and puts the view in its place; the holder itself stays, because the scroll
// analytics and the tour anchor are bound to it.
void replaceIn(QWidget *holder, QWidget *view)
{
    QLayout *column = holder->layout();
    while (QLayoutItem *item = column->takeAt(0)) {
        // Deleted later and not at once, since the rebuild may have been set off from inside the
        // old view. Taking an item out of a layout frees neither the item nor its widget, so both
        // need their own deletion.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    column->addWidget(view);
}

} // namespace

// Finds the first group that contains the reason code and returns its text. Spaces around the code
// are ignored but case is not: " parser_failed " finds its message, "Parser_Failed" gets the
// general one, as do a missing and an unknown reason.
QString replayFailureMessage(const std::optional<QString> &failureReason)
{
    static const QList<QPair<QStringList, QString>> kMessages{
        {{"replay_never_recorded", "bot_match_unavailable"},
         "Replay unavailable. This match was likely a bot/practice game or custom lobby, which Valve doesn't "
         "store. Kestrevan can only analyze public Dota 2 matches."},
        {{"replay_expired", "replay_unavailable_or_expired"},
         "Replay no longer available. Valve only keeps replays for about two weeks, so this match can't be "
         "analyzed."},
        {{"match_not_found", "opendota_not_found"}, "Match not found. Steam couldn't find a replay for this match."},
        {{"gc_retries_exhausted", "gc_service_permanent_error"},
         "Couldn't retrieve the replay from Steam. Please try again later."},
        {{"match_data_unavailable"}, "Match data unavailable. This match may have been abandoned."},
        {{"dem_processing_failed", "parser_failed"},
         "The replay file couldn't be processed, so this match can't be analyzed."},
        {{"player_not_found"}, "You weren't found in this match's data, so it can't be analyzed."},
    };
    if (failureReason) {
        const QString reason = failureReason->trimmed();
        for (const auto &[codes, message] : kMessages) {
            if (codes.contains(reason, Qt::CaseSensitive))
                return message;
        }
    }
    return QStringLiteral("Analysis failed. Kestrevan couldn't analyze this match.");
}

// buildTable passes these columns to the table together with the rows from GameHistoryData, so
// their order and number have to fit the cells built there.
QList<ColumnConfig> gameHistoryColumns()
{
    const Qt::Alignment centre = Qt::AlignHCenter;
    return {
        {QStringLiteral("HERO"), 14, Qt::AlignLeft, QMargins(50, 0, 0, 0)},
        {QStringLiteral("RESULT"), 8, centre, {}},
        {QStringLiteral("DURATION"), 10, centre, {}},
        {QStringLiteral("K/D/A"), 10, centre, {}},
        {QStringLiteral("NET WORTH"), 10, centre, {}},
        {QStringLiteral("COACHED"), 10, centre, {}},
        {QStringLiteral("KESTREVAN SCORE"), 14, centre, {}},
        {QStringLiteral("MATCH DATE & TIME"), 14, centre, {}},
    };
}

// Collects the header's data from two providers that may each be missing or still empty; whatever
// is not available keeps the default of GameReviewHeaderData. The improvement text needs only the
// performance provider, while the average, the hidden flag and the match count also need its
// player stats.
GameReviewHeaderData buildGameReviewHeader(const GameAnalysisProvider *games, const PerformanceProvider *performance)
{
    GameReviewHeaderData data;
    if (games && games->gameAnalysis())
        data.stats = games->gameAnalysis()->stats;
    if (!performance)
        return data;
    const ImprovementImpact impact = performance->improvementImpact();
    data.improvementText = impact.label;
    data.improvementPositive = impact.isPositive;
    if (const auto &stats = performance->playerStats()) {
        data.averageScore = stats->kestrevanMetrics.avgKestrevanScore;
        data.hidden = stats->kestrevanMetrics.hidden;
        data.totalMatchesAnalysed = int(stats->overviewSummary.totalMatchesAnalyzed);
    }
    return data;
}

// --- BlurredSnapshot ---

BlurredSnapshot::BlurredSnapshot(QWidget *source, QWidget *parent) : QWidget(parent), m_source(source)
{
    setObjectName(QStringLiteral("ganalysis-blurred-content"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Marks the picture as stale and queues one refresh. Five calls in a row before the event loop
// runs give one blur, not five.
void BlurredSnapshot::invalidate()
{
    m_dirty = true;
    if (m_scheduled)
        return;
    m_scheduled = true;
    // Once per burst of changes, after the content has been rebuilt.
    QPointer<BlurredSnapshot> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->refresh();
        },
        Qt::QueuedConnection);
}

void BlurredSnapshot::refresh()
{
    // Cleared before the early return, or one refresh that found no width would block later
    // requests. The dirty mark stays in that case, and the resize that brings a width asks again.
    m_scheduled = false;
    if (!m_dirty || !m_source || width() <= 0)
        return;
    m_dirty = false;
    QWidget *source = m_source;
    const int w = width();
    // The content is hidden while the locked view shows, so the page's layout gives it no size. It
    // is laid out by hand here: once to get a valid height for this width, and again after the
    // resize to place its children.
    if (QLayout *column = source->layout())
        column->activate();
    const int h = source->hasHeightForWidth() ? source->heightForWidth(w) : source->sizeHint().height();
    source->resize(w, std::max(h, 1));
    if (QLayout *column = source->layout())
        column->activate();
    const qreal ratio = devicePixelRatioF();
    // The picture is made in device pixels, and the blur grows with it to look the same on every
    // display: at a ratio of 1.5 a width of 800 gives 1200 pixels and a sigma 1.5 times as large.
    // A height of at least 1 keeps the image from being null.
    QImage image(QSize(w, std::max(h, 1)) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    // Only the children are drawn, without the widget's own background, so the gaps between them
    // stay transparent.
    source->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    BlurCache::blur(image, kSigma * ratio);
    m_image = std::move(image);
    ++m_blurs;
    setMinimumHeight(std::max(h, 1));
    update();
}

void BlurredSnapshot::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // refresh leaves the source at this widget's width, so the change of height that its own
    // minimum height causes does not start another blur. Only a new width does.
    if (!m_source || m_source->width() != width())
        invalidate();
}

void BlurredSnapshot::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_image);
}

// --- GameAnalysisScreen ---

GameAnalysisScreen::GameAnalysisScreen(GameAnalysisScreenServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_openedAt(Clock::instance().now())
{
    setObjectName(QStringLiteral("game-analysis-screen"));
    if (!m_services.launch) {
        // The default launcher goes to the goal provider. The guarded pointer is checked at the
        // time of the launch, since the provider may be gone by then; in that case nothing is
        // launched and `done` is not called.
        QPointer<GoalSettingProvider> goals = m_services.goals;
        m_services.launch = [goals](const std::optional<QString> &role, GameAnalysisScreenServices::Done done) {
            if (goals)
                goals->launch(role, std::move(done));
        };
    }

    auto *column = layout::bare(new QVBoxLayout(this));

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("ganalysis-content"));
    m_contentColumn = static_cast<QVBoxLayout *>(layout::bare(new QVBoxLayout(m_content)));
    for (const QString &name : {kScreenHeader, kReviewSummary, kRecentGraph, kMatchesTable}) {
        // A gap goes in front of each section but the first, so four sections get three gaps. The
        // height is set through UiScale::follow, so it can be worked out again when the scale
        // changes.
        if (!m_sections.isEmpty()) {
            auto *gap = new QWidget;
            UiScale::follow(gap, [gap] { gap->setFixedHeight(layout::heightPx(kSectionGap)); });
            m_contentColumn->addWidget(gap);
        }
        QWidget *holder = sectionHolder(name);
        m_sections.append({name, holder});
        m_contentColumn->addWidget(holder);
    }
    m_contentColumn->addStretch(1);

    auto *screenHeader = section(kScreenHeader);
    screenHeader->layout()->addWidget(new DisplayText(kTitle.toUpper(), [] { return AppTextStyles::eyebrow(); }));
    screenHeader->layout()->addWidget(
        new DisplayText(kHeadline, [] { return AppTextStyles::headline(); }, Qt::AlignLeft));
    // The anchor is the holder and not the table, because buildTable swaps the table while the
    // holder lives as long as the screen.
    if (m_services.tour)
        m_services.tour->anchors().attach(section(kMatchesTable), GaTour::matchHistory());
    column->addWidget(m_content);

    m_loading = new LoadingWidget(std::nullopt, std::nullopt, kLoadingText, false);
    m_loading->setObjectName(QStringLiteral("ganalysis-loading"));
    column->addWidget(m_loading);

    m_locked = new QWidget;
    m_locked->setObjectName(QStringLiteral("ganalysis-locked"));
    auto *stack = new QGridLayout(m_locked);
    stack->setContentsMargins(0, 0, 0, 0);
    // The picture and the card's inset share one grid cell. The inset is added later, in
    // showLockedView, and so lies on top.
    m_snapshot = new BlurredSnapshot(m_content);
    stack->addWidget(m_snapshot, 0, 0);
    column->addWidget(m_locked);
    column->addStretch(1);

    m_scrollContext = new WidgetScrollViewContext(this);
    // Copied from m_sections, so the sections have to exist by now.
    QList<SectionKey> keys;
    for (const auto &[name, holder] : m_sections)
        keys.append(SectionKey{name, holder});
    m_scrollAnalytics = new SectionScrollAnalyticsHandler(
        QString::fromLatin1(scroll_events::kMatchHistory), keys,
        [this](const QString &name, const QVariantMap &parameters) { logEvent(name, parameters); },
        SectionScrollAnalyticsHandler::emptyParamsBuilder, this);

    if (m_services.logScreenView)
        m_services.logScreenView(QStringLiteral("ganalysis"));
    logEvent(QStringLiteral("tab_ganalysis_open"));

    for (ChangeNotifier *source : std::initializer_list<ChangeNotifier *>{
             m_services.games.data(), m_services.profile.data(), m_services.performance.data()}) {
        if (source)
            connect(source, &ChangeNotifier::changed, this, &GameAnalysisScreen::rebuild);
    }
    // The providers may have changed before they were connected, so the first view is taken from
    // their present state. This comes last because rebuild uses the widgets created above.
    rebuild();
}

GameAnalysisScreen::~GameAnalysisScreen()
{
    if (m_timer)
        m_timer->stop();
    // The analytics handler calls back into logEvent, so it is detached while the members that
    // call needs still exist.
    m_scrollAnalytics->detach();
    const auto duration =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::instance().now() - m_openedAt);
    logEvent(QStringLiteral("tab_ganalysis_close"), {{QStringLiteral("duration_ms"), qint64(duration.count())}});
}

QWidget *GameAnalysisScreen::section(const QString &name) const
{
    for (const auto &[key, holder] : m_sections) {
        if (key == name)
            return holder;
    }
    return nullptr;
}

void GameAnalysisScreen::logEvent(const QString &name, const QVariantMap &parameters)
{
    if (m_services.logEvent)
        m_services.logEvent(name, parameters);
}

bool GameAnalysisScreen::event(QEvent *event)
{
    // After the first frame, and whenever the screen moves under another scrollable.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        QPointer<GameAnalysisScreen> self(this);
        // Queued, so it runs after the event has been handled and the screen has its new parent.
        // Several of these calls may be waiting together; m_started lets only one of them begin
        // the loading.
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->afterFirstFrame();
            },
            Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

void GameAnalysisScreen::afterFirstFrame()
{
    // A change of parent while hidden only attaches the analytics and leaves m_started false, so
    // the first real show still loads the data and starts the timer.
    if (!m_started && isVisible()) {
        m_started = true;
        loadGameAnalysis();
        m_scrollAnalytics->attach(m_scrollContext);
        startRefreshTimer();
        return;
    }
    m_scrollAnalytics->attach(m_scrollContext);
}

void GameAnalysisScreen::loadGameAnalysis()
{
    GameAnalysisProvider *games = m_services.games;
    if (!games)
        return;
    const QString steamId = games->steamId();
    // The full load is kept for data the provider wants renewed; otherwise the matches on hand
    // stay and are refreshed silently.
    if (games->needsRefresh(steamId))
        games->loadGameAnalysis(steamId);
    else
        games->silentRefresh();
}

void GameAnalysisScreen::startRefreshTimer()
{
    // An earlier timer is stopped first, so two never refresh side by side.
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
    }
    QPointer<GameAnalysisProvider> games = m_services.games;
    m_timer = new FocusGatedPeriodic(
        kRefreshLabel, kRefreshPeriod,
        [games] {
            if (games)
                games->silentRefresh();
        },
        m_services.perf, this);
    m_timer->start();
}

// Picks the view in a fixed order: a locked status wins over everything, then an error with
// nothing to show, then held data, then loading. An error during a refresh thus keeps the held
// matches on screen, while a loading state hides them. Without a games provider the view stays on
// loading unless the status is locked.
void GameAnalysisScreen::rebuild()
{
    const std::optional<int> status = m_services.profile ? m_services.profile->status() : std::nullopt;
    const GameAnalysisProvider *games = m_services.games;
    const bool held = games && games->gameAnalysis().has_value();
    const GameAnalysisState state = games ? games->state() : GameAnalysisState::initial;

    if (isLockedStatus(status)) {
        // Built before the locked view shows, because the blurred picture is taken from this
        // content.
        buildContent();
        showLockedView(*status);
        return;
    }
    if (state == GameAnalysisState::error && !held) {
        const QString message =
            games->failure() && !games->failure()->message().isEmpty() ? games->failure()->message() : kErrorFallback;
        // The error widget is replaced only when its text changes, so repeated notifications of
        // the same failure leave it and its retry button alone.
        if (!m_error || m_error->message()->text() != message) {
            delete m_error;
            QPointer<GameAnalysisProvider> provider = m_services.games;
            m_error = new EmptyState(kErrorTitle, message, kRetryLabel, [provider] {
                if (provider)
                    provider->loadGameAnalysis(provider->steamId());
            });
            m_error->setObjectName(QStringLiteral("ganalysis-error"));
            // Index 1 is the place right after the content, ahead of the loading view.
            static_cast<QVBoxLayout *>(layout())->insertWidget(1, m_error);
        }
        m_view = View::error;
        showOnly(m_error);
        return;
    }
    if (held && state != GameAnalysisState::loading) {
        buildContent();
        m_view = View::content;
        showOnly(m_content);
        return;
    }
    m_view = View::loading;
    showOnly(m_loading);
}

void GameAnalysisScreen::showOnly(QWidget *widget)
{
    for (QWidget *view : std::initializer_list<QWidget *>{m_content, m_loading, m_error, m_locked}) {
        // The error view does not exist before the first failure and is null until then.
        if (view)
            view->setVisible(view == widget);
    }
    // Reads m_view, so callers set it before they call this.
    m_content->setAttribute(Qt::WA_TransparentForMouseEvents, m_view == View::locked);
    sizeBlocks();
}

void GameAnalysisScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    sizeBlocks();
}

void GameAnalysisScreen::sizeBlocks()
{
    // The blocks take their height from the window and not from this screen, whose own height
    // depends on what it holds. In a window lower than the deducted amount the result is 0, not
    // negative.
    const int height = std::max(0, window()->height() - kWindowHeightLess);
    m_loading->setMinimumHeight(height);
    if (m_error)
        m_error->setMinimumHeight(height);
}

void GameAnalysisScreen::buildContent()
{
    GameAnalysisProvider *games = m_services.games;
    replaceIn(section(kReviewSummary),
              m_header = new GameReviewHeader(buildGameReviewHeader(games, m_services.performance)));

    MostRecentMatchesGraphInputs inputs;
    if (games)
        inputs = MostRecentMatchesGraphInputs::of(*games);
    // The graph is created once and then only gets new inputs, unlike the header above, which is
    // made anew on each rebuild.
    if (!m_graph) {
        auto go = m_services.go;
        m_graph = new MostRecentMatchesGraph(std::move(inputs), [go](const QString &location) {
            if (go)
                go(location);
        });
        section(kRecentGraph)->layout()->addWidget(m_graph);
    } else {
        m_graph->setInputs(std::move(inputs));
    }
    buildTable();
    // Covers changes while the screen is already locked; on the way into the locked view m_view
    // still has its old value, and showLockedView asks for the picture itself.
    if (m_view == View::locked)
        m_snapshot->invalidate();
}

void GameAnalysisScreen::buildTable()
{
    QWidget *holder = section(kMatchesTable);
    GameAnalysisProvider *games = m_services.games;
    const std::optional<QList<GameAnalysisMatchModel>> matches =
        games ? games->matches() : std::optional<QList<GameAnalysisMatchModel>>();
    bool routeCovered = false;
    if (m_services.location) {
        const QString location = m_services.location();
        // An unknown or empty location counts as not covered. Only the path is compared, so a
        // query after it does not matter.
        routeCovered = !location.isEmpty() && QUrl(location).path() != routes::gameAnalysis;
    }
    if (routeCovered || !matches) {
        // The placeholder is put in only when a table has to go or the holder is still empty;
        // later rebuilds keep the one that is there. replaceIn deletes the table, so the pointer
        // is cleared with it.
        if (m_table || holder->layout()->count() == 0) {
            auto *empty = new QWidget;
            empty->setObjectName(QStringLiteral("ganalysis-table-empty"));
            replaceIn(holder, empty);
            m_table = nullptr;
        }
        return;
    }

    const QList<GameAnalysisMatchModel> fixed = *matches;
    CommonTableInputs inputs;
    inputs.columns = gameHistoryColumns();
    inputs.rows = GameHistoryData::rows(fixed, averageScoreOf(m_services.performance));
    QPointer<GameAnalysisScreen> self(this);
    // The handler keeps its own copy of the list the rows were built from, so a tapped index means
    // the match that was shown even if the provider has changed its list since. The range check
    // covers an index that does not fit that list.
    inputs.onRowTap = [self, fixed](int index) {
        if (self && index >= 0 && index < fixed.size())
            self->openGameHistoryMatch(fixed.at(index));
    };
    inputs.storageKey = QStringLiteral("game_history_table");
    QPointer<GameAnalysisProvider> provider = m_services.games;
    inputs.onLoadMore = [provider] {
        if (provider)
            provider->loadMoreMatches();
    };
    inputs.hasMore = games->pagination() && games->pagination()->hasMore;
    inputs.isLoadingMore = games->isLoadingMore();
    inputs.revealKey = QStringLiteral("game_analysis.rows");
    if (m_table) {
        m_table->setInputs(std::move(inputs));
    } else {
        m_table = new CommonTableWidget(std::move(inputs));
        replaceIn(holder, m_table);
    }
}

void GameAnalysisScreen::showLockedView(int status)
{
    ProfileProvider *profile = m_services.profile;
    LockedCtaCardOptions options;
    options.status = status;
    QPointer<ProfileProvider> guard(profile);
    options.onRefresh = [guard] {
        if (guard)
            guard->refreshProfile();
    };
    // The profile is not checked for null here: the status that leads to this method was read from
    // it.
    options.refreshAvailableAt = profile->refreshAvailableAt();
    // A check in flight or a running refresh is enough; only without both does the wait for a
    // recheck decide.
    options.isChecking =
        profile->hasInFlightCheck() || profile->isRefreshing() ? true : profile->isWaitingToRecheck();
    options.hasFailed = profile->lastRefreshInconclusive();
    QPointer<GameAnalysisScreen> self(this);
    options.onLaunchCoachedSession = [self](const QString &role) {
        // An empty role from the card means that none was picked and is passed on as no value.
        if (self)
            self->launchFromCard(role.isEmpty() ? std::nullopt : std::optional<QString>(role));
    };
    if (m_card) {
        m_card->setOptions(std::move(options));
    } else {
        m_card = new LockedCtaCard(std::move(options));
        auto *stack = static_cast<QGridLayout *>(m_locked->layout());
        auto *inset = new QWidget;
        inset->setObjectName(QStringLiteral("ganalysis-locked-inset"));
        auto *insetColumn = layout::bare(new QVBoxLayout(inset));
        UiScale::follow(inset, [insetColumn] {
            const int space = int(std::lround(AppDimensions::spaceLg()));
            insetColumn->setContentsMargins(space, space, space, space);
        });
        insetColumn->addWidget(m_card);
        insetColumn->addStretch(1);
        stack->addWidget(inset, 0, 0);
    }
    // Read before m_view changes. The picture is requested after showOnly, so the snapshot is
    // already among the shown widgets when the queued refresh runs.
    const bool entering = m_view != View::locked;
    m_view = View::locked;
    showOnly(m_locked);
    if (entering)
        m_snapshot->invalidate();
}

void GameAnalysisScreen::openGameHistoryMatch(const GameAnalysisMatchModel &match)
{
    // Logged ahead of the checks, so taps that open nothing are counted as well.
    logEvent(QStringLiteral("tbl_ganalysis"), {{QStringLiteral("match_id"), match.matchId}});
    // The id becomes part of a route below, so anything but digits ends here.
    if (!ApiPath::isDigits(match.matchId)) {
        qDebug().noquote() << QStringLiteral("[GameHistory] row tap ignored — invalid matchId \"%1\"")
                                  .arg(SecretRedactor::redact(match.matchId));
        return;
    }
    if (!isVisible())
        return;
    // A failed match has no analysis to open, so the user gets the reason instead. The status is
    // compared without regard to case: "FAILED" counts too.
    if (match.status.toLower() == QStringLiteral("failed")) {
        showSnackBar(replayFailureMessage(match.failureReason), kFailureSnackDuration);
        return;
    }
    if (m_services.go)
        m_services.go(routes::withMatchId(routes::postgameAnalysis, match.matchId));
    QPointer<TourProvider> tour = m_services.tour;
    // Queued, so the tour moves only after the navigation call has returned.
    // notifyAnchorActionTaken ignores it unless the tour is at this very stop, so ordinary taps do
    // not disturb a tour that is elsewhere.
    QMetaObject::invokeMethod(
        this,
        [tour] {
            if (tour)
                tour->notifyAnchorActionTaken(kTourStop);
        },
        Qt::QueuedConnection);
}

void GameAnalysisScreen::launchFromCard(const std::optional<QString> &role)
{
    // A failure thrown at once or handed to `done` must never leave a slot: it would end the process.
    QPointer<GameAnalysisScreen> self(this);
    try {
        // The launch may finish after the screen is gone. An error is then only written to the
        // debug log, and a success needs nothing more.
        m_services.launch(role, [self](const std::exception_ptr &error) {
            if (self)
                self->onLaunchDone(error);
            else if (error)
                qDebug().noquote() << "[GameHistory] launch failed:" << SecretRedactor::redact(errorText(error));
        });
    } catch (...) {
        onLaunchDone(std::current_exception());
    }
}

void GameAnalysisScreen::onLaunchDone(const std::exception_ptr &error)
{
    if (error) {
        const QString text = SecretRedactor::redact(errorText(error));
        qDebug().noquote() << QStringLiteral("[GameHistory] launch failed: ") + text;
        showSnackBar(QStringLiteral("Failed to launch: ") + text, kFailureSnackDuration);
        return;
    }
    // A launch can succeed and still leave a message about the role. It is cleared once shown, so
    // it appears one time; while the screen is hidden it stays with the provider.
    GoalSettingProvider *goals = m_services.goals;
    if (!goals || !isVisible())
        return;
    if (const std::optional<QString> message = goals->roleOverrideError()) {
        showSnackBar(*message, kRoleOverrideSnackDuration);
        goals->clearRoleOverrideError();
    }
}

void GameAnalysisScreen::showSnackBar(const QString &message, std::chrono::milliseconds duration)
{
    // A message for a hidden screen is dropped, not kept for later.
    if (!isVisible())
        return;
    appMessageSnackBar(message, duration)->showIn(this);
}

} // namespace kestrevan
