/*
 * Shows the analysis of one match as a single panel, swapped between loading, error, status, empty
 * and analysis views. Changes of the provider lead to rebuild, which picks the panel from the
 * provider's state and reuses the present one where it can. The analysis panel holds a tab bar
 * above a scroll area with a lesson banner and the current tab's view; both the user and the
 * guided tour can change the tab. A separate handler reports the scrolled sections and has to be
 * renewed and attached again when the views it watches are replaced. Much of the work is queued on
 * the event loop, because sizes and child widgets are settled only after the current call.
 */
#include "presentation/screens/pga_detail/pga_detail_screen.h"

#include "core/tour/tour_stops.h"
#include "core/utils/section_scroll_analytics.h"
#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/providers/lessons_provider.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/screens/pga_match_nav_bar/pga_match_nav_bar.h"
#include "presentation/widgets/common/section_scroll_widgets.h"
#include "presentation/widgets/motion/swap_content.h"
#include "presentation/widgets/motion_aids/smooth_wheel_scroll.h"
#include "presentation/widgets/pga_v3/lesson_banner/pga_lesson_banner.h"
#include "presentation/widgets/status/empty_state.h"
#include "presentation/widgets/status/loading_widget.h"

#include <QDebug>
#include <QScrollBar>
#include <QTimer>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrevan {

namespace {

// Tour stop numbers, both ends included: stops 20, 21 and 22 need the debrief tab and stop 23 the
// scorecard. They must follow the tour's own numbering, or the tour would point at a tab that
// isn't shown.
constexpr int kFirstDebriefStop = 20;
constexpr int kLastDebriefStop = 22;
constexpr int kScorecardStop = 23;

// A widget that shows `child` centred in a box of at least `minimumHeight`.
QWidget *centredIn(QWidget *child, int minimumHeight, int maxWidth = -1)
{
    // Has no parent; the caller must place it. Without a positive maxWidth the child keeps its own
    // width limit.
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    if (maxWidth > 0)
        child->setMaximumWidth(maxWidth);
    layout->addWidget(child, 0, Qt::AlignCenter);
    box->setMinimumHeight(minimumHeight);
    return box;
}

} // namespace

PgaDetailScreenBodyClip::PgaDetailScreenBodyClip(QScrollArea *body, QWidget *parent) : QWidget(parent), m_body(body)
{
    // The clip is the overhang wider than the body on each side: the body's content is padded by
    // it, so the content lines up with the bar above while its glows may spill sideways.
    body->setParent(this);
}

void PgaDetailScreenBodyClip::resizeEvent(QResizeEvent *)
{
    // The body isn't in a layout, so it gets its size only here.
    m_body->setGeometry(rect());
}

// The minimum height gives the centred block room to sit in the middle of the panel. The block is
// created without a parent and becomes a child when it is added to the layout.
PgaV3StatusState::PgaV3StatusState(int minimumHeight, const QString &title, const QString &body,
                                   std::function<void()> onRetry, QWidget *parent)
    : QWidget(parent), m_block(new EmptyState(title, body, PgaDetailScreen::kRetry, std::move(onRetry)))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_block->setMaximumWidth(kMaxWidth);
    layout->addWidget(m_block, 0, Qt::AlignCenter);
    setMinimumHeight(minimumHeight);
}

// Sets up the screen in a strict order: the scroll handler first, then the signal connections,
// then the first panel, and last the queued load. The open time is taken here so that the
// destructor can report how long the screen lived.
PgaDetailScreen::PgaDetailScreen(QString matchId, PgaDetailScreenServices services, QWidget *parent)
    : QWidget(parent), m_matchId(std::move(matchId)), m_services(std::move(services)), m_pga(m_services.pga),
      m_openedAt(Clock::instance().now()), m_debriefKeys(PgaDebriefView::defaultSectionKeys()),
      m_scorecardKeys(PgaScorecardView::defaultSectionKeys())
{
    setObjectName(QStringLiteral("pgaDetailScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_scrollContext = new WidgetScrollViewContext(this);
    // Must exist before the first rebuild, which may detach or renew it without a null check. No
    // view exists yet, so this handler has no sections and is replaced when the analysis is built.
    m_scrollAnalyticsHandler = _buildScrollHandler();

    if (m_services.logScreenView)
        m_services.logScreenView(QStringLiteral("pga"));
    logEvent(QStringLiteral("tab_pga_open"));

    if (m_pga)
        connect(m_pga, &ChangeNotifier::changed, this, &PgaDetailScreen::rebuild);
    m_tour = m_services.tour;
    if (m_tour)
        connect(m_tour, &ChangeNotifier::changed, this, &PgaDetailScreen::_onTourChanged);
    rebuild();
    // A tour that is already active sends no new signal for its present stop, so the tab is
    // brought in line with it once by hand.
    _onTourChanged();

    // After the first frame: the load, and the wait for credentials when there are none yet.
    QPointer<PgaDetailScreen> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            self->_loadPgaDetailScreen();
            self->attachScrollHandler();
            // Without a Steam id the load above did nothing, so the screen listens until one
            // arrives. The connection is kept in order to end it after the first success.
            if (self->m_pga && self->m_pga->steamId().isEmpty())
                self->m_authWait = connect(self->m_pga, &ChangeNotifier::changed, self,
                                           &PgaDetailScreen::_retryLoadWhenAuthArrives);
        },
        Qt::QueuedConnection);
}

