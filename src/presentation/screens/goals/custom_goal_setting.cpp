/*
 * Lets the player pick up to two roles from a row of boxes and shows one goal card per picked role
 * below it, or a placeholder when nothing is picked. Clicks, activation keys and the tour all end
 * in onRoleTap, which changes the selection, repaints the boxes, refreshes the cards and asks the
 * goals provider for data. Provider notifications come back through refreshContent, which takes a
 * snapshot of what the cards depend on and rebuilds them when it differs from the last one built.
 * The boxes read roles, selection and cursor from their owner, so code that changes any of these
 * must also repaint them. The role list has to be filled before the grid is built, because one box
 * is made per role.
 */
#include "presentation/screens/goals/custom_goal_setting.h"

#include "core/theme/color_tokens.h"
#include "core/theme/ds_type.h"
#include "core/theme/goal_styles.h"
#include "core/theme/palette.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "core/tour/tour_stops.h"
#include "data/models/coach_roles.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/widgets/common/responsive_context.h"
#include "presentation/widgets/custom/activation_keys.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/goals/goal_kit.h"
#include "presentation/widgets/goals/goal_setting_card.h"
#include "presentation/widgets/goals/goal_type.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrevan {

// The grid's one focus target: the boxes inside it take none.
class CustomRoleGrid final : public QWidget {
public:
    explicit CustomRoleGrid(CustomGoalSetting *owner) : QWidget(owner), m_owner(owner)
    {
        setObjectName(QStringLiteral("role_grid_focus"));
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Auto-repeat is refused so that a held key cannot race the cursor along or toggle a role
        // again and again. The empty check also protects handleRoleGridKey, which takes a
        // remainder by the number of roles and would divide by zero.
        if (event->isAutoRepeat() || m_owner->m_roles.isEmpty()) {
            event->ignore();
            return;
        }
        // Up leaves the grid for the previous widget in the focus chain, as Shift+Tab would. Down
        // has no case here or in handleRoleGridKey, so it is ignored and passes on to the parent.
        if (event->key() == Qt::Key_Up) {
            focusPreviousChild();
            event->accept();
            return;
        }
        if (m_owner->handleRoleGridKey(event))
            event->accept();
        else
            event->ignore();
    }
    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        // The highlight depends on whether the grid has focus, so the boxes must be repainted both
        // when focus comes and when it goes.
        m_owner->onRoleGridFocusChanged();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        m_owner->onRoleGridFocusChanged();
    }

private:
    CustomGoalSetting *m_owner;
};

