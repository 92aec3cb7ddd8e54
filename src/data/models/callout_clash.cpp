/*
 * Finds timed callouts that would fire too close together for overlapping roles. Both finders take
 * the new fire times, flatten the other active callouts into a pool with one entry per fire time,
 * compare each pair by role and time, and pass the hits through dedupSort. findCalloutClashes gets
 * its times from the caller and checks them against the saved state. findBuiltinSaveClashes works
 * the times out for each staged change and checks them against a pool in which the other staged
 * changes already apply.
 */
#include "data/models/callout_clash.h"

#include "data/models/callout_text.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdlib>

namespace kestrevan {

namespace callout_clash {

namespace {

// The comparison is strict: times 9 s apart clash, times exactly 10 s apart do not.
bool clashes(int a, int b)
{
    return std::abs(a - b) < kCalloutClashWindowSeconds;
}

// start, start + interval, … while at most `end`, capped.
QList<int> repeats(int start, int interval, int end)
{
    QList<int> times;
    // The interval must be above 0, which both callers check first. A start after `end` gives an
    // empty list. From 0 every 120 s up to 3600, the cap ends the list at 20 entries, the last one
    // at 2280.
    for (int t = start; t <= end && times.size() < kCalloutRepeatCap; t += interval)
        times.append(t);
    return times;
}

QString promptLabel(const CustomPrompt &prompt)
{
    return QStringLiteral("\u201C") + prompt.text + QStringLiteral("\u201D");
}

QString builtinLabel(const CatalogRule &rule)
{
    return humanizeRuleId(rule.id) + QStringLiteral(" (") + rule.role + QStringLiteral(" built-in)");
}

// A null pointer means nothing is staged for the key, while a pointer to an empty optional means a
// staged reset; buildPool needs to tell them apart. The pointer leads into `staged`, so it holds
// only while that list is alive and unchanged. If a key occurs twice, the first entry wins.
const std::optional<BuiltinOverride> *stagedFor(const StagedBuiltinOverrides &staged, const QString &key)
{
    for (const auto &[stagedKey, value] : staged)
        if (stagedKey == key)
            return &value;
    return nullptr;
}

} // namespace

QList<int> builtinFireTimes(const CatalogRule &rule, std::optional<int> overrideAt)
{
    const CalloutTrigger &trigger = rule.trigger;
    if (trigger.type != QLatin1String("time") || trigger.countdown)
        return {};
    if (trigger.fireTimes && !trigger.fireTimes->isEmpty()) {
        // An override moves the whole list by one distance: with a catalog time of 60 changed to
        // 90, the times 60 and 180 become 90 and 210. Without a catalog time there is nothing to
        // measure from, and the list stays as it is.
        const int shift = overrideAt && trigger.atTimeSeconds ? *overrideAt - *trigger.atTimeSeconds : 0;
        QList<int> times;
        times.reserve(trigger.fireTimes->size());
        // A move to an earlier time can push entries below zero. They are held at 0, so several
        // may become equal; dedupSort later folds equal hits into one.
        for (const int t : *trigger.fireTimes)
            times.append(std::max(0, t + shift));
        return times;
    }
    // An override is enough by itself here, even when the catalog gives no time.
    const std::optional<int> at = overrideAt ? overrideAt : trigger.atTimeSeconds;
    if (!at)
        return {};
    // The catalog's own end time plays no part: built-ins repeat up to the horizon.
    if (trigger.repeatIntervalSeconds.value_or(0) > 0)
        return repeats(*at, *trigger.repeatIntervalSeconds, kCalloutRepeatHorizonSeconds);
    return {*at};
}

QStringList builtinRoles(const QString &roleLabel)
{
    static const QHash<QString, QString> keys{
        {QStringLiteral("Carry"), QStringLiteral("carry")},
        {QStringLiteral("Mid"), QStringLiteral("mid")},
        {QStringLiteral("Offlane"), QStringLiteral("offlane")},
        {QStringLiteral("Soft Support"), QStringLiteral("soft_support")},
        {QStringLiteral("Hard Support"), QStringLiteral("hard_support")},
    };
    // A label outside the table becomes "all", which rolesOverlap matches with every role, so an
    // unknown label leads to more reported clashes rather than missed ones.
    return {keys.value(roleLabel, QStringLiteral("all"))};
}

bool rolesOverlap(const QStringList &a, const QStringList &b)
{
    const QString all = QStringLiteral("all");
    if (a.isEmpty() || b.isEmpty() || a.contains(all) || b.contains(all))
        return true;
    return std::any_of(a.begin(), a.end(), [&b](const QString &role) { return b.contains(role); });
}

QList<PoolEntry> buildPool(const CalloutRulesState &state, const StagedBuiltinOverrides &staged,
                           const std::optional<QString> &excludeBuiltinId,
                           const std::optional<QString> &excludeCustomId)
{
    QList<PoolEntry> pool;
    for (const CustomPrompt &prompt : state.customPrompts) {
        // An empty optional equals no id, so passing none leaves nothing out.
        if (!prompt.enabled || prompt.id == excludeCustomId)
            continue;
        for (const int t : resolveCustomFireTimes(prompt.trigger))
            pool.append({t, promptLabel(prompt), prompt.roles, false, std::nullopt});
    }
    for (const CatalogRule &rule : state.rules) {
        if (!rule.isTimeBased() || rule.id == excludeBuiltinId)
            continue;
        const std::optional<BuiltinOverride> *stagedValue = stagedFor(staged, rule.id);
        // A staged value replaces the saved one entirely, even when it is a reset. A staged reset
        // therefore brings the catalog time into the pool, not the saved override.
        const std::optional<BuiltinOverride> applicable = stagedValue ? *stagedValue : state.savedOverride(rule.id);
        if (applicable && applicable->enabled == false)
            continue;
        const std::optional<int> overrideAt = applicable ? applicable->atTimeSeconds : std::nullopt;
        for (const int t : builtinFireTimes(rule, overrideAt))
            pool.append({t, builtinLabel(rule), builtinRoles(rule.role), true, rule.trigger.atTimeSeconds});
    }
    return pool;
}

QList<CalloutClash> dedupSort(const QList<CalloutClash> &clashes)
{
    QList<CalloutClash> kept;
    QSet<std::pair<QString, int>> seen;
    for (const CalloutClash &clash : clashes)
        if (!seen.contains({clash.label, clash.atSeconds})) {
            seen.insert({clash.label, clash.atSeconds});
            kept.append(clash);
        }
    // The stable sort keeps clashes with the same time in the order they were found.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const CalloutClash &a, const CalloutClash &b) { return a.atSeconds < b.atSeconds; });
    return kept;
}

} // namespace callout_clash

using namespace callout_clash;

QList<int> resolveCustomFireTimes(const CalloutTrigger &trigger)
{
    // A prompt without a time starts at 0, whereas a built-in with neither a catalog time nor an
    // override has no fire times unless it lists them.
    const int start = trigger.atTimeSeconds.value_or(0);
    if (trigger.repeatIntervalSeconds.value_or(0) > 0)
        return repeats(start, *trigger.repeatIntervalSeconds,
                       trigger.repeatUntilSeconds.value_or(kCalloutRepeatHorizonSeconds));
    return {start};
}

QList<CalloutClash> findCalloutClashes(const QStringList &roles, const QList<int> &fireTimes,
                                       const std::optional<QString> &editedId, const CalloutRulesState &state)
{
    // Staged built-in changes play no part here.
    const QList<PoolEntry> pool = buildPool(state, {}, std::nullopt, editedId);
    QList<CalloutClash> found;
    for (const int t : fireTimes)
        for (const PoolEntry &e : pool)
            if (rolesOverlap(e.roles, roles) && clashes(e.atSeconds, t))
                found.append({e.label, e.atSeconds});
    return dedupSort(found);
}

QList<CalloutClash> findBuiltinSaveClashes(const StagedBuiltinOverrides &staged, const CalloutRulesState &state)
{
    QList<CalloutClash> found;
    for (const auto &[key, value] : staged) {
        // Only time changes take part.
        if (!value || !value->atTimeSeconds)
            continue;
        const auto rule = std::find_if(state.rules.cbegin(), state.rules.cend(),
                                       [&key](const CatalogRule &r) { return r.id == key; });
        // Role-scoped keys never match a rule id.
        if (rule == state.rules.cend() || !rule->isTimeBased() || rule->trigger.countdown)
            continue;
        const QList<int> times = builtinFireTimes(*rule, value->atTimeSeconds);
        const QStringList roles = builtinRoles(rule->role);
        // The check below compares catalog times, not the new ones: built-ins set at 60 and 65 in
        // the catalog are not reported against each other, wherever the staged times move them.
        const std::optional<int> catalogAt = rule->trigger.atTimeSeconds;
        // Built anew for each staged rule, because the pool leaves out that rule but holds the
        // others at their staged times. Two staged rules that clash can both be reported, as "A →
        // B" and "B → A", since dedupSort sees different labels.
        const QList<PoolEntry> pool = buildPool(state, staged, rule->id, std::nullopt);
        for (const int t : times)
            for (const PoolEntry &e : pool) {
                if (!rolesOverlap(e.roles, roles) || !clashes(e.atSeconds, t))
                    continue;
                // Built-ins that already sat together in the coach's own catalog.
                if (e.isBuiltin && catalogAt && e.catalogAtSeconds && clashes(*catalogAt, *e.catalogAtSeconds))
                    continue;
                found.append({humanizeRuleId(rule->id) + QStringLiteral(" \u2192 ") + e.label, e.atSeconds});
            }
    }
    return dedupSort(found);
}

} // namespace kestrevan