// Cuts the connections first, so that no provider signal can start a rebuild during teardown, and
// then logs the closing event while the services are still alive.
PgaDetailScreen::~PgaDetailScreen()
{
    disconnect(m_authWait);
    if (m_tour)
        disconnect(m_tour, nullptr, this, nullptr);
    if (m_pga)
        disconnect(m_pga, nullptr, this, nullptr);
    m_scrollAnalyticsHandler->detach();
    const auto duration = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::instance().now() - m_openedAt);
    logEvent(QStringLiteral("tab_pga_close"), {{QStringLiteral("duration_ms"), qint64(duration.count())}});
}

void PgaDetailScreen::logEvent(const QString &name, const QVariantMap &parameters)
{
    if (m_services.logEvent)
        m_services.logEvent(name, parameters);
}

// Height for the loading, error and status panels, taken from the whole window. It is clamped, so
// a window lower than the inset gives 0 and not a negative height.
int PgaDetailScreen::panelHeight() const
{
    const QWidget *top = window();
    return std::max(0, (top ? top->height() : height()) - kPanelInset);
}

// Walks up to the nearest enclosing scroll area. The screen's own scroll area is a descendant and
// is never found here. A result of 0 means that the screen has no such parent yet, which
// buildAnalysis takes as a sign to wait.
int PgaDetailScreen::viewportHeight() const
{
    for (QWidget *up = parentWidget(); up; up = up->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(up))
            return area->viewport()->height();
    return 0;
}

// Does nothing without a provider, a match id or a Steam id, so it may be called early and
// repeatedly. Lessons are requested only after these checks have passed.
void PgaDetailScreen::_loadPgaDetailScreen()
{
    if (!m_pga || m_matchId.isEmpty())
        return;
    const QString steamId = m_pga->steamId();
    if (steamId.isEmpty()) {
        qDebug().noquote() << QStringLiteral("[PGA] _loadPgaDetailScreen skipped: steamId is empty, waiting for auth");
        return;
    }
    m_pga->loadPGADetails(m_matchId, steamId);
    if (m_services.lessons)
        m_services.lessons->ensureLoaded(m_matchId);
}

// Runs on every change of the provider, whatever its cause, and goes on waiting while the id is
// empty.
void PgaDetailScreen::_retryLoadWhenAuthArrives()
{
    if (!m_pga || m_pga->steamId().isEmpty())
        return;
    // Ended before the load, so that changes reported by the load itself don't come back here and
    // start another.
    disconnect(m_authWait);
    _loadPgaDetailScreen();
}

// Reuses the screen for another match. The immediate rebuild normally shows the loading panel,
// since the provider still holds the former match; the load follows from the event loop. The same
// id again is ignored and doesn't reload.
void PgaDetailScreen::setMatchId(const QString &matchId)
{
    if (matchId == m_matchId)
        return;
    m_matchId = matchId;
    m_tab = kDebrief;
    rebuild();
    QPointer<PgaDetailScreen> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            // The body exists only while an analysis is shown, and the rebuild above may have
            // removed it.
            if (self->m_bodyArea)
                self->m_bodyArea->verticalScrollBar()->setValue(0);
            self->_loadPgaDetailScreen();
        },
        Qt::QueuedConnection);
}