namespace {

// Both are lengths before scaling; the code that uses them passes them through zoomed().
constexpr double kStatGap = 4;
constexpr double kStatSidePadding = 8;

// Shared by sizeHint and paintContent, so the measured height and the painted name use the same
// font.
TextStyle nameStyle(bool desktop)
{
    return desktop ? DsType::title() : DsType::title().withSize(zoomed(13));
}

// The placeholder of an empty selection: a panel with one centred line.
class SelectionPlaceholder final : public QWidget {
public:
    explicit SelectionPlaceholder(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("custom_goal_placeholder"));
        auto *text = new DisplayText(CustomGoalSetting::kPlaceholderText, &DsType::body, Qt::AlignCenter);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(text, 0, Qt::AlignCenter);
        UiScale::follow(this, [this] { setFixedHeight(zoomedPx(CustomGoalSetting::kPlaceholderHeight)); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(tokens::surfaceRaised));
    }
};

// Flattens the hero list into text so that two snapshots can be compared as plain strings. Hero 5
// with 10 games and a win rate of 60 becomes "5:10:60;". Order counts, and a change to anything
// outside these three values does not cause a rebuild.
QString heroesKey(const QList<RoleHeroStatsModel> &heroes)
{
    QString key;
    for (const RoleHeroStatsModel &h : heroes)
        key += QStringLiteral("%1:%2:%3;").arg(h.heroId).arg(h.gamesPlayed).arg(h.winRate);
    return key;
}

// Qt 6.4 compares lists of plain values with memcmp even when one of them holds no storage.
template <typename T> bool sameItems(const QList<T> &a, const QList<T> &b)
{
    // The sizes are compared first because this form of std::equal takes no end for the second
    // list and would read past a shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

} // namespace

// Covers each field of ContentInputs. A field added there must be added here too, or a change in
// it would leave old cards on screen. The order of the selection matters: [0, 2] and [2, 0]
// differ, as the cards stand in selection order.
bool CustomGoalSetting::ContentInputs::sameAs(const ContentInputs &other) const
{
    return sameItems(selected, other.selected) && desktop == other.desktop &&
           loadingAreas == other.loadingAreas && totalMatches == other.totalMatches &&
           sameItems(focusAreas, other.focusAreas) && sameItems(heroes, other.heroes);
}

// --- CustomRoleBox

CustomRoleBox::CustomRoleBox(CustomGoalSetting *owner, int index, QWidget *parent)
    : PressableWidget(PressableSurfaceParams{.enabled = false}, parent), m_owner(owner), m_index(index)
{
    setObjectName(QStringLiteral("goal_role_box_%1").arg(index));
    // Keeps clicks and Tab from putting focus on a box; the key handling and the highlight both
    // rely on the grid holding it.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(name());
    // Ignoring the width hint and giving each box the same stretch makes them equally wide,
    // however long their names are.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    policy.setHorizontalStretch(1);
    setSizePolicy(policy);
}

QString CustomRoleBox::name() const
{
    // value() returns a default role for an index past the end, so a box outliving a shorter role
    // list still reads valid data.
    return m_owner->m_roles.value(m_index).displayName();
}

QString CustomRoleBox::statLine() const
{
    return m_owner->m_roles.value(m_index).statLine();
}

bool CustomRoleBox::isSelected() const
{
    return m_owner->m_selected.contains(m_index);
}

// A selected box is not reported as highlighted even with the cursor on it. borderColor gives both
// states the same border, so the fill is what tells them apart.
bool CustomRoleBox::isHighlighted() const
{
    return !isSelected() && m_owner->m_focusedIndex == m_index && m_owner->m_grid &&
           m_owner->m_grid->hasFocus();
}

QRgb CustomRoleBox::fillColor() const
{
    const CustomRoleBoxStyle &style = customRoleBoxStyle();
    return isSelected() ? style.selectedFill : style.fill;
}

QRgb CustomRoleBox::borderColor() const
{
    const CustomRoleBoxStyle &style = customRoleBoxStyle();
    return isSelected() || isHighlighted() ? style.activeBorder : style.border;
}

// Adds up the same parts that paintContent stacks, plus the padding above and below; the two must
// change together. Before scaling the fixed part is 16 * 2 + 32 + 8 + 4 = 76, and the measured
// text heights come on top. Rounding up keeps the last fraction of a pixel from being cut off.
QSize CustomRoleBox::sizeHint() const
{
    const bool desktop = m_owner->isDesktopLayout();
    const double nameHeight = TextPainter::size(nameStyle(desktop), name()).height();
    const double statHeight = TextPainter::size(GoalType::number(), statLine()).height();
    const double height = zoomed(kPadding * 2 + kIconSize + kSpacing + kStatGap) + nameHeight + statHeight;
    return {zoomedPx(kIconSize + kPadding * 2), static_cast<int>(std::ceil(height))};
}

QSize CustomRoleBox::minimumSizeHint() const
{
    // A minimum width of zero lets the row shrink with a narrow window, while the height stays
    // large enough for the content.
    return {0, sizeHint().height()};
}

void CustomRoleBox::paintContent(QPainter &painter, const QRectF &)
{
    // Moves the outline in by half a pixel so that a pen one pixel wide falls on whole pixels
    // inside the widget. In a box 100 wide the line runs from 0.5 to 99.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillRect(rect(), QColor::fromRgba(fillColor()));
    painter.setPen(QPen(QColor::fromRgba(borderColor()), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);

    const bool desktop = m_owner->isDesktopLayout();
    const TextStyle titleStyle = nameStyle(desktop);
    const TextStyle statStyle = GoalType::number();
    const double nameHeight = TextPainter::size(titleStyle, name()).height();
    const double statHeight = TextPainter::size(statStyle, statLine()).height();
    const double icon = zoomed(kIconSize);
    const double contentHeight = icon + zoomed(kSpacing) + nameHeight + zoomed(kStatGap) + statHeight;
    // The padding is not part of contentHeight; it appears through the centring. At the hinted
    // height 32 unscaled units are left over, 16 above and 16 below.
    double y = (height() - contentHeight) / 2;

    SvgIcon::paint(painter, QRectF((width() - icon) / 2, y, icon, icon),
                   m_owner->m_roles.value(m_index).iconPath, customRoleBoxStyle().icon);
    y += icon + zoomed(kSpacing);
    TextPainter::draw(painter, QRectF(0, y, width(), nameHeight), Qt::AlignHCenter | Qt::AlignTop, name(),
                      titleStyle);
    y += nameHeight + zoomed(kStatGap);

    // The stat line shrinks to fit a narrow box; it never grows.
    const double available = std::max(1.0, width() - zoomed(kStatSidePadding) * 2);
    // With a natural width of 120 and 90 available, the scale becomes 0.75. The lower bound of 1
    // on the available width keeps the scale positive when the box is narrower than its side
    // padding.
    const double natural = TextPainter::width(statStyle, statLine());
    const double scale = natural > available ? available / natural : 1.0;
    painter.save();
    // Puts the origin at the middle of the box before scaling, so the line shrinks towards its
    // centre. The rectangle below therefore starts at minus half the natural width.
    painter.translate(width() / 2.0, y);
    painter.scale(scale, scale);
    TextPainter::draw(painter, QRectF(-natural / 2, 0, natural, statHeight), Qt::AlignHCenter | Qt::AlignTop,
                      statLine(), statStyle);
    painter.restore();
}

void CustomRoleBox::onActivated()
{
    m_owner->boxClicked(m_index);
}

// --- CustomGoalSetting

CustomGoalSetting::CustomGoalSetting(GoalsContext context, QWidget *parent)
    : QWidget(parent), m_context(std::move(context))
{
    // Read from m_context, since the parameter has already been moved from. The hooks are a
    // separate copy, so setCardHooks can replace them without touching the context.
    m_cardHooks.tryNextLoader = m_context.tryNextLoader;
    m_cardHooks.logEvent = m_context.logCardEvent;
    const PerformanceProvider *performance = m_context.performance.data();
    // Passes nullopt while there are no stats. The number of entries decides how many boxes are
    // made, and onStatsChanged later refreshes those boxes without adding or removing any.
    m_roles = buildRoleListFromDistribution(performance && performance->stats()
                                                ? std::optional(performance->stats()->roleDistribution)
                                                : std::nullopt);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addSpacing(zoomedPx(kSectionGap));
    column->addWidget(buildRoleGrid());
    column->addSpacing(zoomedPx(kSectionGap));
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("custom_goal_content"));
    m_contentColumn = new QVBoxLayout(m_content);
    m_contentColumn->setContentsMargins(0, 0, 0, 0);
    m_contentColumn->setSpacing(0);
    column->addWidget(m_content);
    column->addStretch(1);

    if (m_context.performance)
        connect(m_context.performance, &ChangeNotifier::changed, this, &CustomGoalSetting::onStatsChanged);
    if (m_context.goals)
        connect(m_context.goals, &ChangeNotifier::changed, this, [this] { refreshContent(); });
    // Fills the content area for the first time. Showing or resizing the view checks again,
    // because the choice between desktop and narrow layout may have changed by then.
    refreshContent(true);

    if (m_context.tour) {
        m_context.tour->anchors().attach(m_boxes.value(0), GoalsTour::customCarrySelector());
        connect(m_context.tour, &ChangeNotifier::changed, this, &CustomGoalSetting::onTourChanged);
        // Called once by hand, so that a tour already standing on the carry stop is handled
        // without waiting for its next notification.
        onTourChanged();
    }
}

CustomGoalSetting::~CustomGoalSetting() = default;

QWidget *CustomGoalSetting::buildHeader()
{
    auto *header = new QWidget(this);
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new DisplayText(kTitle, &DsType::title));
    layout->addWidget(
        new DisplayText(kSubtitle, [] { return DsType::body().withColor(tokens::textStrong); }));
    auto *description = new DisplayText(kDescription, &DsType::body);
    description->setMaxWidth(kHeaderTextMaxWidth);
    layout->addWidget(description);
    return header;
}

