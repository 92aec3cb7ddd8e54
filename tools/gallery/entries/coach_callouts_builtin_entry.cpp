// The built-in callouts tab from a fixture catalog: the timed kind with changes saved and staged,
// the smart kind, the event kind with a role's own mute, loading and a failed load.
#include "../gallery_registry.h"
#include "callouts_gallery_datasource.h"
#include "page_surface.h"

#include "presentation/providers/coach_callouts_provider.h"
#include "presentation/screens/settings/coach_callouts/builtin/builtin_callouts_tab.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVBoxLayout>

namespace kestrevan::gallery {
namespace {

using BuiltinGalleryLoad = CalloutsGalleryDatasource::Load;

// Eleven rules: three for Carry, two for Mid and six for all roles, with time, condition and event
// triggers among them. The registrations below repeat some of these ids as override keys, so an id
// renamed here must be renamed there too. `user_editable` differs between rules: "welcome", for
// one, leaves out "text".
constexpr char kBuiltinGalleryCatalog[] = R"({
        "capabilities": ["builtin_text", "role_scoped"],
        "catalog": {"rules": [
            {"id": "stack_camps", "role": "Carry", "text": "Stack the camps now",
             "trigger": {"type": "time", "at_time_seconds": 600},
             "user_editable": {"time": true, "enabled": true, "text": true}},
            {"id": "buy_back_check", "role": "Carry", "text": "Keep gold for buyback",
             "trigger": {"type": "time", "at_time_seconds": 1800},
             "user_editable": {"time": true, "enabled": true, "text": true}},
            {"id": "lasthit_good", "role": "Carry", "text": "Nice farming, keep it up",
             "trigger": {"type": "event"}, "user_editable": {"enabled": true, "text": true}},
            {"id": "gold_bank", "role": "Mid", "text": "Spend your gold",
             "trigger": {"type": "condition", "fact": "player.gold", "op": "gte", "value": 3000,
                         "duration_seconds": 10, "rearm_seconds": 120, "not_before_seconds": 300},
             "user_editable": {"threshold": true, "duration": true, "enabled": true, "text": true}},
            {"id": "mid_rune_control", "role": "Mid", "text": "Control the runes",
             "trigger": {"type": "event"}, "user_editable": {"enabled": true}},
            {"id": "bounty_runes", "role": "All Roles", "text": "Bounty runes soon",
             "trigger": {"type": "time", "at_time_seconds": 0, "fire_times": [0, 180, 360, 540]},
             "user_editable": {"time": true, "enabled": true}},
            {"id": "horn_countdown", "role": "All Roles", "text": "Get ready, the horn is close",
             "trigger": {"type": "time", "at_time_seconds": 80, "countdown": true},
             "user_editable": {"time": true, "enabled": true}},
            {"id": "low_health", "role": "All Roles", "text": "Back off and heal",
             "trigger": {"type": "condition", "fact": "hero.health_percent", "op": "lt", "value": 30,
                         "duration_seconds": 3},
             "user_editable": {"enabled": true, "text": true}},
            {"id": "power_rune_reminder", "role": "All Roles", "text": "Power rune soon, check the river",
             "trigger": {"type": "event"}, "user_editable": {"enabled": true, "text": true}},
            {"id": "tormentor_killed", "role": "All Roles", "text": "Tormentor is down",
             "trigger": {"type": "event"}, "user_editable": {"enabled": true}},
            {"id": "welcome", "role": "All Roles", "text": "Welcome back",
             "trigger": {"type": "event"}, "user_editable": {"enabled": true}}
        ]}})";

// The fixture catalog with the user's saved overrides and two timed prompts.
QJsonObject builtinGalleryRules(const QJsonObject &overrides)
{
    // A syntax error in the literal would not be reported: fromJson() gives a null document,
    // object() an empty object, and the page would come up without its catalog.
    QJsonObject json = QJsonDocument::fromJson(kBuiltinGalleryCatalog).object();
    // User rules sit beside the catalog rather than changing it, so the catalog's own values stay
    // available next to the overrides.
    json.insert("user_rules", QJsonObject{{"builtin_overrides", overrides},
                                          {"custom_prompts", QJsonArray{QJsonObject{{"id", "p1"}, {"text", "Smoke"}},
                                                                        QJsonObject{{"id", "p2"}, {"text", "Stack"}}}}});
    return json;
}

// The defaults describe a loaded page on Carry's timed callouts with nothing changed, and a
// registration names only what differs. Designated initialisers must follow the order of
// declaration, so moving a member here can break the registrations.
struct BuiltinGalleryState {
    BuiltinGalleryLoad load = BuiltinGalleryLoad::Loaded;
    // Overrides in their JSON form, keyed by rule id, or by role and id as in
    // "carry:power_rune_reminder".
    QJsonObject saved{};
    QString role = QStringLiteral("Carry");
    QString kind = BuiltinCalloutsTab::kTimed;
    // Staged after the load: a key and its override.
    QList<std::pair<QString, BuiltinOverride>> staged{};
};