// Index 0 is the debrief and any other index the scorecard. The tab is stored before rebuild,
// which reads it, and the handler is renewed after it, because it looks up its sections in the new
// tab's view. Choosing the current tab again logs nothing.
void PgaDetailScreen::_onTabChanged(int index)
{
    const QString wanted = index == 0 ? kDebrief : kScorecard;
    if (wanted == m_tab)
        return;
    m_tab = wanted;
    rebuild();
    logEvent(QStringLiteral("tab_phanalysis_pga"), {{QStringLiteral("section_viewed"), m_tab}});
    renewScrollHandler();
    QMetaObject::invokeMethod(this, &PgaDetailScreen::attachScrollHandler, Qt::QueuedConnection);
}

// Detaches the old handler at once but defers its deletion. The new one isn't attached here, so
// each caller queues attachScrollHandler afterwards.
void PgaDetailScreen::renewScrollHandler()
{
    m_scrollAnalyticsHandler->detach();
    m_scrollAnalyticsHandler->deleteLater();
    m_scrollAnalyticsHandler = _buildScrollHandler();
}

// Follows the tour to the tab its stop needs. Stop 21 gives the debrief and stop 23 the scorecard;
// a stop such as 5 leaves the tab as it is. Unlike a click on the bar, this logs no tab event.
void PgaDetailScreen::_onTourChanged()
{
    if (!m_tour || !m_tour->isActive())
        return;
    const int stop = m_tour->stopIndex();
    QString wanted;
    if (stop >= kFirstDebriefStop && stop <= kLastDebriefStop)
        wanted = kDebrief;
    else if (stop == kScorecardStop)
        wanted = kScorecard;
    // The handler stays: it goes on reporting the sections of the tab it was built for.
    if (wanted.isEmpty() || wanted == m_tab)
        return;
    m_tab = wanted;
    rebuild();
}

const QHash<QString, QString> &PgaDetailScreen::_activeKeys() const
{
    return m_tab == kDebrief ? m_debriefKeys : m_scorecardKeys;
}

// Builds a handler for the current tab without attaching it. Section names keep their order, and
// each is looked up by object name inside the tab's view. Before any analysis is shown there is no
// view, so each section is null and the handler is marked unresolved, which makes buildAnalysis
// replace it later.
SectionScrollAnalyticsHandler *PgaDetailScreen::_buildScrollHandler()
{
    const QStringList order = m_tab == kDebrief
                                  ? QStringList{PgaDebriefView::kHeroKey} + PgaDebriefView::kTakeKeys
                                  : QStringList{PgaScorecardView::kOverviewKey, PgaScorecardView::kGeneralStatsKey,
                                                PgaScorecardView::kRoleSpecificKey, PgaScorecardView::kPhaseWiseKey};
    const QHash<QString, QString> &keys = _activeKeys();
    QWidget *view = m_swap ? m_swap->findChild<QWidget *>(m_tab == kDebrief ? PgaDebriefView::kValueKey
                                                                            : PgaScorecardView::kValueKey)
                           : nullptr;
    QList<SectionKey> sections;
    for (const QString &name : order) {
        QObject *section = view ? view->findChild<QObject *>(keys.value(name)) : nullptr;
        sections.append(SectionKey{name, section});
    }
    // Captured by value, so the handler reports the tab it was built for even if m_tab changes
    // afterwards.
    const QString tab = m_tab;
    m_handlerTab = tab;
    m_handlerResolved = view != nullptr;
    return new SectionScrollAnalyticsHandler(
        QString::fromLatin1(scroll_events::kPostGameAnalysis), sections,
        [this](const QString &name, const QVariantMap &parameters) { logEvent(name, parameters); },
        [tab] { return QVariantMap{{QStringLiteral("tab"), tab}}; }, this);
}

void PgaDetailScreen::attachScrollHandler()
{
    // Without a body there is nothing to scroll; buildAnalysis queues another attempt once it has
    // made one.
    if (m_bodyArea)
        m_scrollAnalyticsHandler->attachTo(m_scrollContext, ScrollAreaPosition::of(m_bodyArea));
}

bool PgaDetailScreen::event(QEvent *event)
{
    // The analysis takes the height of the main layout's viewport, known only once shown there.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        QMetaObject::invokeMethod(this, &PgaDetailScreen::rebuild, Qt::QueuedConnection);
    return QWidget::event(event);
}