QWidget *CustomGoalSetting::buildRoleGrid()
{
    m_grid = new CustomRoleGrid(this);
    m_gridRow = new QHBoxLayout(m_grid);
    m_gridRow->setContentsMargins(0, 0, 0, 0);
    // The loop keeps one index for three things: the role in m_roles, the box in m_boxes and the
    // number the box reports when clicked. Reordering one of them alone would select the wrong
    // role.
    for (int i = 0; i < m_roles.size(); ++i) {
        auto *box = new CustomRoleBox(this, i, m_grid);
        m_boxes.append(box);
        m_gridRow->addWidget(box, 1);
    }
    applyGridSpacing();
    UiScale::follow(m_grid, [this] { applyGridSpacing(); });
    return m_grid;
}

// Needs m_gridRow to exist. The boxes announce new geometry because their height hint depends on
// the zoom and on the desktop or narrow name style, and the layout would otherwise keep the old
// hint.
void CustomGoalSetting::applyGridSpacing()
{
    m_gridRow->setSpacing(zoomedPx(isDesktopLayout() ? kGridGapDesktop : kGridGapNarrow));
    for (CustomRoleBox *box : std::as_const(m_boxes))
        box->updateGeometry();
}

bool CustomGoalSetting::isDesktopLayout() const
{
    return ResponsiveContext(this).isDesktop();
}

