/*
 * Draws one of four bodies from the provider's state and replaces it whole whenever the provider,
 * the role or the kind changes. Rows and chips don't update themselves: their callbacks pass the
 * edit to m_edits or set the role or kind, and the following rebuild shows the outcome. The bar's
 * counts and the listed rows go through the same ofKind test, so they agree. Saving looks for
 * clashes among the staged changes, asks the user when there are some, then has the provider save.
 * The outcome appears in a result line kept outside the replaced body.
 */
#include "presentation/screens/settings/coach_callouts/builtin/builtin_callouts_tab.h"

#include "core/theme/app_text_styles.h"
#include "data/models/callout_clash.h"
#include "presentation/providers/coach_callouts_provider.h"
#include "presentation/screens/settings/coach_callouts/builtin/builtin_rule_rows.h"
#include "presentation/screens/settings/coach_callouts/builtin/builtin_tab_parts.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_clash_dialog.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_section.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_segment_bar.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/widgets/coach_callouts/callout_icon.h"
#include "presentation/widgets/common/wrap_layout.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/display/mark_loader.h"
#include "presentation/widgets/motion/sweep_relay.h"
#include "presentation/widgets/status/empty_state.h"

#include <QSet>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

constexpr int kBuiltinSectionGap = 24;
constexpr int kBuiltinBlockGap = 16;
constexpr int kBuiltinSmallGap = 8;
constexpr int kBuiltinChipSpacing = 8;

// What the bar and the empty state show for one kind. The key is the value that setKind() and
// ofKind() work with; the rest is display text and an icon.
struct BuiltinKind {
    QString key;
    QString label;
    int icon;
    QString help;
    QString emptyTitle;
};

// The entries must stand in the same order as kinds(): an index found in one list is used directly
// on the other, and on the array from kindCounts(). A new kind therefore needs an entry in both
// lists, a wider count array and a branch in ofKind().
const QList<BuiltinKind> &builtinKinds()
{
    static const QList<BuiltinKind> kinds{
        {BuiltinCalloutsTab::kTimed, QStringLiteral("Timed"), callout_icons::accessTime,
         QStringLiteral("Fixed clock moments. Re-time or mute them."), QStringLiteral("No timed callouts for this role")},
        {BuiltinCalloutsTab::kSmart, QStringLiteral("Smart"), callout_icons::ruleOutlined,
         QStringLiteral("React to the game state. Tune when they trigger."),
         QStringLiteral("No smart callouts for this role yet")},
        {BuiltinCalloutsTab::kEvents, QStringLiteral("On events"), callout_icons::volumeUpOutlined,
         QStringLiteral("Fire when something happens. Mute the ones you don't want."),
         QStringLiteral("No event callouts for this role")},
    };
    return kinds;
}

StyledText *builtinTabSmallText(const QString &text, const QString &key = {})
{
    auto *label = new StyledText(text);
    label->setObjectName(key);
    label->followStyle(&AppTextStyles::small);
    return label;
}

} // namespace

