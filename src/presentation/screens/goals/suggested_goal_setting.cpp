/*
 * Shows goal cards for the two roles with the highest percentage in the player's statistics, or a
 * locked sample of carry and mid when there is nothing to suggest. Two paths run side by side:
 * fetchTopRolesData asks the goals provider for meta picks and focus areas when the statistics
 * change, while refresh collects what the cards depend on into a BuildInputs and rebuilds them
 * only when it differs from the last build. Fetched areas return through the provider's change
 * signal, which leads to refresh again.
 */
#include "presentation/screens/goals/suggested_goal_setting.h"

#include "core/theme/ui_scale.h"
#include "core/tour/tour_stops.h"
#include "data/models/coach_roles.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/widgets/common/responsive_context.h"
#include "presentation/widgets/common/responsive_wrapper.h"
#include "presentation/widgets/goals/goal_kit.h"
#include "presentation/widgets/goals/goal_setting_card.h"

#include <QBoxLayout>
#include <QTimer>

#include <algorithm>

namespace kestrevan {
namespace {

// Holds plain pointers to string literals, so the table below can be constexpr; the texts become
// QStrings where they are used.
struct RoleTitle {
    CoachRole role;
    const char *icon;
    const char *text;
};

// In position order.
constexpr RoleTitle kRoleTitles[] = {
    {CoachRole::carry, ":/assets/images/roles/carry.svg", "Carry suggestions"},
    {CoachRole::mid, ":/assets/images/roles/mid.svg", "Mid suggestions"},
    {CoachRole::offlane, ":/assets/images/roles/offlane.svg", "Offlane suggestions"},
    {CoachRole::softSupport, ":/assets/images/roles/soft_support.svg", "Soft support suggestions"},
    {CoachRole::hardSupport, ":/assets/images/roles/hard_support.svg", "Hard support suggestions"},
};

// The result points into the static table, so nobody frees it. It is null for a key that fromKey
// does not know, and callers must test it.
const RoleTitle *titleOf(const QString &key)
{
    const auto role = coach_roles::fromKey(key);
    if (!role)
        return nullptr;
    for (const RoleTitle &title : kRoleTitles)
        if (title.role == *role)
            return &title;
    return nullptr;
}

// An unknown key gives an empty widget and not null, so a card gets a title widget in either case.
QWidget *roleTitle(const QString &key)
{
    if (const RoleTitle *title = titleOf(key))
        return new GoalCardTitle(QString::fromLatin1(title->icon), QString::fromUtf8(title->text));
    return new QWidget;
}

bool sameHeroes(const QList<RoleHeroStatsModel> &a, const QList<RoleHeroStatsModel> &b)
{
    // With both end iterators given, lists of different length compare as unequal. A hero field
    // that the cards come to depend on must be added to this comparison, or a change in it alone
    // will not rebuild them.
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const RoleHeroStatsModel &x, const RoleHeroStatsModel &y) {
            return x.heroId == y.heroId && x.gamesPlayed == y.gamesPlayed && x.winRate == y.winRate;
        });
}

} // namespace

// Decides whether the cards are rebuilt, so it must cover what build reads. The role's percentage
// is left out on purpose of use: it only picks and orders the roles, and makeCard does not pass it
// on. The sizes are compared first, which keeps the index valid for both lists in the loop.
bool SuggestedGoalSetting::BuildInputs::operator==(const BuildInputs &other) const
{
    if (locked != other.locked || row != other.row || zoom != other.zoom || focusAreas != other.focusAreas ||
        isLoadingAreas != other.isLoadingAreas || totalMatchesAvailable != other.totalMatchesAvailable ||
        roles.size() != other.roles.size())
        return false;
    for (qsizetype i = 0; i < roles.size(); ++i) {
        const SuggestedRole &a = roles[i];
        const SuggestedRole &b = other.roles[i];
        if (a.key != b.key || a.position != b.position || !sameHeroes(a.heroes, b.heroes))
            return false;
    }
    return true;
}