// Moves the keyboard cursor to the clicked box, so the arrow keys go on from there. The repaint is
// asked for here as well, since setFocus brings no focus event when the grid already has focus.
void CustomGoalSetting::boxClicked(int index)
{
    m_grid->setFocus(Qt::MouseFocusReason);
    m_focusedIndex = index;
    m_grid->update();
    for (CustomRoleBox *box : std::as_const(m_boxes))
        box->update();
    onRoleTap(index);
}

// Returns whether the key was used, which the grid turns into accepting or ignoring the event. The
// caller must have made sure that there is at least one role. Moving the cursor does not change
// the selection.
bool CustomGoalSetting::handleRoleGridKey(QKeyEvent *event)
{
    const int count = static_cast<int>(m_roles.size());
    // Brings the cursor back into range if the role list has become shorter since the last key.
    if (m_focusedIndex >= count)
        m_focusedIndex = std::max(0, count - 1);
    switch (event->key()) {
    case Qt::Key_Right:
        // Wraps at the end: with five roles, Right on index 4 gives 5 % 5 = 0.
        m_focusedIndex = (m_focusedIndex + 1) % count;
        break;
    case Qt::Key_Left:
        // Adding count keeps the value from going negative, as the C++ remainder takes the sign of
        // its left operand. With five roles, Left on index 0 gives (0 - 1 + 5) % 5 = 4.
        m_focusedIndex = (m_focusedIndex - 1 + count) % count;
        break;
    case Qt::Key_Return:
    case Qt::Key_Space:
        // Keypad Enter is a different key and is left alone.
        return takeActivationKey(event, [this] { onRoleTap(m_focusedIndex); });
    default:
        return false;
    }
    for (CustomRoleBox *box : std::as_const(m_boxes))
        box->update();
    return true;
}

void CustomGoalSetting::onRoleGridFocusChanged()
{
    for (CustomRoleBox *box : std::as_const(m_boxes))
        box->update();
}

// Keeps m_selected in the order of picking. From [0, 3], a tap on 2 drops 0 and gives [3, 2],
// while a tap on 3 removes it and gives [0].
void CustomGoalSetting::onRoleTap(int index)
{
    // Comes before any change, so a bad index leaves the selection as it was.
    const int position = mapUiIndexToApiPosition(index); // throws for an index outside the grid
    Q_UNUSED(position);
    const QList<int> before = m_selected;
    if (m_selected.contains(index)) {
        m_selected.removeAll(index);
    } else {
        if (m_selected.size() >= kMaxSelected)
            m_selected.removeFirst();
        m_selected.append(index);
    }
    for (CustomRoleBox *box : std::as_const(m_boxes))
        box->update();
    // Shows the new selection at once with the data already at hand; what the fetches below bring
    // arrives through the provider's change signal.
    refreshContent();

    QPointer<GoalSettingProvider> goals = m_context.goals;
    if (!goals)
        return;
    // Works on a copy, so the loops stay valid even if a notification during a fetch changes
    // m_selected. The guarded pointer is tested before each call for the same reason: it turns
    // null if the provider is destroyed on the way.
    const QList<int> selected = m_selected;
    for (int added : selected) {
        // Asks for meta just for the role that is new. Going from [0, 3] to [3, 2] fetches it for
        // 2, and removing a role fetches none.
        if (!before.contains(added) && goals)
            goals->fetchMetaForPosition(playerRank(), mapUiIndexToApiPosition(added));
    }
    // The areas are requested for the whole selection after each tap, also when a role was
    // removed; with nothing selected the list of keys is empty.
    QStringList keys;
    for (int role : selected)
        keys.append(mapUiIndexToRoleKey(role));
    if (goals)
        goals->fetchAreasToFocus(keys);
}

std::optional<int> CustomGoalSetting::playerRank() const
{
    const PerformanceProvider *performance = m_context.performance.data();
    if (!performance || !performance->stats())
        return std::nullopt;
    return performance->stats()->rankNumber();
}