// The members are initialised in the order the header declares them, and that order matters: the
// dialogs copy their preview from m_preview because the parameter has been moved from by then, and
// m_edits takes a reference to the finished dialogs. The relays belong to the tab, not to the
// body, so they outlive the chips and segments of each rebuild.
BuiltinCalloutsTab::BuiltinCalloutsTab(CoachCalloutsProvider &provider, CalloutPreviewCall preview, QWidget *parent)
    : QWidget(parent),
      m_provider(provider),
      m_preview(std::move(preview)),
      m_dialogs(this, m_preview),
      m_edits(provider, m_dialogs),
      m_roleRelay(new SweepRelay(this)),
      m_kindRelay(new SweepRelay(this)),
      m_result(new ResultLineController(this))
{
    setObjectName(QStringLiteral("builtin-callouts-tab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_resultLine = new ResultLine(m_result, this);
    // The result line sits in the tab's own column, so a rebuild caused by a save does not wipe
    // the message about that save.
    column->addWidget(m_resultLine);
    // The stretch takes the spare height, which keeps a short body at the top. Each body is
    // inserted above both items.
    column->addStretch(1);
    connect(&m_provider, &ChangeNotifier::changed, this, &BuiltinCalloutsTab::rebuild);
    rebuild();
}

BuiltinCalloutsTab::~BuiltinCalloutsTab()
{
    m_result->dispose();
}

// Matches the exact rule id. ofKind() applies it to event rules only, so one of these ids on a
// timed or condition rule would still be listed.
bool BuiltinCalloutsTab::isHiddenEvent(const QString &ruleId)
{
    static const QSet<QString> hidden{QStringLiteral("detected_role"),       QStringLiteral("preferred_role"),
                                      QStringLiteral("joined_late"),         QStringLiteral("match_ended"),
                                      QStringLiteral("welcome"),             QStringLiteral("hero_recommendation"),
                                      QStringLiteral("hero_recommendation_with_role")};
    return hidden.contains(ruleId);
}

bool BuiltinCalloutsTab::ofKind(const CatalogRule &rule, const QString &kind)
{
    if (kind == kSmart)
        return rule.trigger.type == QLatin1String("condition");
    if (kind == kEvents)
        return rule.trigger.type == QLatin1String("event") && !isHiddenEvent(rule.id);
    // Any kind other than smart and events ends up here, so an unknown kind lists the timed rules.
    // The index lookups elsewhere fall back to entry 0, Timed, to match.
    return rule.trigger.type == QLatin1String("time");
}

QStringList BuiltinCalloutsTab::kinds()
{
    return {kTimed, kSmart, kEvents};
}

void BuiltinCalloutsTab::setRole(const QString &label)
{
    // The role lives in m_edits, because scoped edits depend on it. Changing it is no provider
    // change, so the tab has to redraw itself here.
    m_edits.setRole(label);
    rebuild();
}

void BuiltinCalloutsTab::setKind(const QString &kind)
{
    m_kind = kind;
    rebuild();
}

std::array<int, 3> BuiltinCalloutsTab::kindCounts() const
{
    // Stays at three zeros until the rules have loaded.
    std::array<int, 3> counts{};
    if (!m_provider.state())
        return counts;
    const QStringList all = kinds();
    for (const CatalogRule &rule : m_provider.state()->rules) {
        // Rules of other roles are skipped. With 4 timed rules for the selected role, 2 for all
        // roles and 5 for another role, the timed count is 6.
        if (rule.role != role() && rule.role != BuiltinCalloutEdits::kAllRolesLabel)
            continue;
        for (int i = 0; i < int(all.size()); ++i)
            counts[i] += ofKind(rule, all[i]) ? 1 : 0;
    }
    return counts;
}

// Ignores the selected role and kind. Timed counts catalog entries, while customised counts
// distinct ids: a timed rule listed twice under one id with one override adds 2 to the first
// figure and 1 to the second.
std::array<int, 3> BuiltinCalloutsTab::summaryFigures() const
{
    const std::optional<CalloutRulesState> &state = m_provider.state();
    if (!state)
        return {};
    int timed = 0;
    QSet<QString> customised;
    for (const CatalogRule &rule : state->rules) {
        timed += rule.isTimeBased() ? 1 : 0;
        // Event rules are left out of the customised figure, even when the user has muted or
        // reworded them.
        if (!rule.isTimeBased() && !rule.isCondition())
            continue;
        // An override can exist and yet be empty; that does not count as a customisation.
        const std::optional<BuiltinOverride> shown = m_provider.effectiveOverride(rule.id);
        if (shown && !shown->isEmpty())
            customised.insert(rule.id);
    }
    return {timed, int(customised.size()), int(state->customPrompts.size())};
}

QList<BuiltinRowBase *> BuiltinCalloutsTab::rows() const
{
    // Searches only the current body. The previous one has been detached but may still be waiting
    // for deletion, and its rows must not turn up here. Empty when no body exists or when the body
    // is a loader or an error.
    return m_body ? m_body->findChildren<BuiltinRowBase *>() : QList<BuiltinRowBase *>{};
}

BuiltinRowBase *BuiltinCalloutsTab::row(const QString &ruleId) const
{
    for (BuiltinRowBase *found : rows())
        if (found->options().rule.id == ruleId)
            return found;
    return nullptr;
}

// Chooses the body by what the provider has. Loaded rules win over both loading and error, so a
// reload or a failed reload keeps the rules on screen instead of replacing them with a loader or
// an error.
void BuiltinCalloutsTab::rebuild()
{
    // The old view may be the sender of what brought us here (a chip, a switch): it goes later.
    if (m_body) {
        m_body->hide();
        // Detaching also takes the old body out of the column, so the new one does not share the
        // space with it until the deferred deletion runs.
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    QWidget *body = nullptr;
    if (m_provider.loading() && !m_provider.state()) {
        auto *centre = new QWidget;
        auto *column = new QVBoxLayout(centre);
        column->addWidget(new MarkLoader(kLoadingText, kLoaderSize), 0, Qt::AlignCenter);
        body = centre;
    } else if (m_provider.error() && !m_provider.state()) {
        body = new EmptyState(kLoadFailedTitle, *m_provider.error(), QStringLiteral("Retry"),
                              [provider = &m_provider] { provider->loadRules(true); });
    } else if (!m_provider.state()) {
        // Not loading, no error and no rules: an empty widget holds the place, so m_body is set
        // after every rebuild.
        body = new QWidget;
    } else {
        body = buildFull();
    }
    body->setObjectName(QStringLiteral("builtin-callouts-body"));
    m_body = body;
    // Index 0 puts the body above the result line and the stretch, which stay in place across
    // rebuilds.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, body);
}

QWidget *BuiltinCalloutsTab::buildFull()
{
    // Only called once the provider has a state; rebuild() checks that before coming here, and the
    // dereference relies on it.
    const CalloutRulesState &state = *m_provider.state();
    auto *full = new QWidget;
    auto *column = new QVBoxLayout(full);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const std::array<int, 3> figures = summaryFigures();
    column->addWidget(new SummaryStrip({SummaryStrip::Figure{figures[0], QStringLiteral("timed built-in callouts")},
                                        SummaryStrip::Figure{figures[1], QStringLiteral("customised by you")},
                                        SummaryStrip::Figure{figures[2], QStringLiteral("custom prompts")}}));
    addZoomedSpacing(column, kBuiltinSectionGap);
    column->addWidget(buildRoleChips());
    addZoomedSpacing(column, kBuiltinBlockGap);
    column->addWidget(buildTypeSegments());
    addZoomedSpacing(column, kBuiltinBlockGap);

    // One pass over the catalog fills both groups, so each keeps the catalog's order. Rules of
    // other roles get no row at all.
    QList<QWidget *> roleRows;
    QList<QWidget *> allRolesRows;
    for (const CatalogRule &rule : state.rules) {
        if (!ofKind(rule, m_kind))
            continue;
        if (rule.role == role())
            roleRows.append(ruleRow(rule));
        else if (rule.role == BuiltinCalloutEdits::kAllRolesLabel)
            allRolesRows.append(ruleRow(rule));
    }
    if (!roleRows.isEmpty()) {
        auto *group = new SettingsGroup(std::nullopt, roleRows);
        group->setObjectName(QStringLiteral("callouts-role-group"));
        column->addWidget(group);
    }
    if (!allRolesRows.isEmpty()) {
        // The gap separates two groups, so it is left out when the all-roles group stands alone.
        if (!roleRows.isEmpty())
            addZoomedSpacing(column, kBuiltinSectionGap);
        auto *group = new SettingsGroup(kAllRolesTitle, allRolesRows);
        group->setObjectName(QStringLiteral("callouts-all-roles-group"));
        column->addWidget(group);
    }
    if (roleRows.isEmpty() && allRolesRows.isEmpty()) {
        // indexOf gives -1 for an unknown kind; the clamp turns that into 0, the Timed entry.
        const qsizetype at = std::max<qsizetype>(0, kinds().indexOf(m_kind));
        auto *empty = new CalloutEmptyState(builtinKinds()[at].emptyTitle, kEmptyBody);
        empty->setObjectName(QStringLiteral("callouts-empty"));
        column->addWidget(empty);
    }
    if (m_kind == kEvents) {
        addZoomedSpacing(column, kBuiltinSmallGap);
        column->addWidget(builtinTabSmallText(kEventsNote, QStringLiteral("callouts-events-note")));
    }
    // The bar comes and goes by rebuild alone: staging a first change or discarding the last one
    // has to make the provider announce a change for it to follow.
    if (m_provider.hasUnsavedChanges()) {
        addZoomedSpacing(column, kBuiltinBlockGap);
        column->addWidget(new SaveBar(
            m_provider.pendingBuiltinCount(), m_provider.saving(), [this] { m_provider.discardPending(); },
            [this] { save(); }));
    }
    return full;
}

QWidget *BuiltinCalloutsTab::buildRoleChips()
{
    const QStringList labels = BuiltinCalloutEdits::roleLabels();
    // The relay learns the new selection before the chips are made, because each chip asks it for
    // its edge and slot while being built.
    m_roleRelay->select(int(labels.indexOf(role())), this);
    auto *chips = new QWidget;
    chips->setObjectName(QStringLiteral("callouts-role-chips"));
    auto *wrap = new WrapLayout(kBuiltinChipSpacing, kBuiltinChipSpacing, chips);
    for (int i = 0; i < int(labels.size()); ++i) {
        const QString label = labels[i];
        const bool selected = label == role();
        // The callback holds its own copy of the label. Tapping leads to setRole() and a rebuild,
        // which discards this very chip.
        auto *chip = new SettingsChip({.label = label,
                                       .selected = selected,
                                       .onTap = [this, label] { setRole(label); },
                                       .direction = m_roleRelay->edgeFor(selected),
                                       .slot = m_roleRelay->slot(i)});
        chip->setObjectName(QStringLiteral("callouts-role-") + label);
        wrap->addWidget(chip);
    }
    return chips;
}

QWidget *BuiltinCalloutsTab::buildTypeSegments()
{
    const std::array<int, 3> counts = kindCounts();
    QList<CalloutSegment> segments;
    for (int i = 0; i < int(builtinKinds().size()); ++i) {
        const BuiltinKind &kind = builtinKinds()[i];
        // A kind with 6 rules reads "Timed · 6". The number comes from the same position in
        // counts, which is why the two orders must match.
        segments.append({QStringLiteral("callouts-kind-") + kind.key,
                         kind.label + QStringLiteral(" · ") + QString::number(counts[i]), kind.icon});
    }
    const int selected = std::max(0, int(kinds().indexOf(m_kind)));
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // An index outside the list falls back to the timed kind.
    column->addWidget(new CalloutSegmentBar(segments, selected, m_kindRelay, [this](int index) {
        setKind(kinds().value(index, kTimed));
    }));
    addZoomedSpacing(column, kBuiltinSmallGap);
    column->addWidget(builtinTabSmallText(builtinKinds()[selected].help, QStringLiteral("callouts-kind-helper")));
    return block;
}

// Picks the row type and wires its callbacks. Event rules for all roles may carry an override for
// one role alone, so they take a separate path; the others are keyed by the plain rule id. The
// callbacks copy the rule, or just its id, because the catalog in the provider may be replaced
// while the row is still there.
QWidget *BuiltinCalloutsTab::ruleRow(const CatalogRule &rule)
{
    const CalloutRulesState &state = *m_provider.state();
    // Needs both the loaded state's support for text edits and the rule's own permission.
    // Otherwise the row gets no edit callback.
    const bool textEditable = state.supports(QStringLiteral("builtin_text")) && rule.userEditable.text;
    BuiltinRowOptions o;
    o.rule = rule;
    o.saving = m_provider.saving();
    o.preview = m_preview;

    if (rule.trigger.type == QLatin1String("event") && rule.role == BuiltinCalloutEdits::kAllRolesLabel &&
        m_edits.scopeSupported()) {
        const BuiltinCalloutEdits::ResolvedEvent resolved = m_edits.resolveEvent(rule);
        o.override = resolved.override;
        // A change can be staged under the role's own key or under the plain id for all roles;
        // either one marks the row as pending.
        o.pending = m_provider.isBuiltinPending(m_edits.scopedKey(rule)) || m_provider.isBuiltinPending(rule.id);
        o.onToggle = [this, rule](bool on) { m_edits.toggleEvent(rule, on); };
        o.onReset = [this, rule] { m_edits.resetEvent(rule); };
        if (textEditable)
            o.onEditText = [this, rule] { m_edits.editTextEvent(rule); };
        // Tagged only when the resolved override is the role's own, so the user can tell it from
        // one shared by all roles.
        if (resolved.scoped)
            o.scopeTag = role() + QStringLiteral(" only");
        return new EventRuleRow(std::move(o));
    }

    o.override = m_provider.effectiveOverride(rule.id);
    o.pending = m_provider.isBuiltinPending(rule.id);
    o.onToggle = [this, rule](bool on) { m_edits.toggle(rule, on); };
    o.onReset = [this, id = rule.id] { m_edits.reset(id); };
    if (textEditable)
        o.onEditText = [this, rule] { m_edits.editText(rule); };
    if (rule.trigger.type == QLatin1String("event"))
        return new EventRuleRow(std::move(o));
    if (rule.isCondition()) {
        o.onEditThreshold = [this, rule] { m_edits.editThreshold(rule); };
        o.onEditHold = [this, rule] { m_edits.editHold(rule); };
        return new ConditionBuiltinRow(std::move(o));
    }
    // What is neither an event nor a condition is treated as a timed rule, with nudging and a time
    // picker.
    o.onNudge = [this, rule](int step) { m_edits.nudge(rule, step); };
    o.onEditTime = [this, rule] { m_edits.editTime(rule); };
    return new BuiltinRuleRow(std::move(o));
}

// Without clashes, or without a loaded state to check against, this saves at once. With clashes it
// returns straight away and the save waits for the dialog's answer.
void BuiltinCalloutsTab::save()
{
    if (const std::optional<CalloutRulesState> &state = m_provider.state()) {
        StagedBuiltinOverrides staged;
        for (const StagedOverride &change : m_provider.pendingBuiltins())
            staged.append({change.key, change.value});
        const QList<CalloutClash> clashes = findBuiltinSaveClashes(staged, *state);
        if (!clashes.isEmpty()) {
            // Only an explicit yes saves. A no, or a dialog closed without an answer, leaves the
            // changes staged. Passing the tab as context keeps the continuation from running on a
            // destroyed tab.
            showCalloutClashDialog(this, clashes).then(this, [this](std::optional<bool> keep) {
                if (keep == true)
                    commitSave();
            });
            return;
        }
    }
    commitSave();
}

void BuiltinCalloutsTab::commitSave()
{
    // Read before saving, since the number of pending changes may have dropped by the time the
    // callback reports it.
    const int count = m_provider.pendingBuiltinCount();
    // The save may finish after the tab is gone, so the callback checks this pointer before it
    // touches the result line.
    QPointer<BuiltinCalloutsTab> self(this);
    m_provider.savePending([self, count](const std::optional<QString> &error) {
        if (!self)
            return;
        if (error) {
            self->m_result->show(*error, true);
            return;
        }
        // A count of 1 gives "1 callout saved", 3 gives "3 callouts saved".
        self->m_result->show(QString::number(count) + QStringLiteral(" callout") +
                             (count == 1 ? QString() : QStringLiteral("s")) +
                             QStringLiteral(" saved. Applies from your next match."));
    });
}

} // namespace kestrevan
