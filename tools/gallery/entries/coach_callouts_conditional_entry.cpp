// The conditional rules tab from a fixture (rules, none, the maximum), the rule editor for a new
// rule and for a rule with three conditions and its timing open, and the subject picker while
// searching.
#include "../gallery_registry.h"
#include "callouts_gallery_datasource.h"
#include "page_surface.h"

#include "presentation/providers/coach_callouts_provider.h"
#include "presentation/screens/settings/coach_callouts/conditional/conditional_rule_dialog.h"
#include "presentation/screens/settings/coach_callouts/conditional/conditional_rules_tab.h"
#include "presentation/screens/settings/coach_callouts/conditional/subject_picker_dialog.h"
#include "presentation/screens/settings/widget/settings_field.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace kestrevan::gallery {
namespace {

// Builds gallery pages for the conditional rules tab, its rule editor and the subject picker out
// of fixed JSON. The catalogue literal is parsed on demand and either wrapped into a full state
// with generated rules, which a datasource hands to the provider behind the tab, or passed
// straight to a dialog as a FactCatalog. Tab pages build their content in the constructor, while
// dialog pages pass a callback that opens the dialog and then adjusts it. The namespace-scope
// constants are constructed at program start, but the page builders they hold create widgets only
// when called.
constexpr char kConditionalCatalog[] = R"json({
    "facts": [
        {"key": "hero.health_percent", "label": "Health", "group": "hero", "type": "number", "min": 0, "max": 100},
        {"key": "hero.mana_percent", "label": "Mana", "group": "hero", "type": "number", "min": 0, "max": 100},
        {"key": "hero.stunned", "label": "Stunned", "group": "hero", "type": "bool", "instant": true},
        {"key": "hero.respawn_seconds", "label": "Respawn timer", "group": "hero", "type": "duration"},
        {"key": "player.gold", "label": "Unspent gold", "group": "player", "type": "number", "min": 0,
         "max": 99999, "default_duration_seconds": 20},
        {"key": "player.kills", "label": "Kills", "group": "player", "type": "number"},
        {"key": "courier.mana", "label": "Courier mana", "group": "courier", "type": "number"},
        {"key": "map.daytime", "label": "Daytime", "group": "map", "type": "bool"},
        {"key": "map.clock_time", "label": "Game clock", "group": "map", "type": "duration", "min": 0, "max": 7200}
    ],
    "item_properties": [{"key": "seconds_since_last_use", "min": 0, "max": 3600}],
    "items": [
        {"key": "manta", "label": "Manta Style", "active": true},
        {"key": "arcane_boots", "label": "Arcane Boots (mana)", "active": true},
        {"key": "tango", "label": "Tango"}
    ]})json";

// Parses the literal again on each call, so callers get independent objects. Malformed JSON gives
// a null document and then an empty object, so a typo in the literal shows up as an empty
// catalogue and not as an error.
QJsonObject conditionalGalleryCatalog()
{
    return QJsonDocument::fromJson(kConditionalCatalog).object();
}