SuggestedGoalSetting::SuggestedGoalSetting(GoalsContext context, QWidget *parent)
    : QWidget(parent), m_context(std::move(context))
{
    m_hooks.tryNextLoader = m_context.tryNextLoader;
    m_hooks.logEvent = m_context.logCardEvent;
    setObjectName(QStringLiteral("suggested-goal-setting"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // build inserts the cards above this stretch, which takes the spare height and keeps them at
    // the top.
    layout->addStretch(1);

    // The build follows all three providers; fetching follows the statistics only, from the first frame on.
    for (ChangeNotifier *notifier : std::initializer_list<ChangeNotifier *>{
             m_context.performance.data(), m_context.goals.data(), m_context.profile.data()}) {
        if (notifier)
            connect(notifier, &ChangeNotifier::changed, this, &SuggestedGoalSetting::refresh);
    }
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, &SuggestedGoalSetting::refresh);
    // Runs from the event loop, and not at all if this widget is destroyed before then.
    QTimer::singleShot(0, this, &SuggestedGoalSetting::startFetching);
}

SuggestedGoalSetting::~SuggestedGoalSetting() = default;

QList<SuggestedGoalSetting::SuggestedRole>
SuggestedGoalSetting::getTopTwoRolesByPercentage(const RoleDistributionModel &distribution)
{
    QList<SuggestedRole> roles;
    for (CoachRole role : coach_roles::all()) {
        const std::optional<RoleStatsModel> &stats = distribution.of(role);
        if (stats)
            roles.append(
                {coach_roles::key(role), coach_roles::position(role), stats->percentage, stats->heroes});
    }
    // Descending and stable: of shares 20, 35 and 35 the two 35s come first, in the order
    // coach_roles::all() lists them, so a tie does not make the cards swap places between builds.
    std::stable_sort(roles.begin(), roles.end(), [](const SuggestedRole &a, const SuggestedRole &b) {
        return a.percentage > b.percentage;
    });
    // mid() returns what there is when fewer than two roles have statistics, so callers must
    // accept one role or none.
    return roles.mid(0, 2);
}

QString SuggestedGoalSetting::roleTitleText(const QString &key)
{
    const RoleTitle *title = titleOf(key);
    return title ? QString::fromUtf8(title->text) : QString();
}

QString SuggestedGoalSetting::roleIconPath(const QString &key)
{
    const RoleTitle *title = titleOf(key);
    return title ? QString::fromLatin1(title->icon) : QString();
}

void SuggestedGoalSetting::setCardHooks(CardHooks hooks)
{
    m_hooks = std::move(hooks);
    // The hooks are not part of BuildInputs, so refresh would see equal inputs and keep cards with
    // the old hooks. Dropping the record forces a build.
    m_built.reset();
    refresh();
}

void SuggestedGoalSetting::startFetching()
{
    // Connected only now, so statistics that change before the first event loop turn do not cause
    // a fetch of their own; the call below covers them.
    if (m_context.performance)
        connect(m_context.performance, &ChangeNotifier::changed, this,
                &SuggestedGoalSetting::fetchTopRolesData);
    fetchTopRolesData();
}

void SuggestedGoalSetting::fetchTopRolesData()
{
    GoalSettingProvider *goals = m_context.goals;
    PerformanceProvider *performance = m_context.performance;
    if (!goals || !performance)
        return;
    const std::optional<PlayerStatsResponseModel> &stats = performance->stats();
    // Stays empty without statistics, and the meta requests are then sent without a rank.
    const std::optional<int> rank = stats ? stats->rankNumber() : std::nullopt;
    const QList<SuggestedRole> top =
        stats ? getTopTwoRolesByPercentage(stats->roleDistribution) : QList<SuggestedRole>{};

    if (top.isEmpty()) {
        // The locked sample shows carry and mid; only their meta picks are worth asking for.
        for (int position : {1, 2})
            if (!goals->metaForPosition(position))
                goals->fetchMetaForPosition(rank, position);
        return;
    }

    QStringList keys;
    for (const SuggestedRole &role : top)
        keys.append(role.key);
    // Keys a and b join to "a|b", so the same two roles in the other order count as a new request.
    const QString joined = keys.join(QLatin1Char('|'));
    const std::optional<AreasToFocusResponse> &areas = goals->areasToFocus();
    const bool areasLoaded = areas && std::all_of(keys.cbegin(), keys.cend(), [&](const QString &key) {
                                 return areas->goals.contains(key);
                             });
    // Both conditions are needed: a notification with the same roles asks for nothing once their
    // areas are there, but areas that are still missing for a role are requested again on the next
    // statistics change.
    if (joined == m_lastRequested && areasLoaded)
        return;
    m_lastRequested = joined;
    for (const SuggestedRole &role : top)
        if (!goals->metaForPosition(role.position))
            goals->fetchMetaForPosition(rank, role.position);
    goals->fetchAreasToFocus(keys);
}

SuggestedGoalSetting::BuildInputs SuggestedGoalSetting::currentInputs() const
{
    BuildInputs inputs;
    inputs.row = ResponsiveContext(this).isDesktop();
    inputs.zoom = UiScale::instance().zoom();

    const std::optional<PlayerStatsResponseModel> stats =
        m_context.performance ? m_context.performance->stats() : std::nullopt;
    const QList<SuggestedRole> top =
        stats ? getTopTwoRolesByPercentage(stats->roleDistribution) : QList<SuggestedRole>{};
    const std::optional<int> status = m_context.profile ? m_context.profile->status() : std::nullopt;
    // An empty optional equals neither value, so an absent profile or status does not lock the tab
    // by itself.
    const bool checkLocks = status == kStatusNotPublic || status == kStatusNoEligibleMatch;
    inputs.locked = checkLocks || top.isEmpty();
    // The remaining fields keep their defaults, so two locked states with the same row and zoom
    // compare equal and changing statistics do not rebuild the sample.
    if (inputs.locked)
        return inputs;

    inputs.roles = top;
    // stats is set here: without statistics `top` is empty and the function has already returned.
    inputs.totalMatchesAvailable = stats->totalMatchesAvailable;
    const std::optional<AreasToFocusResponse> areas =
        m_context.goals ? m_context.goals->areasToFocus() : std::nullopt;
    inputs.isLoadingAreas = m_context.goals && m_context.goals->isLoadingAreasToFocus();
    // Appends one entry per role, an empty list when no areas are known, so that focusAreas and
    // roles share their indexes in build.
    for (const SuggestedRole &role : top) {
        const auto found =
            areas ? areas->goals.constFind(role.key) : QMap<QString, RoleGoals>::const_iterator{};
        inputs.focusAreas.append(areas && found != areas->goals.constEnd() ? found->focusAreas
                                                                           : QStringList{});
    }
    return inputs;
}

void SuggestedGoalSetting::refresh()
{
    // The first build waits for the first show, so card hooks set after construction apply to it.
    if (!m_everShown)
        return;
    BuildInputs inputs = currentInputs();
    if (m_built && *m_built == inputs)
        return;
    build(inputs);
    m_built = std::move(inputs);
}

void SuggestedGoalSetting::build(const BuildInputs &inputs)
{
    // Deleted later: a build can follow a notification sent from inside one of the old cards.
    if (m_content) {
        // Without a parent the old content also leaves the outer layout and is no longer found as
        // a child of this widget. It is hidden first, as a widget without a parent counts as a
        // window.
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    // Drops only the pointers: the cards are children of the old content and are deleted with it.
    m_cards.clear();
    m_locked = inputs.locked;
    m_row = inputs.row;

    m_content = new QWidget(this);
    m_content->setObjectName(m_locked ? QStringLiteral("suggested-locked-view")
                                      : QStringLiteral("suggested-cards"));
    // The sample cannot be clicked or hovered; it only shows what unlocking brings.
    m_content->setAttribute(Qt::WA_TransparentForMouseEvents, m_locked);
    QBoxLayout *layout = m_row ? static_cast<QBoxLayout *>(new QHBoxLayout(m_content))
                               : static_cast<QBoxLayout *>(new QVBoxLayout(m_content));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(zoomedPx(kCardGap));

    if (m_locked) {
        // The sample roles carry no heroes, and their cards get placeholder areas, zero matches
        // and no loading state, so no player data is needed.
        const SuggestedRole carry{
            coach_roles::key(CoachRole::carry), coach_roles::position(CoachRole::carry), 0, {}};
        const SuggestedRole mid{
            coach_roles::key(CoachRole::mid), coach_roles::position(CoachRole::mid), 0, {}};
        m_cards = {makeCard(carry, kPlaceholderAreas, false, 0, false),
                   makeCard(mid, kPlaceholderAreas, false, 0, false)};
    } else {
        // Index 0 is the role with the highest percentage; only its card gets the comfort heroes
        // anchor, so the name looked up below is given once.
        for (qsizetype i = 0; i < inputs.roles.size(); ++i)
            m_cards.append(makeCard(inputs.roles[i], inputs.focusAreas.value(i), inputs.isLoadingAreas,
                                    inputs.totalMatchesAvailable, i == 0));
    }
    // In a row both cards share the width equally and keep their own heights, aligned at the top.
    // In a column they fill the width without a stretch.
    for (GoalSettingCard *card : m_cards)
        layout->addWidget(card, m_row ? 1 : 0, m_row ? Qt::Alignment(Qt::AlignTop) : Qt::Alignment());

    // Index 0 lies above the constructor's stretch. The cast holds because the constructor
    // installs a QVBoxLayout.
    static_cast<QVBoxLayout *>(this->layout())->insertWidget(0, m_content);
    // A child created under a parent that is already visible starts hidden, so it is shown here.
    if (isVisible())
        m_content->show();

    // Repeated for each unlocked build, because the previous anchor widget went away with the old
    // cards. The search uses the object name that makeCard hands to the first card as
    // comfortHeroesKey.
    if (m_context.tour && !m_cards.isEmpty() && !m_locked) {
        if (auto *anchor = m_cards.first()->findChild<QWidget *>(GoalsTour::comfortHeroes().debugLabel()))
            m_context.tour->anchors().attach(anchor, GoalsTour::comfortHeroes());
    }
}

GoalSettingCard *SuggestedGoalSetting::makeCard(const SuggestedRole &role, const QStringList &focusAreas,
                                                bool isLoadingAreas, int totalMatchesAvailable,
                                                bool comfortAnchor)
{
    GoalSettingCard::Options options;
    options.title = roleTitle(role.key);
    options.heroes = role.heroes;
    options.role = role.key;
    options.focusAreas = focusAreas;
    options.isLoadingAreas = isLoadingAreas;
    options.totalMatchesAvailable = totalMatchesAvailable;
    if (comfortAnchor)
        options.comfortHeroesKey = GoalsTour::comfortHeroes().debugLabel();
    options.tryNextLoader = m_hooks.tryNextLoader;
    options.logEvent = m_hooks.logEvent;
    options.openHero = m_hooks.openHero;
    if (GoalSettingProvider *goals = m_context.goals) {
        const int position = role.position;
        options.meta = goals->metaForPosition(position);
        // A meta answer arriving later shows in the card without a new build.
        options.metaNotifier = goals;
        // The card can call this long after makeCard has returned: the position is captured by
        // value, and the QPointer turns a deleted provider into an empty answer.
        options.metaSource = [goals = QPointer<GoalSettingProvider>(goals),
                              position]() -> std::optional<MetaDataModel> {
            return goals ? goals->metaForPosition(position) : std::nullopt;
        };
    }
    return new GoalSettingCard(std::move(options));
}

// The nearest wrapper depends on where the widget sits in the tree, so it is looked up on each
// show. An unchanged wrapper keeps its one connection; connecting again would run refresh several
// times for one signal.
void SuggestedGoalSetting::followResponsiveWrapper()
{
    ResponsiveWrapper *wrapper = ResponsiveWrapper::nearest(this);
    if (wrapper == m_wrapper)
        return;
    if (m_wrapper)
        disconnect(m_wrapper, nullptr, this, nullptr);
    m_wrapper = wrapper;
    if (m_wrapper)
        connect(m_wrapper, &ResponsiveWrapper::breakpointChanged, this, &SuggestedGoalSetting::refresh);
}

void SuggestedGoalSetting::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Must be set before refresh, which does nothing until then.
    m_everShown = true;
    followResponsiveWrapper();
    refresh();
}

// The width can decide between row and column, so the inputs are read again; a resize that leaves
// them equal ends at the comparison and builds nothing.
void SuggestedGoalSetting::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refresh();
}

} // namespace kestrevan