class BuiltinGalleryPage final : public PageSurface {
public:
    // `state` is only read here, not moved from, because the body still needs its role, kind and
    // staged changes.
    explicit BuiltinGalleryPage(BuiltinGalleryState state)
        : m_provider(std::make_unique<CalloutsGalleryDatasource>(state.load, builtinGalleryRules(state.saved)))
    {
        // The chips' and the kind bar's sweeps at rest.
        settleEntrances({});
        m_provider.updateAuth(QStringLiteral("gallery-token"));
        // A Loaded datasource answers inside getRules(), so no event loop turn is awaited between
        // the load and the staging below. Staged changes go through the provider and not into the
        // JSON, which is what keeps them unsaved.
        m_provider.loadRules();
        for (const auto &[key, override] : state.staged)
            m_provider.stageBuiltin(key, override);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(48, 40, 48, 40);
        // The callback answers true at once, whatever string it is given.
        auto *tab = new BuiltinCalloutsTab(
            m_provider, [](const QString &, std::function<void(bool)> done) { done(true); }, this);
        tab->setRole(state.role);
        tab->setKind(state.kind);
        column->addWidget(tab);
    }

private:
    // A member, because the tab goes on using the provider after the constructor has returned.
    CoachCalloutsProvider m_provider;
};

// Sets the time alone and leaves the other fields at their defaults. The time is in seconds, so
// 615 means 10:15.
BuiltinOverride builtinGalleryAt(int seconds)
{
    BuiltinOverride o;
    o.atTimeSeconds = seconds;
    return o;
}

const Registration kBuiltinTimed({
    QStringLiteral("coach_callouts_builtin_timed"),
    QStringLiteral("Built-in callouts: Carry's timed callouts, one customised, one moved and unsaved, the save bar"),
    kWindowSizes,
    [] {
        // "buy_back_check" moves from 1800 s (30:00) to 1830 s (30:30) with a new text, and counts
        // as saved because it arrives with the load. "stack_camps" moves from 600 s (10:00) to 615
        // s (10:15) by staging, so it is the one change waiting for the save bar.
        return std::make_unique<BuiltinGalleryPage>(BuiltinGalleryState{
            .saved = {{"buy_back_check", QJsonObject{{"at_time_seconds", 1830}, {"text", "Save for buyback"}}}},
            .staged = {{"stack_camps", builtinGalleryAt(615)}}});
    },
});

const Registration kBuiltinSmart({
    QStringLiteral("coach_callouts_builtin_smart"),
    QStringLiteral("Built-in callouts: Mid's smart callouts, one threshold changed"),
    kWindowSizes,
    [] {
        // The catalog's threshold for "gold_bank" is 3000 and the saved one 4000. Only "value" is
        // overridden, so the 10 second duration still comes from the catalog.
        return std::make_unique<BuiltinGalleryPage>(BuiltinGalleryState{
            .saved = {{"gold_bank", QJsonObject{{"value", 4000}}}},
            .role = QStringLiteral("Mid"),
            .kind = BuiltinCalloutsTab::kSmart});
    },
});

const Registration kBuiltinEvents({
    QStringLiteral("coach_callouts_builtin_events"),
    QStringLiteral("Built-in callouts: Carry's event callouts, one muted for Carry only"),
    kWindowSizes,
    [] {
        // The rule is listed under All Roles; the "carry:" prefix on the key ties the mute to one
        // role. The role is not named here because Carry is the default.
        return std::make_unique<BuiltinGalleryPage>(BuiltinGalleryState{
            .saved = {{"carry:power_rune_reminder", QJsonObject{{"enabled", false}}}},
            .kind = BuiltinCalloutsTab::kEvents});
    },
});

// The datasource never calls back in this mode, so the load stays open for as long as the page is
// shown.
const Registration kBuiltinLoading({
    QStringLiteral("coach_callouts_builtin_loading"),
    QStringLiteral("Built-in callouts: loading"),
    kWindowSizes,
    [] { return std::make_unique<BuiltinGalleryPage>(BuiltinGalleryState{.load = BuiltinGalleryLoad::Loading}); },
});

// The load answers at once with a CalloutRequestError and an empty state, so the fixture catalog
// is never parsed into rules here.
const Registration kBuiltinLoadError({
    QStringLiteral("coach_callouts_builtin_load_error"),
    QStringLiteral("Built-in callouts: the load failed, with Retry"),
    kWindowSizes,
    [] { return std::make_unique<BuiltinGalleryPage>(BuiltinGalleryState{.load = BuiltinGalleryLoad::Failed}); },
});

} // namespace
} // namespace kestrevan::gallery