// Cycles through four sample rules by index modulo 4, while the id keeps the full index, so
// repeated texts still have distinct ids. Index 6 gives at = 2: id "rule6", "Spend your gold",
// player.gold gte 2500, held for 20 seconds. The index must not be negative, because it selects
// array elements.
QJsonObject conditionalGalleryRule(int index, bool enabled = true)
{
    // The three arrays are parallel: position n in each describes the same sample rule, so a new
    // sample needs an entry in all of them, a matching value below and a larger modulus.
    static const char *const texts[] = {"Use your manta", "Back off and heal", "Spend your gold", "Buy a tango"};
    static const char *const facts[] = {"item.manta.seconds_since_last_use", "hero.health_percent", "player.gold",
                                        "item.tango.in_inventory"};
    static const char *const ops[] = {"gte", "lt", "gte", "eq"};
    const int at = index % 4;
    // The fourth sample compares with a bool, so the number array has only three elements, and the
    // condition keeps index 3 from reaching it. Wrapping both arms in QJsonValue gives them one
    // type and copies the element out before the temporary array is destroyed.
    const QJsonValue value = at == 3 ? QJsonValue(false) : QJsonValue(QJsonArray{180, 25, 2500}[at]);
    return QJsonObject{
        {"id", QStringLiteral("rule%1").arg(index)},
        {"text", texts[at]},
        {"roles", at == 1 ? QJsonArray{"all"} : QJsonArray{"carry", "mid"}},
        {"enabled", enabled},
        {"trigger",
         QJsonObject{{"when", QJsonObject{{"all", QJsonArray{QJsonObject{{"fact", facts[at]}, {"op", ops[at]},
                                                                         {"value", value}}}}}},
                     {"rearm_seconds", 120},
                     {"max_fires_per_match", at == 0 ? 3 : 1},
                     {"duration_seconds", at == 2 ? 20 : 0},
                     {"active_window", QJsonObject{{"from_seconds", at == 3 ? 600 : 0}}}}}};
}

// Shapes the rules like a complete server state: catalogue, capabilities and user rules side by
// side. A count of 0 leaves an empty prompt array, which is the state behind the page without
// rules.
QJsonObject conditionalGalleryState(int rules, bool withCatalog = true)
{
    QJsonArray prompts;
    // Only index 1 is switched off. With ten rules, index 5 repeats its text but stays enabled.
    for (int i = 0; i < rules; ++i)
        prompts.append(conditionalGalleryRule(i, i != 1));
    return QJsonObject{{"fact_catalog", withCatalog ? conditionalGalleryCatalog() : QJsonObject{}},
                       {"capabilities", QJsonArray{"chime", "quiet_gate"}},
                       {"user_rules", QJsonObject{{"conditional_prompts", prompts}}}};
}

// Stands in for spoken playback: it ignores the text and reports success before returning, so no
// audio is needed. The callback must not be empty, since calling an empty std::function throws.
void conditionalGalleryPreview(const QString &, std::function<void(bool)> done)
{
    done(true);
}

// Hosts the real tab on a provider that the page owns by value. The state is moved into the
// datasource, so every page instance works on its own copy of the rules.
class ConditionalTabPage final : public PageSurface {
public:
    explicit ConditionalTabPage(QJsonObject state)
        : m_provider(std::make_unique<CalloutsGalleryDatasource>(CalloutsGalleryDatasource::Load::Loaded,
                                                                 std::move(state)))
    {
        // The token is set before the load is requested, so loadRules runs with a signed-in
        // provider. The tab is created after both calls.
        m_provider.updateAuth(QStringLiteral("gallery-token"));
        m_provider.loadRules();
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(48, 40, 48, 40);
        column->addWidget(new ConditionalRulesTab(m_provider, conditionalGalleryPreview, this));
    }

private:
    CoachCalloutsProvider m_provider;
};

// Four rules cover each sample once: index 1 is the one switched off, index 2 holds for 20
// seconds, and index 3 has from_seconds 600, which is 10:00 on the clock.
const Registration kConditionalTab({
    QStringLiteral("coach_callouts_conditional_tab"),
    QStringLiteral("Conditional rules: four rules, one switched off, one holding and one starting at 10:00"),
    kWindowSizes,
    [] { return std::make_unique<ConditionalTabPage>(conditionalGalleryState(4)); },
});

const Registration kConditionalEmpty({
    QStringLiteral("coach_callouts_conditional_empty"),
    QStringLiteral("Conditional rules: none yet"),
    kWindowSizes,
    [] { return std::make_unique<ConditionalTabPage>(conditionalGalleryState(0)); },
});

// Ten rules reach the limit named in the description. If that limit changes, this count has to
// follow, or the page no longer shows the blocked state.
const Registration kConditionalBlocked({
    QStringLiteral("coach_callouts_conditional_blocked"),
    QStringLiteral("Conditional rules: the maximum of ten, \"Add rule\" disabled"),
    kWindowSizes,
    [] { return std::make_unique<ConditionalTabPage>(conditionalGalleryState(10)); },
});