void CustomGoalSetting::onStatsChanged()
{
    const PerformanceProvider *performance = m_context.performance.data();
    m_roles = buildRoleListFromDistribution(performance && performance->stats()
                                                ? std::optional(performance->stats()->roleDistribution)
                                                : std::nullopt);
    for (CustomRoleBox *box : std::as_const(m_boxes)) {
        // The accessible name was copied from the role when the box was made, so it has to be set
        // again. Name and stat line are read from the owner on each paint and need no more than
        // the repaint.
        box->setAccessibleName(box->name());
        box->updateGeometry();
        box->update();
    }
    refreshContent();
}

void CustomGoalSetting::onTourChanged()
{
    const TourProvider *tour = m_context.tour.data();
    // Index 0 is the carry role. Once it is selected there is nothing to do, and going on would
    // matter, since a tap on a selected role removes it.
    if (!tour || !tour->isActive() || tour->stopIndex() != kCarrySelectorStop || m_selected.contains(0))
        return;
    // After the next frame, so the tour has laid out its stop before the carry card appears.
    QTimer::singleShot(0, this, [this] {
        // Checked again because the selection may have changed since the timer was set. Several
        // tour notifications can each queue a call, and a second tap would take the role away
        // again.
        if (!m_selected.contains(0))
            onRoleTap(0);
    });
}

// Gives an empty list both while the areas have not arrived and when they hold nothing for this
// role. The loadingAreas flag in the snapshot is what separates loading from having none.
QStringList CustomGoalSetting::focusAreasFor(const QString &roleKey) const
{
    if (!m_context.goals || !m_context.goals->areasToFocus())
        return {};
    const auto &goals = m_context.goals->areasToFocus()->goals;
    const auto found = goals.constFind(roleKey);
    return found == goals.constEnd() ? QStringList() : found->focusAreas;
}

// focusAreas and heroes run parallel to selected: entry i belongs to selected[i], and buildCard
// relies on that. Meta data is left out, since each card gets its own source and notifier for it,
// so new meta alone does not rebuild the cards.
CustomGoalSetting::ContentInputs CustomGoalSetting::currentInputs() const
{
    ContentInputs inputs;
    inputs.selected = m_selected;
    inputs.desktop = isDesktopLayout();
    inputs.loadingAreas = m_context.goals && m_context.goals->isLoadingAreasToFocus();
    const PerformanceProvider *performance = m_context.performance.data();
    inputs.totalMatches =
        performance && performance->stats() ? performance->stats()->totalMatchesAvailable : 0;
    for (int index : m_selected) {
        inputs.focusAreas.append(focusAreasFor(mapUiIndexToRoleKey(index)));
        inputs.heroes.append(heroesKey(m_roles.value(index).heroes));
    }
    return inputs;
}

// Can be called on every notification or resize, because an unchanged snapshot returns early and
// leaves the existing cards, with whatever state they hold, in place. The snapshot is stored after
// the build that used it.
void CustomGoalSetting::refreshContent(bool force)
{
    ContentInputs inputs = currentInputs();
    if (!force && m_builtInputs && m_builtInputs->sameAs(inputs))
        return;
    buildContent(inputs);
    m_builtInputs = std::move(inputs);
}