// Replaces the visible panel. Callers must set the analysis pointers after this call, since it
// clears them all.
void PgaDetailScreen::showPanel(View view, QWidget *panel)
{
    m_bar = nullptr;
    m_bodyArea = nullptr;
    m_clip = nullptr;
    m_banner = nullptr;
    m_swap = nullptr;
    // Dropping the shown analysis keeps buildAnalysis from taking its short path on a panel that
    // no longer exists.
    m_shown.reset();
    if (m_panel) {
        m_scrollAnalyticsHandler->detach();
        m_panel->hide();
        // Deferred because a rebuild can start from a callback of a widget inside this very panel,
        // such as the tab bar.
        m_panel->deleteLater();
    }
    m_view = view;
    m_panel = panel;
    if (panel) {
        layout()->addWidget(panel);
        panel->show();
    }
}

// Picks the panel by cases, in order: an error without an analysis, then a pending, failed or
// finished analysis, and otherwise loading. An error that comes while an analysis is still held
// keeps showing that analysis. While the provider is loading, the loading panel wins even over an
// existing analysis.
void PgaDetailScreen::rebuild()
{
    const QPointer<PGADetailProvider> pga = m_pga;
    // Only this screen's id is trimmed, so " 42 " matches a provider that holds "42". Data of
    // another match counts as not ours and leads to the loading panel.
    const bool ours = pga && pga->currentMatchId() == m_matchId.trimmed();
    const PGADetailState state = pga ? pga->state() : PGADetailState::Initial;
    const std::shared_ptr<const PGADetailsModel> analysis = ours ? pga->currentAnalysis() : nullptr;
    const auto retry = [this] { _loadPgaDetailScreen(); };
    const int height = panelHeight();

    if (ours && state == PGADetailState::Error && !analysis) {
        const QString message = pga->failure() ? pga->failure()->message() : kErrorFallback;
        auto *block = new EmptyState(kErrorTitle, message, kRetry, retry);
        showPanel(View::Error, centredIn(block, height));
        return;
    }
    if (ours && state != PGADetailState::Loading && state != PGADetailState::Initial && analysis) {
        if (analysis->isPending()) {
            showPanel(View::Status, new PgaV3StatusState(height, kPendingTitle, kPendingBody, retry));
            return;
        }
        if (analysis->isFailed()) {
            // Title and text fall back separately, so a failure with a title but no reason shows
            // its own title above the standard text.
            const QString title = analysis->failureDisplay.isEmpty() ? kFailedTitle : analysis->failureDisplay;
            const QString body = analysis->failureReason.isEmpty() ? kFailedBody : analysis->failureReason;
            showPanel(View::Status, new PgaV3StatusState(height, title, body, retry));
            return;
        }
        buildAnalysis(analysis);
        return;
    }
    // Repeated changes during one load keep the same loading widget and only adjust its height to
    // the window.
    if (m_view != View::Loading) {
        auto *loading = new LoadingWidget(std::nullopt, std::nullopt, kLoadingText);
        QWidget *box = centredIn(loading, height);
        box->setFixedHeight(height);
        showPanel(View::Loading, box);
    } else if (m_panel) {
        m_panel->setFixedHeight(height);
    }
}

// Makes a fresh view each time. Only the debrief gets the tour's anchors, and a null pointer when
// there is no tour.
QWidget *PgaDetailScreen::tabView(const PGADetailsModel &analysis)
{
    QWidget *view = nullptr;
    if (m_tab == kDebrief)
        view = new PgaDebriefView(analysis, m_debriefKeys, m_tour ? &m_tour->anchors() : nullptr);
    else
        view = new PgaScorecardView(analysis, m_scorecardKeys);
    view->setObjectName(m_tab);
    return view;
}