// Passing std::nullopt as the rule opens the editor without an existing one. Both capabilities are
// given here, whereas the edit page passes only "chime", so the two pages differ in the delivery
// options they offer.
const Registration kConditionalEditorNew({
    QStringLiteral("coach_callouts_conditional_editor_new"),
    QStringLiteral("Conditional rule editor: a new rule with the delivery options"),
    kWindowSizes,
    [] {
        return std::make_unique<OpenOnShowPage>([](QWidget *page) {
            showConditionalRuleDialog(page, {FactCatalog::fromJson(conditionalGalleryCatalog()),
                                             std::nullopt,
                                             {QStringLiteral("chime"), QStringLiteral("quiet_gate")},
                                             conditionalGalleryPreview});
        });
    },
});

const Registration kConditionalEditorEdit({
    QStringLiteral("coach_callouts_conditional_editor_edit"),
    QStringLiteral("Conditional rule editor: three conditions (an item's idle time, health and the clock), the "
                   "advisory and the timing open"),
    kWindowSizes,
    [] {
        return std::make_unique<OpenOnShowPage>([](QWidget *page) {
            // The rule is built as a struct and not parsed from JSON, so this page does not
            // exercise the rule parser. It still needs the catalogue for the facts its conditions
            // refer to.
            ConditionalPrompt rule;
            rule.id = QStringLiteral("rule0");
            rule.text = QStringLiteral("Use your manta, it's been sitting idle");
            rule.roles = {QStringLiteral("carry"), QStringLiteral("mid")};
            // An item fact has no entry of its own in the catalogue's fact list: its key joins
            // "item", an item key and a property key, here manta and seconds_since_last_use. The
            // thresholds are in seconds, so 180 means three minutes idle and 900 means 15:00 on
            // the clock.
            rule.trigger.all = {RuleCondition{QStringLiteral("item.manta.seconds_since_last_use"),
                                              QStringLiteral("gte"), 180},
                                RuleCondition{QStringLiteral("hero.stunned"), QStringLiteral("eq"), true},
                                RuleCondition{QStringLiteral("map.clock_time"), QStringLiteral("gte"), 900}};
            rule.trigger.maxFiresPerMatch = 3;
            rule.trigger.rearmSeconds = 150;
            rule.trigger.durationSeconds = 20;
            showConditionalRuleDialog(page, {FactCatalog::fromJson(conditionalGalleryCatalog()),
                                             rule,
                                             {QStringLiteral("chime")},
                                             conditionalGalleryPreview});
            // Scrolled down to the timing once the column is laid out.
            QTimer::singleShot(0, page, [page] {
                // The search starts at the window because the dialog need not be a child of the
                // page. The scroll bar's maximum depends on the laid-out content, so reading it in
                // the same call that opens the dialog would be too early. With the page as timer
                // context, the callback is dropped if the page is destroyed first.
                if (auto *scroll = page->window()->findChild<QScrollArea *>(QStringLiteral("rule-scroll")))
                    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            });
        });
    },
});

const Registration kConditionalPicker({
    QStringLiteral("coach_callouts_subject_picker"),
    QStringLiteral("Subject picker: searching \"mana\", the matching groups open"),
    kWindowSizes,
    [] {
        return std::make_unique<OpenOnShowPage>([](QWidget *page) {
            // The dialog is looked up right after this call, so the function has to return while
            // the picker is still open.
            showSubjectPicker(page, FactCatalog::fromJson(conditionalGalleryCatalog()));
            // Setting the text goes through the real line edit, so its change signal fires as it
            // would for typing. Three catalogue labels contain "mana": Mana, Courier mana and
            // Arcane Boots (mana). "Manta Style" does not, which makes it a useful near miss.
            if (auto *picker = page->window()->findChild<SubjectPickerDialog *>())
                picker->searchField()->lineEdit()->setText(QStringLiteral("mana"));
        });
    },
});

} // namespace
} // namespace kestrevan::gallery
