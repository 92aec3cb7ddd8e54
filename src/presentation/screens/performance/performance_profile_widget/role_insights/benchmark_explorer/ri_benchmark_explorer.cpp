/*
 * Shows a modal in which a player picks a role and one of their heroes and sees the matching
 * benchmark figures. The state lives in m_state: setRole() and setHero() change it, rebuild()
 * redraws the pickers and results from it, and load() fills it from the cache or from the injected
 * fetch. The widgets are built once in the constructor and later only refilled; the results area
 * swaps its content by a key made from the kind of result, hero and role. Without a bracket for
 * the player's rank, no pickers are built and nothing is fetched.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/benchmark_explorer/ri_benchmark_explorer.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/ri_benchmark_explorer_style.h"
#include "core/theme/ui_scale.h"
#include "core/utils/string_extensions.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/benchmark_explorer/ri_benchmark_results.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/benchmark_explorer/ri_benchmark_tiles.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/benchmark_explorer/ri_explorer_parts.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/benchmark_explorer/ri_hero_card.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/perf_chip.h"
#include "presentation/widgets/custom/perf_lines.h"
#include "presentation/widgets/custom/perf_panel.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/mark_loader.h"
#include "presentation/widgets/motion/reveal.h"
#include "presentation/widgets/motion/reveal_group.h"
#include "presentation/widgets/motion/swap_content.h"
#include "presentation/widgets/motion/sweep_relay.h"
#include "presentation/widgets/status/empty_state.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrevan {

namespace {

// Padding shared by the quick pick and the role selector, in design pixels, so it goes through
// setZoomedMargins() and not straight into a layout.
constexpr double kRiSectionSide = 24;
constexpr double kRiSectionVertical = 16;
constexpr std::chrono::milliseconds kRiOpenDuration{200};

// The role is stored as an int so that the pair can be hashed as a QHash key. The bracket is left
// out because it follows from the rank name, which stays the same while the modal lives.
QPair<int, int> riCacheKey(int heroId, RiRole role)
{
    return {heroId, int(role)};
}

// A box holding `child` with design-pixel margins.
QWidget *riPadded(QWidget *child, QMargins margins)
{
    // The box is returned without a parent, so the caller has to place it in a layout or another
    // widget. The layout makes the box the parent of the child.
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setSpacing(0);
    setZoomedMargins(column, margins);
    column->addWidget(child);
    return box;
}

} // namespace

// The returned function owns the datasource, so it can outlive the caller's own variable. The
// lambda isn't mutable, so it calls fetch() on a const source.
RiBenchmarkFetch riBenchmarkFetchFrom(HeroBenchmarkRemoteDatasource source)
{
    return [source = std::move(source)](int heroId, const QString &bracket, RiRole role, QObject *context,
                                        HeroBenchmarkRemoteDatasource::Done done) {
        source.fetch(heroId, bracket, role, context, std::move(done));
    };
}

QFuture<void> showBenchmarkExplorer(QWidget *context, const QSet<QString> &goalStats,
                                    const RiHeroesByRole &heroesByRole, RiRole initialRole,
                                    const QString &rankName, RiBenchmarkFetch fetch)
{
    // The modal gets no parent here and is handed to DialogRoute::open() straight away.
    auto *modal = new RiExplorerModal({goalStats, heroesByRole, initialRole, rankName}, std::move(fetch));
    const QFuture<QVariant> closed =
        DialogRoute::open(context, modal, {.barrierColor = riBenchmarkExplorerStyle().barrier, .dismissible = true});
    // The route can be looked up from the modal only after open() has placed it there, hence the
    // name is set afterwards.
    if (DialogRoute *route = DialogRoute::of(modal))
        route->setAccessibleName(RiExplorerModal::kBackdropLabel);
    // The dialog's result carries nothing for the caller, so the conversion drops the value and
    // keeps just the moment of closing.
    return QFuture<void>(closed);
}

RiExplorerModal::RiExplorerModal(RiExplorerInputs inputs, RiBenchmarkFetch fetch, QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_fetch(std::move(fetch)), m_roleRelay(new SweepRelay(this))
{
    setObjectName(QStringLiteral("ri-benchmark-explorer"));
    // The selection must be in place before the rebuild at the end, which reads it for the hero
    // name, the selected cards and the results key.
    m_state.role = m_inputs.initialRole;
    m_state.heroId = mostPlayed(m_inputs.heroesByRole, m_state.role);

    m_frame = new RiExplorerFrame;
    auto *column = new QVBoxLayout(m_frame);
    // This one-pixel edge is counted again in sizeHint(), which adds 2 to the height and takes 2
    // off the width. Change them together.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(new PerfHairline);
    // With no bracket there is nothing to pick for, so m_pickers and the widgets inside it stay
    // null. rebuild() and the getters check for that.
    if (bracket()) {
        m_pickers = new QWidget;
        auto *pickers = new QVBoxLayout(m_pickers);
        pickers->setContentsMargins(0, 0, 0, 0);
        pickers->setSpacing(0);
        auto *quickPick = new QWidget;
        auto *quickColumn = new QVBoxLayout(quickPick);
        quickColumn->setSpacing(0);
        setZoomedMargins(quickColumn, QMargins(kRiSectionSide, kRiSectionVertical, kRiSectionSide, kRiSectionVertical));
        auto *heading = new QHBoxLayout;
        heading->setSpacing(0);
        m_quickPickEyebrow = new PerfEyebrow(QString(), riBenchmarkExplorerStyle().eyebrow);
        heading->addWidget(m_quickPickEyebrow, 1, Qt::AlignBottom);
        m_quickPickHint = riExplorerText(QString(), &AppTextStyles::smallAt, riBenchmarkExplorerStyle().eyebrow, 1);
        heading->addWidget(m_quickPickHint, 0, Qt::AlignBottom);
        quickColumn->addLayout(heading);
        addZoomedSpacing(quickColumn, 12);
        // An empty widget stands in until the first rebuildQuickPick() puts in the cards or the
        // message.
        m_quickPickBody = new SwapContent(new QWidget);
        quickColumn->addWidget(m_quickPickBody);
        pickers->addWidget(quickPick);
        pickers->addWidget(new PerfHairline);
        pickers->addWidget(buildRoleSelector());
        pickers->addWidget(new PerfHairline);
        column->addWidget(m_pickers);
    }

    m_results = new SwapContent(new QWidget, QString(), SwapContent::kDistance, Qt::AlignTop | Qt::AlignHCenter);
    // The scroll area sizes its widget by height-for-width only when the policy says so.
    QSizePolicy resultsPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    resultsPolicy.setHeightForWidth(true);
    m_results->setSizePolicy(resultsPolicy);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ri-explorer-results-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, so text wraps and the area scrolls only
    // vertically.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(m_results);
    // QScrollArea::setWidget() turns the widget's background filling on, so it has to be switched
    // off after that call. Moved above it, this line would have no effect.
    m_results->setAutoFillBackground(false);
    // The results alone have a stretch, so they take the spare height and are the part that
    // shrinks and scrolls when the modal reaches its height limit.
    column->addWidget(scroll, 1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new Reveal(m_frame, {.distance = riBenchmarkExplorerStyle().slideDistance,
                                          .duration = kRiOpenDuration,
                                          .replay = false}));
    // This first pass is needed even when load() follows, because load() returns without redrawing
    // if there is no bracket, and isn't called at all if there is no hero.
    rebuild();
    if (m_state.heroId)
        load();
}

RiExplorerModal::~RiExplorerModal() = default;

// Relies on the list being sorted with the most games first and doesn't compare the counts itself.
// A role that is missing and one with an empty list both give no hero.
std::optional<int> RiExplorerModal::mostPlayed(const RiHeroesByRole &heroesByRole, RiRole role)
{
    const auto it = heroesByRole.constFind(role);
    if (it == heroesByRole.constEnd() || it->isEmpty())
        return std::nullopt;
    return it->first().heroId;
}

QString RiExplorerModal::titleCase(const QString &text)
{
    // Lower-casing first matters for text that arrives in capitals: "LEGEND" becomes "legend" and
    // then "Legend".
    return StringExtensions::capitalize(text.toLower());
}

QString RiExplorerModal::shortRole(RiRole role)
{
    switch (role) {
    case RiRole::carry:
        return QStringLiteral("CARRY");
    case RiRole::mid:
        return QStringLiteral("MID");
    case RiRole::offlane:
        return QStringLiteral("OFFLANE");
    case RiRole::softSupport:
        return QStringLiteral("SOFT SUP");
    // The last role leaves the switch and uses the final return, so the function returns a label
    // on every path.
    case RiRole::hardSupport:
        break;
    }
    return QStringLiteral("HARD SUP");
}

QString RiExplorerModal::resultsKindName(ResultsKind kind)
{
    switch (kind) {
    case ResultsKind::unranked:
        return QStringLiteral("unranked");
    case ResultsKind::noHero:
        return QStringLiteral("nohero");
    case ResultsKind::loading:
        return QStringLiteral("loading");
    case ResultsKind::error:
        return QStringLiteral("error");
    case ResultsKind::data:
        return QStringLiteral("data");
    // Same pattern as in shortRole(): the last kind falls out to the final return. These names
    // become the first part of resultsKey().
    case ResultsKind::none:
        break;
    }
    return QStringLiteral("none");
}

std::optional<QString> RiExplorerModal::bracket() const
{
    return riBenchmarkBracketFor(m_inputs.rankName);
}

// A reason is looked up only when there is a bracket to explain. An empty result beside a valid
// bracket means that the header needs no note.
std::optional<RiBracketReason> RiExplorerModal::reason() const
{
    return bracket() ? riBracketReasonFor(m_inputs.rankName) : std::nullopt;
}

QString RiExplorerModal::eyebrowText() const
{
    const std::optional<QString> key = bracket();
    if (!key)
        return QStringLiteral("BENCHMARKS");
    // A bracket key of "legend" gives "BENCHMARKS · LEGEND BRACKET".
    return QStringLiteral("BENCHMARKS · ") + key->toUpper() + QStringLiteral(" BRACKET");
}

std::optional<QString> RiExplorerModal::bracketNote() const
{
    const std::optional<QString> key = bracket();
    const std::optional<RiBracketReason> why = reason();
    if (!key || !why)
        return std::nullopt;
    // A folded rank names both sides: a rank "IMMORTAL" folded into the bracket "divine" would
    // read "Immortal is measured against the Divine bracket". Any other reason gets the text for a
    // player without a rank.
    if (*why == RiBracketReason::folded) {
        return titleCase(m_inputs.rankName) + QStringLiteral(" is measured against the ") + titleCase(*key) +
               QStringLiteral(" bracket, the same bar your mini goals are scored against.");
    }
    return QStringLiteral("You're not ranked yet. These are ") + titleCase(*key) +
           QStringLiteral(" benchmarks, shown as a starting target.");
}

// Changing the role also changes the hero, to the first one in the new role's list, or to none if
// the role has no games. In that last case the rebuild shows the notice and nothing is loaded.
void RiExplorerModal::setRole(RiRole role)
{
    m_state.role = role;
    m_state.heroId = mostPlayed(m_inputs.heroesByRole, role);
    // Figures and error belong to the previous role. Left set, the rebuild below would show them
    // for the new one.
    m_state.byDuration.reset();
    m_state.errorText.reset();
    rebuild();
    if (m_state.heroId)
        load();
}

// The role stays as it is, so rebuildQuickPick() keeps its cards and just moves the selection
// mark.
void RiExplorerModal::setHero(int heroId)
{
    m_state.heroId = heroId;
    rebuild();
    load();
}

bool RiExplorerModal::isCached(int heroId, RiRole role) const
{
    return m_benchmarkCache.contains(riCacheKey(heroId, role));
}

// Serves the current selection from the cache or starts a fetch for it. It needs both a hero and a
// bracket and does nothing if either is missing.
void RiExplorerModal::load()
{
    const std::optional<QString> key = bracket();
    if (!m_state.heroId || !key)
        return;
    // The pair is fixed here and captured by the callback, so the answer can be matched to the
    // selection it was requested for.
    const QPair<int, int> pair = riCacheKey(*m_state.heroId, m_state.role);
    // A hit skips both the fetch and the loading state. It also clears a loading flag left by a
    // request for an earlier selection that is still running.
    if (const auto hit = m_benchmarkCache.constFind(pair); hit != m_benchmarkCache.constEnd()) {
        m_state.loading = false;
        m_state.errorText.reset();
        m_state.byDuration = *hit;
        rebuild();
        return;
    }
    // The loading state is set before the fetch starts, so an answer delivered during the call
    // itself would still have the last word.
    m_state.loading = true;
    m_state.errorText.reset();
    rebuild();
    // Calling an empty std::function throws, so without a fetch the method stops here and the
    // loading view stays.
    if (!m_fetch)
        return;
    // The context is this modal: once it closes, the answer is never delivered.
    m_fetch(*m_state.heroId, *key, m_state.role, this, [this, pair](const HeroBenchmarkOutcome &outcome) {
        // If the player asks for hero 5 and taps hero 8 before the answer comes, the pairs differ
        // and the answer for 5 is neither shown nor cached. The loading flag must stay untouched,
        // as it now belongs to the request for 8.
        if (!m_state.heroId || riCacheKey(*m_state.heroId, m_state.role) != pair)
            return; // another selection took over
        m_state.loading = false;
        if (outcome.kind == HeroBenchmarkOutcome::Kind::loaded) {
            // Only successful answers are cached, so selecting a pair that failed starts a new
            // fetch.
            m_benchmarkCache.insert(pair, outcome.byDuration);
            m_state.byDuration = outcome.byDuration;
        } else {
            m_state.byDuration.reset();
            m_state.errorText = outcome.text();
        }
        rebuild();
    });
}

// Built once and never refreshed, which works because the eyebrow and the note depend on the rank
// name alone and not on the selection.
QWidget *RiExplorerModal::buildHeader()
{
    const RiBenchmarkExplorerStyle &style = riBenchmarkExplorerStyle();
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setSpacing(0);
    setZoomedMargins(row, QMargins(kRiSectionSide, 20, 16, 20));
    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    left->addWidget(new PerfEyebrow(eyebrowText(), style.eyebrow));
    addZoomedSpacing(left, 4);
    left->addWidget(riExplorerText(kHeadline, &AppTextStyles::headlineAt, style.strong));
    if (const std::optional<QString> note = bracketNote()) {
        addZoomedSpacing(left, 8);
        auto *text = riExplorerText(*note, &AppTextStyles::bodyAt, style.body);
        text->setObjectName(QStringLiteral("ri-explorer-bracket-note"));
        text->setMaxWidth(kNoteMaxWidth);
        left->addWidget(text);
    }
    row->addLayout(left, 1);
    // The route is looked up at the time of the tap, because the modal isn't in a route yet while
    // its constructor runs.
    row->addWidget(new RiCloseButton([this] {
        if (DialogRoute *route = DialogRoute::of(this))
            route->maybePop();
    }),
                   0, Qt::AlignTop);
    return header;
}

// Builds the hero name and the chips without any selection; rebuildRoleSelector() fills in the
// name and marks the chip on each rebuild.
QWidget *RiExplorerModal::buildRoleSelector()
{
    const RiBenchmarkExplorerStyle &style = riBenchmarkExplorerStyle();
    auto *selector = new QWidget;
    auto *row = new QHBoxLayout(selector);
    row->setSpacing(0);
    setZoomedMargins(row, QMargins(kRiSectionSide, kRiSectionVertical, kRiSectionSide, kRiSectionVertical));
    auto *hero = new QVBoxLayout;
    hero->setSpacing(0);
    hero->addWidget(new PerfEyebrow(QStringLiteral("HERO"), style.eyebrow));
    addZoomedSpacing(hero, 6);
    m_heroName = riExplorerText(QString(), &AppTextStyles::bodyStrongAt, style.strong, 1);
    hero->addWidget(m_heroName);
    hero->addStretch(1);
    row->addLayout(hero, 1);
    addZoomedSpacing(row, 16);
    auto *roles = new QVBoxLayout;
    roles->setSpacing(0);
    roles->addWidget(new PerfEyebrow(QStringLiteral("ROLE"), style.eyebrow), 0, Qt::AlignRight);
    addZoomedSpacing(roles, 6);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(0);
    const auto &all = RiRoleX::all();
    for (int i = 0; i < int(all.size()); ++i) {
        if (i > 0)
            addZoomedSpacing(chips, 6);
        const RiRole role = all[i];
        auto *chip = new PerfChip({.label = shortRole(role), .onTap = [this, role] { setRole(role); }, .height = kChipHeight});
        chip->setObjectName(QStringLiteral("ri-explorer-role-") + RiRoleX::key(role));
        // The chips are appended in the order of RiRoleX::all(), and rebuildRoleSelector() depends
        // on this when it uses an index into that list for the chips.
        m_roleChips.append(chip);
        chips->addWidget(chip);
    }
    roles->addLayout(chips);
    row->addLayout(roles, 0);
    return selector;
}

void RiExplorerModal::rebuild()
{
    if (m_pickers) {
        rebuildQuickPick();
        rebuildRoleSelector();
    }
    rebuildResults();
    // sizeHint() measures the content now shown, so the surrounding layout has to be told to ask
    // for it again.
    updateGeometry();
}

void RiExplorerModal::rebuildQuickPick()
{
    const RiRole role = m_state.role;
    const QList<RiHeroTally> heroes = m_inputs.heroesByRole.value(role);
    m_quickPickEyebrow->setText(QStringLiteral("QUICK PICK · ") + RiRoleX::label(role).toUpper());
    m_quickPickHint->setText(heroes.isEmpty() ? QStringLiteral("No games in this role yet")
                                              : QStringLiteral("Your most-played heroes for this role"));
    // The cards are replaced only when the role changes. A tap on a card ends up here through
    // setHero(), and this branch leaves that card in place while its callback is still running.
    // m_quickPickRole starts empty, so the first call does build the cards.
    if (m_quickPickRole == role) {
        for (RiHeroCard *card : heroCards())
            card->setSelected(m_state.heroId == card->heroId());
        return;
    }
    m_quickPickRole = role;
    QWidget *body = nullptr;
    if (heroes.isEmpty()) {
        body = riExplorerText(QStringLiteral("Pick a role you have played, or choose a hero below."),
                              &AppTextStyles::bodyAt, riBenchmarkExplorerStyle().body);
    } else {
        QList<QWidget *> cards;
        // At most kQuickPickCards heroes are shown: with eight in the list, the first five get a
        // card. The hero chosen by mostPlayed() is the first of them.
        for (const RiHeroTally &tally : heroes.mid(0, kQuickPickCards))
            cards.append(new RiHeroCard(tally, m_state.heroId == tally.heroId, [this](int id) { setHero(id); }));
        RevealGroupOptions reveal;
        // The group hands over its Reveal wrappers, not the cards, so the row has to lay out the
        // wrappers.
        reveal.layout = [](QWidget *, const QList<Reveal *> &wrapped) -> QWidget * {
            auto *rowBox = new QWidget;
            auto *row = new QHBoxLayout(rowBox);
            row->setContentsMargins(0, 0, 0, 0);
            UiScale::follow(rowBox, [row] { row->setSpacing(zoomedPx(8)); });
            for (Reveal *cell : wrapped) {
                // Equal cells: the width comes from the stretch alone.
                cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                row->addWidget(cell, 1);
            }
            return rowBox;
        };
        body = new RevealGroup(cards, reveal);
    }
    body->setObjectName(QStringLiteral("ri-quick-pick-") + RiRoleX::key(role));
    body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_quickPickBody->setChild(body, RiRoleX::key(role));
}

void RiExplorerModal::rebuildRoleSelector()
{
    m_heroName->setText(m_state.heroId ? riExplorerHeroName(*m_state.heroId) : QStringLiteral("No hero selected"));
    const auto &all = RiRoleX::all();
    // If the role were not in the list, the index would equal the list's size and no chip would be
    // marked.
    const int selectedIndex = int(std::find(all.begin(), all.end(), m_state.role) - all.begin());
    // The relay has to learn the new selection before the loop asks it for the sweep edge and slot
    // of each chip.
    m_roleRelay->select(selectedIndex, this);
    for (int i = 0; i < int(m_roleChips.size()); ++i) {
        // The options are copied, changed and written back, so the label, height and tap handler
        // given at creation are kept.
        PerfChipOptions options = m_roleChips[i]->options();
        const bool selected = i == selectedIndex;
        options.selected = selected;
        options.direction = m_roleRelay->edgeFor(selected);
        options.sweepSlot = m_roleRelay->slot(i);
        m_roleChips[i]->setOptions(options);
    }
}

// The order of the checks sets which state wins. The hero is checked before the loading flag, so a
// flag left over from another role can't hide the notice that no hero is selected. An empty set of
// figures counts as none, not as data.
RiExplorerModal::ResultsKind RiExplorerModal::resultsKind() const
{
    if (!bracket())
        return ResultsKind::unranked;
    if (!m_state.heroId)
        return ResultsKind::noHero;
    if (m_state.loading)
        return ResultsKind::loading;
    if (m_state.errorText)
        return ResultsKind::error;
    if (m_state.byDuration && !m_state.byDuration->isEmpty())
        return ResultsKind::data;
    return ResultsKind::none;
}

// Loaded data for hero 5 gives "data:5:" followed by the role's key, and a role without a hero
// gives "nohero:-:" and the key. The unranked notice is the same for every selection, so its name
// is enough.
QString RiExplorerModal::resultsKey() const
{
    const ResultsKind kind = resultsKind();
    if (kind == ResultsKind::unranked)
        return resultsKindName(kind);
    return resultsKindName(kind) + QLatin1Char(':') +
           (m_state.heroId ? QString::number(*m_state.heroId) : QStringLiteral("-")) + QLatin1Char(':') +
           RiRoleX::key(m_state.role);
}

void RiExplorerModal::rebuildResults()
{
    const QString key = resultsKey();
    // rebuild() often runs with nothing new for this area; an equal key keeps the present widget
    // instead of swapping it.
    if (m_results->currentKey() == key)
        return;
    QWidget *content = resultsFor(resultsKind());
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_results->setChild(content, key);
}

QWidget *RiExplorerModal::resultsFor(ResultsKind kind)
{
    const auto empty = [](const QString &title, const QString &message) {
        return riPadded(new EmptyState(title, message), QMargins(0, 24, 0, 24));
    };
    switch (kind) {
    case ResultsKind::unranked:
        return new RiUnrankedNotice;
    case ResultsKind::noHero:
        return empty(QStringLiteral("No hero selected"), QStringLiteral("Pick a hero and a role to see its benchmarks."));
    case ResultsKind::loading: {
        auto *loader = new MarkLoader(QStringLiteral("Loading benchmarks…"), 40);
        auto *box = riPadded(loader, QMargins(0, 48, 0, 48));
        // riPadded() adds its child without an alignment, which would stretch the loader across
        // the box, so it is centred afterwards.
        box->layout()->setAlignment(loader, Qt::AlignHCenter);
        return box;
    }
    case ResultsKind::error: {
        const QString text = m_state.errorText.value_or(QString());
        // The title is chosen by comparing the message with the shared constant, so a missing
        // benchmark and a failed request get different headings. The message itself is shown
        // unchanged in both cases.
        const bool missing = text == QLatin1String(HeroBenchmarkOutcome::kNoBenchmarkText);
        return empty(missing ? QStringLiteral("No benchmark yet") : QStringLiteral("Benchmarks unavailable"), text);
    }
    case ResultsKind::data:
        // Both optionals hold a value here, since resultsKind() returns data only after checking
        // the hero and the figures. A direct call with this kind has to meet the same condition.
        return new RiBenchmarkResults({.byDuration = *m_state.byDuration,
                                       .heroId = *m_state.heroId,
                                       .role = m_state.role,
                                       .goalStats = m_inputs.goalStats,
                                       .bracket = bracket().value_or(QString()),
                                       .reason = reason()});
    case ResultsKind::none:
        break;
    }
    return empty(QStringLiteral("No benchmark yet"), QString::fromLatin1(HeroBenchmarkOutcome::kNoBenchmarkText));
}

QWidget *RiExplorerModal::resultsContent() const
{
    return m_results->currentChild();
}

bool RiExplorerModal::showsPickers() const
{
    return m_pickers != nullptr;
}

// The label exists only when the pickers were built, so without a bracket the text is empty. The
// other text getters follow the same rule.
QString RiExplorerModal::quickPickHint() const
{
    return m_quickPickHint ? m_quickPickHint->text() : QString();
}

QString RiExplorerModal::quickPickEyebrow() const
{
    return m_quickPickEyebrow ? m_quickPickEyebrow->text() : QString();
}

QList<RiHeroCard *> RiExplorerModal::heroCards() const
{
    QWidget *body = m_quickPickBody ? m_quickPickBody->currentChild() : nullptr;
    // The search is recursive because the cards sit inside wrappers within the row. When the body
    // is the message for a role without games, the list is empty.
    return body ? body->findChildren<RiHeroCard *>() : QList<RiHeroCard *>();
}

QString RiExplorerModal::selectedHeroText() const
{
    return m_heroName ? m_heroName->text() : QString();
}

// Measures the parent, or the window if there is no parent. A modal that is itself the window
// would be measuring its own size, so a zoomed 1440 × 900 is used instead.
QSize RiExplorerModal::windowSize() const
{
    const QWidget *host = parentWidget() ? parentWidget() : window();
    return host && host != this ? host->size() : QSize(zoomedPx(1440), zoomedPx(900));
}

QSize RiExplorerModal::sizeHint() const
{
    const RiBenchmarkExplorerStyle &style = riBenchmarkExplorerStyle();
    const QSize window = windowSize();
    // With a share of 0.5 and limits of 600 and 900, for example, a window 1440 wide gives 720,
    // while one 1000 wide would give 500 and is raised to 600.
    const int width = qRound(std::clamp(window.width() * style.widthShare, zoomed(style.minWidth), zoomed(style.maxWidth)));
    // As tall as the content, up to the share of the window.
    int natural = 2;
    const QLayout *column = m_frame->layout();
    for (int i = 0; i < column->count(); ++i) {
        QWidget *part = column->itemAt(i)->widget();
        if (!part || part->isHidden())
            continue;
        // The scroll area's own hint says little about what it holds, so the widget inside is
        // measured for its full height.
        if (auto *scroll = qobject_cast<QScrollArea *>(part))
            part = scroll->widget();
        natural += part->hasHeightForWidth() ? part->heightForWidth(width - 2) : part->sizeHint().height();
    }
    // If the share were 0.9, a window 900 high would cap the modal at 810; content of 1200 then
    // scrolls, while content of 500 keeps its own height.
    return {width, std::min(natural, qRound(window.height() * style.heightShare))};
}

// Zero lets the modal shrink below the minimum that its layout would otherwise report.
QSize RiExplorerModal::minimumSizeHint() const
{
    return {0, 0};
}

} // namespace kestrevan
