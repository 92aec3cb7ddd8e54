/*
 * Builds and paints the bar that switches between a match's two analysis tabs and steps to the
 * neighbouring matches. State comes in through setState or the history's changed signal; both end
 * in rebuild, which works out the neighbours and the chips' options and hands them down. Taps go
 * the other way, from a chip to the onTab callback and from a side button through _openMatch to
 * the go callback. A tap never moves the selection itself: the bar shows the old tab until the
 * owner calls setState. Scrolling skips rebuild and repaints only when the hairline must appear or
 * vanish.
 */
#include "presentation/screens/pga_match_nav_bar/pga_match_nav_bar.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/text_painter.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/ui_scale.h"
#include "core/tour/tour_stop.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/motion/select_sweep.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

const QString kAnalysisPath = QStringLiteral("/postgame-game-analysis/");

// Compares with ASCII 0 to 9, since QChar::isDigit would also accept digits of other scripts. The
// empty check is needed because all_of is true for an empty range: "123" passes, "12a" and "" do
// not.
bool isDigits(const QString &id)
{
    return !id.isEmpty() && std::all_of(id.cbegin(), id.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Reads the zoom on each call, so a repaint after a zoom change gets the new cut and outline
// width; at zoom 1.5 the outline is 1.5 px wide.
CutShapeBorder navShape(QRgb outline)
{
    const double zoom = UiScale::instance().zoom();
    return CutShapeBorder(PgaMatchNavStyle::kCut * zoom, BorderSide{outline, zoom});
}

} // namespace

// m_fill is built from m_options, not from the parameter, which has been moved from by then. This
// relies on m_options being declared before m_fill in the class.
PgaTabChip::PgaTabChip(PgaTabChipOptions options, QWidget *parent)
    : PressableWidget({}, parent), m_options(std::move(options)),
      m_fill(new SelectSweepFill(m_options.selected, m_options.direction, std::nullopt, this))
{
    connect(m_fill, &SelectSweepFill::changed, this, qOverload<>(&QWidget::update));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleDescription(QStringLiteral("button"));
    setAccessibleName(m_options.label);
    // The surface parameters hold lengths already multiplied by the zoom, and the size hint
    // depends on it too, so both must be renewed when it changes.
    UiScale::follow(this, [this] {
        refreshSurface();
        updateGeometry();
    });
}

PgaTabChip::~PgaTabChip() = default;

void PgaTabChip::setOptions(PgaTabChipOptions options)
{
    const bool selected = options.selected;
    m_options = std::move(options);
    // The direction goes in before the selection, so that a change of selection finds the new edge
    // already set.
    m_fill->setDirection(m_options.direction);
    m_fill->setSelected(selected);
    setAccessibleName(m_options.label);
    refreshSurface();
    update();
}

QRgb PgaTabChip::backgroundColor() const
{
    return (m_options.isNew && !m_options.selected) ? PgaMatchNavStyle::kNewSurface : PgaMatchNavStyle::kSurface;
}

// Selection wins over everything; after it, a new chip has the hot label even without the pointer,
// and other chips only while hovered or pressed.
QRgb PgaTabChip::labelColor() const
{
    if (m_options.selected)
        return PgaMatchNavStyle::kSelectedLabel;
    const WidgetStates active = WidgetStates(WidgetState::Hovered) | WidgetState::Pressed;
    if (m_options.isNew || (states().value() & active))
        return PgaMatchNavStyle::kHot;
    return PgaMatchNavStyle::kIdle;
}

QRgb PgaTabChip::outlineColor() const
{
    if (m_options.selected || m_options.isNew)
        return PgaMatchNavStyle::kAccent;
    const WidgetStates active = WidgetStates(WidgetState::Hovered) | WidgetState::Pressed;
    return (states().value() & active) ? PgaMatchNavStyle::kIdle : PgaMatchNavStyle::kIdleOutline;
}

// Starts from fresh parameters each time, so the glow and the zero lift of a selected chip are
// gone once it is deselected. Must run after m_options is set, because isGlowing reads it.
void PgaTabChip::refreshSurface()
{
    PressableSurfaceParams params;
    const double zoom = UiScale::instance().zoom();
    params.glowColor = PgaMatchNavStyle::kAccent;
    params.shape = CutShapeBorder(PgaMatchNavStyle::kCut * zoom);
    params.hoverLift = m_options.selected ? 0 : PgaMatchNavStyle::kHoverLift;
    if (isGlowing()) {
        BoxShadow glow;
        glow.color = PgaMatchNavStyle::kGlow;
        glow.blurRadius = PgaMatchNavStyle::kGlowBlur;
        params.restGlows = GlowTheme::of(AppTheme::darkTheme().get()).scale({glow.scaled(zoom)});
    }
    // rebuild calls setOptions on both chips even when nothing differs, so an unchanged surface is
    // left alone.
    if (params != surface().params())
        surface().setParams(params);
}

QSize PgaTabChip::sizeHint() const
{
    // Measures the upper-case text because that is what paintContent draws. Rounding up keeps a
    // fraction from being lost: a 61.2 px label with 24 px of padding asks for 86 px.
    const double label = TextPainter::width(AppTextStyles::chip(), m_options.label.toUpper());
    return {int(std::ceil(label + zoomed(24))), zoomedPx(PgaMatchNavStyle::kHeight)};
}

QSize PgaTabChip::minimumSizeHint() const
{
    // No minimum width, so a narrow window can squeeze the chips below their label's width instead
    // of being held open by them.
    return {0, zoomedPx(PgaMatchNavStyle::kHeight)};
}

void PgaTabChip::statesChanged(WidgetStates)
{
    update();
}

void PgaTabChip::onActivated()
{
    // A copy: the tap may rebuild the chip with new options.
    if (const std::function<void()> tap = m_options.onTap)
        tap();
}

void PgaTabChip::paintContent(QPainter &painter, const QRectF &rect)
{
    // Drawn from back to front: background, sweeping fill, outline, label. The outline comes after
    // the fill so that the sweep cannot cover it.
    const CutShapeBorder shape = navShape(outlineColor());
    painter.fillPath(m_paths.path(rect, shape.cut()), QColor::fromRgba(backgroundColor()));
    m_fill->paint(painter, rect, shape, PgaMatchNavStyle::kAccent);
    shape.paint(painter, rect, &m_paths);
    TextPainter::draw(painter, rect, Qt::AlignCenter, m_options.label.toUpper(),
                      AppTextStyles::chip().withColor(labelColor()));
}

PgaMatchNavBarButton::PgaMatchNavBarButton(const QString &label, bool iconFirst,
                                           std::function<void(const GameAnalysisMatchModel &)> onTap, QWidget *parent)
    : QWidget(parent), m_label(label), m_iconFirst(iconFirst), m_onTap(std::move(onTap))
{
    setHoverIntentHost(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
    setAccessibleDescription(QStringLiteral("button"));
    // Starts disabled, with the pointer attribute and cursor set to match, until the bar finds a
    // neighbour.
    setMatch(std::nullopt);
    UiScale::follow(this, [this] { updateGeometry(); });
}

void PgaMatchNavBarButton::setMatch(std::optional<GameAnalysisMatchModel> match)
{
    m_match = std::move(match);
    // A disabled button takes no pointer input, so hover and taps never reach it.
    setAttribute(Qt::WA_TransparentForMouseEvents, !isActive());
    if (isActive())
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    update();
}

QSize PgaMatchNavBarButton::sizeHint() const
{
    return {zoomedPx(PgaMatchNavStyle::kButtonWidth), zoomedPx(PgaMatchNavStyle::kHeight)};
}

void PgaMatchNavBarButton::enterEvent(QEnterEvent *event)
{
    if (isActive())
        setHovered(true);
    QWidget::enterEvent(event);
}

void PgaMatchNavBarButton::leaveEvent(QEvent *event)
{
    if (isActive())
        setHovered(false);
    QWidget::leaveEvent(event);
}

void PgaMatchNavBarButton::mouseReleaseEvent(QMouseEvent *event)
{
    // The release must fall inside the button, so sliding off before letting go cancels the tap.
    if (isActive() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
        const GameAnalysisMatchModel match = *m_match; // the tap may replace it
        m_onTap(match);
    }
    QWidget::mouseReleaseEvent(event);
}

void PgaMatchNavBarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());
    const QRectF box = rect();
    const CutShapeBorder shape = navShape(outlineColor());
    painter.fillPath(m_paths.path(box, shape.cut()), QColor::fromRgba(PgaMatchNavStyle::kSurface));
    shape.paint(painter, box, &m_paths);

    const TextStyle style = AppTextStyles::chip().withColor(contentColor());
    const QString label = displayLabel();
    const double icon = zoomed(PgaMatchNavStyle::kIconSize);
    const double gap = zoomed(PgaMatchNavStyle::kIconGap);
    const double text = TextPainter::width(style, label);
    // Icon, gap and text are centred as one group. In a 120 px box with a 12 px icon, 6 px gap and
    // 62 px text, the group is 80 px and starts at 20; the text then starts at 38 with the icon
    // first, or the icon at 88 with it last.
    double x = box.center().x() - (icon + gap + text) / 2;
    const double top = box.center().y() - icon / 2;
    const auto paintIcon = [&](double at) {
        const QRectF iconBox(at, top, icon, icon);
        painter.save();
        if (m_iconFirst) { // the left chevron is the right one mirrored
            // Flipping around the icon's own centre keeps it in its box; a bare scale would mirror
            // it around the painter's origin, out of place.
            painter.translate(iconBox.center());
            painter.scale(-1, 1);
            painter.translate(-iconBox.center());
        }
        SvgIcon::paint(painter, iconBox, PgaMatchNavStyle::kChevronPath, contentColor());
        painter.restore();
    };
    if (m_iconFirst) {
        paintIcon(x);
        x += icon + gap;
    }
    TextPainter::draw(painter, QRectF(x, box.top(), text + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter, label, style);
    if (!m_iconFirst)
        paintIcon(x + text + gap);
}

PgaMatchNavBar::PgaMatchNavBar(PgaMatchNavBarServices services, QScrollBar *scroll, const QString &matchId,
                               int selectedIndex, std::function<void(int)> onTab,
                               QHash<int, const TourAnchorKey *> anchors, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_matchId(matchId), m_selectedIndex(selectedIndex),
      m_onTab(std::move(onTab)),
      m_prev(new PgaMatchNavBarButton(QStringLiteral("Prev match"), true,
                                      [this](const GameAnalysisMatchModel &m) { _openMatch(m); }, this)),
      m_debrief(new PgaTabChip({}, this)), m_scorecard(new PgaTabChip({}, this)),
      m_next(new PgaMatchNavBarButton(QStringLiteral("Next match"), false,
                                      [this](const GameAnalysisMatchModel &m) { _openMatch(m); }, this))
{
    setObjectName(QStringLiteral("pgaMatchNavBar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 1); // the hairline
    row->setSpacing(zoomedPx(8));
    row->addWidget(m_prev);
    row->addWidget(m_debrief, 1);
    row->addWidget(m_scorecard, 1);
    row->addWidget(m_next);
    // The anchor keys use the tab indices, 0 for Debrief and 1 for Scorecard; an index without an
    // entry yields null and is skipped.
    if (m_services.tour) {
        if (const TourAnchorKey *key = anchors.value(0))
            m_services.tour->anchors().attach(m_debrief, *key);
        if (const TourAnchorKey *key = anchors.value(1))
            m_services.tour->anchors().attach(m_scorecard, *key);
    }
    if (m_services.history)
        connect(m_services.history, &ChangeNotifier::changed, this, &PgaMatchNavBar::rebuild);
    // Does the first rebuild, which fills the still blank chips. Match and index already equal the
    // members here, so no previous index is recorded.
    setState(scroll, matchId, selectedIndex);
}

PgaMatchNavBar::~PgaMatchNavBar()
{
    // Stops scroll signals before the members that _onScroll reads are destroyed.
    disconnect(m_scrollConnection);
}

QSet<QString> &PgaMatchNavBar::_scorecardVisited()
{
    // One set shared by every bar in the process, so a match stays visited when its bar is
    // destroyed and another is made.
    static QSet<QString> visited;
    return visited;
}

void PgaMatchNavBar::setState(QScrollBar *scroll, const QString &matchId, int selectedIndex)
{
    // The second test makes the connection on the first call; later calls with the same scroll bar
    // keep it, so _onScroll is not connected twice.
    if (scroll != m_scroll || !m_scrollConnection) {
        disconnect(m_scrollConnection);
        m_scroll = scroll;
        if (scroll)
            m_scrollConnection = connect(scroll, &QScrollBar::valueChanged, this, [this] { _onScroll(); });
    }
    // Must compare before the members are overwritten below. Going from tab 0 to 1 records 0, and
    // a repeated call with 1 keeps it; another match clears it, even if the tab changes too, as
    // the old tab belonged to the old match.
    if (matchId != m_matchId)
        m_previousIndex.reset();
    else if (selectedIndex != m_selectedIndex)
        m_previousIndex = m_selectedIndex;
    m_matchId = matchId;
    m_selectedIndex = selectedIndex;
    // Seen once it is selected: the chip loses its new mark from here on.
    if (m_selectedIndex == 1) {
        QSet<QString> &visited = _scorecardVisited();
        // Bounds the memory by dropping the whole set once it holds more than 500 ids. The current
        // match is added back at once, while the others count as unvisited again.
        if (visited.size() > kVisitedLimit)
            visited.clear();
        visited.insert(m_matchId);
    }
    rebuild();
}

bool PgaMatchNavBar::_isScrolled() const
{
    return m_scroll && m_scroll->value() > 0;
}

void PgaMatchNavBar::_onScroll()
{
    const bool scrolled = _isScrolled();
    // Only crossing the top matters: moving from 0 to 5 repaints, moving from 5 to 80 does not.
    if (scrolled == m_scrolled)
        return;
    m_scrolled = scrolled;
    QWidget::update();
}

void PgaMatchNavBar::_openMatch(const GameAnalysisMatchModel &match)
{
    // History ids come from the service; anything but digits never becomes part of a path.
    if (!isDigits(match.matchId) || !m_services.go)
        return;
    m_services.go(kAnalysisPath + match.matchId);
}

void PgaMatchNavBar::rebuild()
{
    // Read afresh because a newly given scroll bar may already be away from the top without having
    // sent a signal.
    m_scrolled = _isScrolled();
    const QList<GameAnalysisMatchModel> matches =
        m_services.history ? m_services.history->matches().value_or(QList<GameAnalysisMatchModel>{}) : QList<GameAnalysisMatchModel>{};
    std::optional<GameAnalysisMatchModel> previous;
    std::optional<GameAnalysisMatchModel> next;
    // With a history of 30, 20, 10 and match 20 shown, Prev is 30 and Next is 10. The ends lack
    // one neighbour, and a match not in the list, or no list at all, leaves both buttons disabled.
    for (qsizetype i = 0; i < matches.size(); ++i) {
        if (matches.at(i).matchId != m_matchId)
            continue;
        if (i > 0)
            previous = matches.at(i - 1);
        if (i + 1 < matches.size())
            next = matches.at(i + 1);
        break;
    }
    m_prev->setMatch(previous);
    m_next->setMatch(next);

    const auto tapTo = [this](int index) {
        return [this, index] {
            if (m_onTab)
                m_onTab(index);
        };
    };
    PgaTabChipOptions debrief;
    debrief.label = QStringLiteral("Debrief");
    debrief.selected = m_selectedIndex == 0;
    debrief.onTap = tapTo(0);
    debrief.direction = SelectSweepDirection::forSegment(m_selectedIndex, 0, m_previousIndex);
    m_debrief->setOptions(std::move(debrief));
    PgaTabChipOptions scorecard;
    scorecard.label = QStringLiteral("Scorecard");
    scorecard.selected = m_selectedIndex == 1;
    scorecard.onTap = tapTo(1);
    // Marked new only while Debrief is selected and this match's id is not in the visited set.
    scorecard.isNew = m_selectedIndex == 0 && !_scorecardVisited().contains(m_matchId);
    scorecard.direction = SelectSweepDirection::forSegment(m_selectedIndex, 1, m_previousIndex);
    m_scorecard->setOptions(std::move(scorecard));
    QWidget::update();
}

void PgaMatchNavBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Fills the 1 px left free by the row's bottom margin; at the top the colour is fully
    // transparent, so nothing shows.
    painter.fillRect(QRectF(0, height() - 1, width(), 1), QColor::fromRgba(hairlineColor()));
}

} // namespace kestrevan