// Shows a finished analysis, in one of three ways: an empty box while the viewport height is
// unknown, an update in place when the same analysis is already shown, or a completely new panel.
void PgaDetailScreen::buildAnalysis(const std::shared_ptr<const PGADetailsModel> &analysis)
{
    const int viewport = viewportHeight();
    if (viewport <= 0) {
        // Not placed in the main layout yet: an empty box until it is.
        if (m_view != View::Empty)
            showPanel(View::Empty, new QWidget);
        // The flag allows one waiting retry at a time, however often rebuild is called meanwhile.
        if (!m_rebuildQueued) {
            m_rebuildQueued = true;
            QPointer<PgaDetailScreen> self(this);
            QMetaObject::invokeMethod(
                this,
                [self] {
                    if (self) {
                        // Cleared before the rebuild, which may need to queue again. If the height
                        // is still 0, no further retry is queued, so this can't loop; a later show
                        // or parent change starts the next attempt.
                        self->m_rebuildQueued = false;
                        if (self->viewportHeight() > 0)
                            self->rebuild();
                    }
                },
                Qt::QueuedConnection);
        }
        return;
    }
    const int index = m_tab == kDebrief ? 0 : 1;
    // Compares pointers, not contents: a new model object builds a new panel even if its data is
    // equal. With the same object only height and bar are refreshed, and the view is swapped only
    // if the tab changed, so the scroll area and the banner survive a tab change.
    if (m_view == View::Analysis && m_shown == analysis) {
        m_panel->setFixedHeight(viewport);
        m_bar->setState(m_bodyArea->verticalScrollBar(), m_matchId, index);
        if (m_shownTab != m_tab) {
            m_shownTab = m_tab;
            m_swap->setChild(tabView(*analysis), m_tab);
        }
        return;
    }

    // The whole panel is assembled in local variables and handed over at the end, so the old panel
    // stays in place until then.
    auto *layout = new QWidget;
    layout->setObjectName(QStringLiteral("pgaAnalysisLayout"));
    layout->setFixedHeight(viewport);
    auto *column = new QVBoxLayout(layout);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *body = new QScrollArea;
    body->setObjectName(QStringLiteral("pgaBody"));
    body->setWidgetResizable(true);
    body->setFrameShape(QFrame::NoFrame);
    body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body->setStyleSheet(QStringLiteral("QScrollArea#pgaBody, QScrollArea#pgaBody > QWidget > QWidget { background: transparent; }"));
    new SmoothWheelScroll(body);

    PgaMatchNavBarServices barServices;
    barServices.history = m_services.history;
    barServices.tour = m_tour;
    barServices.go = m_services.go;
    // Needs the scroll bar of the body, which is why the body is created first although the bar
    // sits above it.
    auto *bar = new PgaMatchNavBar(barServices, body->verticalScrollBar(), m_matchId, index,
                                   [this](int i) { _onTabChanged(i); },
                                   {{0, &PgaTour::debriefTab()}, {1, &PgaTour::scorecardTab()}});
    auto *barRow = new QHBoxLayout;
    barRow->setContentsMargins(PgaDetailScreenBodyClip::kOverhang, 0, PgaDetailScreenBodyClip::kOverhang, 0);
    barRow->addWidget(bar);
    column->addLayout(barRow);
    auto *clip = new PgaDetailScreenBodyClip(body);
    column->addWidget(clip, 1);

    auto *content = new QWidget;
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(PgaDetailScreenBodyClip::kOverhang, 0, PgaDetailScreenBodyClip::kOverhang, 0);
    inner->setSpacing(0);
    PgaLessonBannerServices bannerServices;
    bannerServices.lessons = m_services.lessons;
    bannerServices.open = m_services.push;
    // Part of the scrolled content but outside the swapped view, so it scrolls away with the page
    // and stays when the tab changes.
    auto *banner = new PgaLessonBanner(m_matchId, analysis->heroSpecificInfo.actualPosition, bannerServices);
    inner->addWidget(banner);
    m_shownTab = m_tab;
    auto *swap = new SwapContent(tabView(*analysis), m_tab, SwapContent::kDistance, Qt::AlignTop | Qt::AlignHCenter);
    inner->addWidget(swap, 1);
    body->setWidget(content);

    showPanel(View::Analysis, layout);
    // These come after showPanel, which has just reset them; set earlier, they would be lost.
    m_shown = analysis;
    m_bar = bar;
    m_bodyArea = body;
    m_clip = clip;
    m_banner = banner;
    m_swap = swap;
    // A handler built before its tab's sections existed watches them from now on.
    if (m_handlerTab == m_tab && !m_handlerResolved)
        renewScrollHandler();
    // showPanel detached the handler along with the old panel, so it must be attached to the new
    // body even if it wasn't renewed.
    QMetaObject::invokeMethod(this, &PgaDetailScreen::attachScrollHandler, Qt::QueuedConnection);
}

// Null before an analysis is shown and whenever the swap holds no such view, so callers must
// check; the same goes for the scorecard below.
PgaDebriefView *PgaDetailScreen::debriefView() const
{
    return m_swap ? m_swap->findChild<PgaDebriefView *>() : nullptr;
}

PgaScorecardView *PgaDetailScreen::scorecardView() const
{
    return m_swap ? m_swap->findChild<PgaScorecardView *>() : nullptr;
}

} // namespace kestrevan