void CustomGoalSetting::buildContent(const ContentInputs &inputs)
{
    // Deleting the holder also deletes the cards inside it, and the layout item has to be deleted
    // separately. m_cards and m_placeholder point to freed widgets until they are reset just
    // below, so nothing may use them in between.
    while (QLayoutItem *item = m_contentColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_cards.clear();
    m_placeholder = nullptr;

    if (inputs.selected.isEmpty()) {
        m_placeholder = new SelectionPlaceholder(m_content);
        m_contentColumn->addWidget(m_placeholder);
        return;
    }

    auto *holder = new QWidget(m_content);
    holder->setObjectName(QStringLiteral("custom_goal_cards"));
    if (inputs.desktop) {
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        for (int i = 0; i < inputs.selected.size(); ++i) {
            GoalSettingCard *card = buildCard(inputs.selected[i], i == 0, inputs, i);
            // Two cards ignore their width hints and share the row equally. A single card keeps
            // its own policy; applyCardWidths sets its width, and the stretch added after the loop
            // takes up the rest of the row.
            if (inputs.selected.size() > 1) {
                QSizePolicy policy(QSizePolicy::Ignored, card->sizePolicy().verticalPolicy());
                policy.setHorizontalStretch(1);
                card->setSizePolicy(policy);
            }
            row->addWidget(card, inputs.selected.size() > 1 ? 1 : 0, Qt::AlignTop);
            if (i == 0 && inputs.selected.size() > 1)
                row->addSpacing(zoomedPx(kCardGap));
        }
        if (inputs.selected.size() == 1)
            row->addStretch(1);
    } else {
        auto *stack = new QVBoxLayout(holder);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        for (int i = 0; i < inputs.selected.size(); ++i) {
            stack->addWidget(buildCard(inputs.selected[i], i == 0, inputs, i));
            // Unlike in the desktop row, the gap also follows the last card.
            stack->addSpacing(zoomedPx(kCardGap));
        }
    }
    m_contentColumn->addWidget(holder);
    applyCardWidths();
}

// roleIndex selects the role in m_roles, while position selects the entry in the snapshot's
// parallel lists. For the selection [3, 2], the second card has roleIndex 2 and position 1.
GoalSettingCard *CustomGoalSetting::buildCard(int roleIndex, bool first, const ContentInputs &inputs,
                                              int position)
{
    const RoleModel role = m_roles.value(roleIndex);
    const int metaPosition = mapUiIndexToApiPosition(roleIndex);
    GoalSettingCard::Options options;
    options.title = new GoalCardTitle(role.iconPath, role.displayName());
    options.heroes = role.heroes;
    options.role = role.key;
    options.focusAreas = inputs.focusAreas.value(position);
    options.isLoadingAreas = inputs.loadingAreas;
    options.totalMatchesAvailable = inputs.totalMatches;
    // Just the first card carries the tour labels, so each of these stops has a single target even
    // with two cards.
    if (first) {
        options.metaPicksKey = GoalsTour::metaPicks().debugLabel();
        options.areasToFocusKey = GoalsTour::areasToFocus().debugLabel();
    }
    if (GoalSettingProvider *goals = m_context.goals.data()) {
        options.meta = goals->metaForPosition(metaPosition);
        options.metaNotifier = goals;
        // The card can ask for meta again later through this function. It holds a guarded pointer,
        // so it answers nullopt once the provider is gone.
        options.metaSource = [p = QPointer<GoalSettingProvider>(goals),
                              metaPosition]() -> std::optional<MetaDataModel> {
            return p ? p->metaForPosition(metaPosition) : std::nullopt;
        };
    }
    options.logEvent = m_cardHooks.logEvent;
    options.tryNextLoader = m_cardHooks.tryNextLoader;
    auto *card = new GoalSettingCard(std::move(options));
    card->setObjectName(QStringLiteral("custom_goal_card_%1").arg(role.key));
    if (first && m_context.tour) {
        TourAnchorRegistry &anchors = m_context.tour->anchors();
        // Searches the card by the same label that was passed in its options above. The anchors
        // are attached anew for each build, because the previous cards have been deleted.
        if (QWidget *meta = card->findChild<QWidget *>(GoalsTour::metaPicks().debugLabel()))
            anchors.attach(meta, GoalsTour::metaPicks());
        if (QWidget *areas = card->findChild<QWidget *>(GoalsTour::areasToFocus().debugLabel()))
            anchors.attach(areas, GoalsTour::areasToFocus());
    }
    m_cards.append(card);
    return card;
}

// Does nothing for two cards, which share the row through their stretch, or for none. In a desktop
// window 1200 wide, a single card gets 1200 * 0.4 = 480.
void CustomGoalSetting::applyCardWidths()
{
    if (m_cards.size() != 1)
        return;
    GoalSettingCard *card = m_cards.first();
    if (isDesktopLayout()) {
        // A share of the window, not of this view: the screen's side padding stays out of it.
        card->setFixedWidth(static_cast<int>(window()->width() * kSingleCardShare));
    } else {
        // Undoes an earlier setFixedWidth, which pins both the minimum and the maximum, so the
        // card can fill the narrow column.
        card->setMinimumWidth(0);
        card->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void CustomGoalSetting::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The order matters: refreshContent may replace the cards when the layout kind changes, and
    // the widths must then go to the new ones. applyCardWidths runs even without a rebuild, as a
    // single card follows the window's width.
    applyGridSpacing();
    refreshContent();
    applyCardWidths();
}

void CustomGoalSetting::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Repeats the steps of a resize because window() returns the view itself until it has a
    // parent, so a width worked out before showing may not have come from the final window.
    applyGridSpacing();
    refreshContent();
    applyCardWidths();
}

} // namespace kestrevan
