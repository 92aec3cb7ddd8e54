/*
 * Works out the words and numbers a built-in callout's row shows from its catalog rule and the
 * user's optional override. A field set in the override wins over the catalog's, and a number
 * missing from both becomes 0. The tag and detail builders for timed, condition and event rules
 * build on the same small lookups, so the parts of a row agree with each other. A pending change
 * adds the unsaved tag and holds back the tags that speak of a saved state. No state is kept apart
 * from a constant table of phrases.
 */
#include "presentation/screens/settings/coach_callouts/builtin/builtin_rule_facts.h"

#include "data/models/callout_text.h"

#include <QHash>

#include <algorithm>

namespace kestrevan::builtin_callout {

namespace {

const QString kCustomisedTag = QStringLiteral("Customised");
const QString kRewordedTag = QStringLiteral("Reworded");

const QHash<QString, QString> &builtinMomentPhrases()
{
    // Built once, on the first call, then shared. The list is written by phrase because several
    // rules share one, and is turned round below into one entry per rule id: "harass_pos5" and
    // "harass_carry" both lead to the same phrase. An id listed twice would keep the later phrase.
    static const QHash<QString, QString> phrases = [] {
        const QList<std::pair<QStringList, QString>> groups{
            {{"block_pull_pos5", "block_pull_pos4", "block_pull_carry"}, "when you arrive in your lane"},
            {{"harass_pos5", "harass_pos4", "harass_carry"}, "shortly after the lane-block reminder"},
            {{"spell_harass_pos5", "spell_harass_pos4", "spell_harass_offlane"},
             "when the enemy starts harassing you in lane"},
            {{"lane_push_pos5", "lane_push_pos4", "lane_push_carry", "lane_push_offlane"},
             "when your lane starts pushing forward"},
            {{"mid_ask_support"}, "if you fall behind on last hits in lane"},
            {{"lasthit_good"}, "at the lane checkpoints, when your last hits are on pace"},
            {{"lasthit_behind"}, "at the lane checkpoints, when your last hits fall behind"},
            {{"roshan_spawn_imminent"}, "about eight minutes after Roshan dies"},
            {{"aegis_pickup_notice"}, "just after someone else picks up the Aegis"},
            {{"aegis_midpoint_reminder"}, "three minutes after the Aegis is picked up"},
            {{"tormentor_killed"}, "just after Tormentor is killed"},
            {{"shrine_midgame"}, "with the mid-game Shrine of Wisdom spawns"},
            {{"power_rune_reminder"}, "before each power rune from twelve minutes on, when you are near the river"},
            {{"mid_rune_control"}, "after your team misses three power runes in a row"},
        };
        QHash<QString, QString> table;
        for (const auto &[ids, phrase] : groups)
            for (const QString &id : ids)
                table.insert(id, phrase);
        return table;
    }();
    return phrases;
}

bool setsText(const std::optional<BuiltinOverride> &override)
{
    // Asks whether words are set, not whether they differ from the catalog's: an override that
    // repeats the catalog's text still counts as reworded.
    return override && override->text.has_value();
}

// "Reworded", then "Customised" for a saved change.
void appendChangeTags(QStringList &tags, const std::optional<BuiltinOverride> &override, bool pending)
{
    if (setsText(override))
        tags.append(kRewordedTag);
    // A saved change of words therefore shows both tags, while a pending one shows "Reworded"
    // without "Customised".
    if (modified(override) && !pending)
        tags.append(kCustomisedTag);
}

std::optional<QString> detailOf(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

bool modified(const std::optional<BuiltinOverride> &override)
{
    // An override that is present but changes nothing counts the same as none, so it brings
    // neither a tag nor a reset.
    return override && !override->isEmpty();
}

bool isOn(const std::optional<BuiltinOverride> &override)
{
    // Only an explicit false turns the callout off; an override that changes just the time or the
    // words leaves it on.
    return !(override && override->enabled == false);
}

QString spokenText(const CatalogRule &rule, const std::optional<BuiltinOverride> &override)
{
    return setsText(override) ? *override->text : rule.text;
}

int effectiveTime(const CatalogRule &rule, const std::optional<BuiltinOverride> &override)
{
    // Tests that a time is set, not that it is above zero, so an override of 0 wins over the
    // catalog's time.
    if (override && override->atTimeSeconds)
        return *override->atTimeSeconds;
    return rule.trigger.atTimeSeconds.value_or(0);
}

QList<int> shiftedFireTimes(const CatalogRule &rule, const std::optional<BuiltinOverride> &override)
{
    // The distance the rule's own time was moved, which needs both times; without either one the
    // list stays where it is. With 300 in the catalog and 330 in the override the shift is 30, so
    // fire times 300 and 600 become 330 and 630.
    const int shift = override && override->atTimeSeconds && rule.trigger.atTimeSeconds
                          ? *override->atTimeSeconds - *rule.trigger.atTimeSeconds
                          : 0;
    QList<int> shifted;
    // A shift of -45 would take a fire time of 30 to -15, so it is held at 0. Early times can meet
    // at 0 and are kept as they are, so the list stays as long as the catalog's.
    for (const int at : rule.trigger.fireTimes.value_or(QList<int>{}))
        shifted.append(std::max(0, at + shift));
    return shifted;
}

QStringList timedTags(const CatalogRule &rule, const std::optional<BuiltinOverride> &override, bool pending)
{
    const CalloutTrigger &trigger = rule.trigger;
    QStringList tags;
    if (pending)
        tags.append(kUnsavedTag);
    if (trigger.countdown)
        tags.append(QStringLiteral("Countdown"));
    if (trigger.repeatIntervalSeconds)
        tags.append(QStringLiteral("Repeats ") + formatMmss(*trigger.repeatIntervalSeconds));
    if (trigger.fireTimes && !trigger.fireTimes->isEmpty()) {
        const QList<int> times = shiftedFireTimes(rule, override);
        QStringList first;
        // Names at most three times to keep the tag short, while the count covers them all: five
        // times give "5 times", the first three and an ellipsis, and exactly three give no
        // ellipsis. The type is spelled out because std::min needs both arguments to have the same
        // one.
        for (qsizetype i = 0; i < std::min<qsizetype>(3, times.size()); ++i)
            first.append(formatMmss(times[i]));
        tags.append(QString::number(times.size()) + QStringLiteral(" times · ") + first.join(QStringLiteral(", ")) +
                    (times.size() > 3 ? QStringLiteral("\u2026") : QString()));
    }
    appendChangeTags(tags, override, pending);
    return tags;
}

std::optional<QString> timedDetail(const CatalogRule &rule, const std::optional<BuiltinOverride> &override)
{
    QString detail;
    // Each piece brings its own leading separator, since the result is put after the spoken words.
    if (rule.trigger.countdown)
        detail += QStringLiteral(" · spoken during the pre-horn countdown");
    // Shows the catalog's time as soon as the override sets one, even if the two are equal.
    if (override && override->atTimeSeconds && rule.trigger.atTimeSeconds)
        detail += QStringLiteral(" · default ") + formatMmss(*rule.trigger.atTimeSeconds);
    return detailOf(detail);
}

QString noun(const std::optional<QString> &fact)
{
    if (!fact)
        return QStringLiteral("value");
    // Has to come before the general rule below, which would give just "gold".
    if (*fact == QLatin1String("player.gold"))
        return QStringLiteral("unspent gold");
    // Takes what follows the last dot. A name without a dot gives -1 + 1 = 0, so the whole name is
    // used.
    return fact->mid(fact->lastIndexOf(QLatin1Char('.')) + 1).replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString opWord(const std::optional<QString> &op)
{
    // A missing operator matches neither pair and reads as "is". Strict and inclusive comparisons
    // share their wording, so the row does not tell them apart.
    const QString word = op.value_or(QString());
    if (word == QLatin1String("gte") || word == QLatin1String("gt"))
        return QStringLiteral("goes over");
    if (word == QLatin1String("lte") || word == QLatin1String("lt"))
        return QStringLiteral("drops below");
    return QStringLiteral("is");
}

int effectiveThreshold(const CatalogRule &rule, const std::optional<BuiltinOverride> &override)
{
    // A threshold of 0 in the override is a value like any other and is not replaced by the
    // catalog's.
    if (override && override->value)
        return *override->value;
    return rule.trigger.value.value_or(0);
}

int effectiveHold(const CatalogRule &rule, const std::optional<BuiltinOverride> &override)
{
    if (override && override->durationSeconds)
        return *override->durationSeconds;
    return rule.trigger.durationSeconds.value_or(0);
}

QString conditionLead(const CatalogRule &rule)
{
    return QStringLiteral("Speaks when ") + noun(rule.trigger.fact) + QLatin1Char(' ') + opWord(rule.trigger.op);
}

QStringList conditionTags(const std::optional<BuiltinOverride> &override, bool pending)
{
    QStringList tags;
    if (pending)
        tags.append(kUnsavedTag);
    tags.append(QStringLiteral("Condition"));
    appendChangeTags(tags, override, pending);
    return tags;
}

std::optional<QString> conditionDetail(const CatalogRule &rule, const std::optional<BuiltinOverride> &override)
{
    const CalloutTrigger &trigger = rule.trigger;
    QString detail;
    // A start of 0 would say nothing, so it is left out.
    if (trigger.notBeforeSeconds && *trigger.notBeforeSeconds >= 1)
        detail += QStringLiteral(" · from ") + formatMmss(*trigger.notBeforeSeconds);
    if (trigger.rearmSeconds)
        detail += QStringLiteral(" · at most every ") + formatMmss(*trigger.rearmSeconds);
    const bool holdChanged = override && override->durationSeconds;
    // One changed number is enough to show both defaults, as they read as one condition. If the
    // catalog has 1500 held for 10 seconds and only the threshold was changed, the suffix still
    // names both.
    if (override && (override->value || holdChanged))
        detail += QStringLiteral(" · default ") + QString::number(trigger.value.value_or(0)) + QStringLiteral(" for ") +
                  formatMmss(trigger.durationSeconds.value_or(0));
    return detailOf(detail);
}

QString momentPhrase(const QString &ruleId)
{
    // A rule id without an entry gets a general phrase, so a rule added to the catalog still has a
    // readable hint.
    return builtinMomentPhrases().value(ruleId, QStringLiteral("when the moment happens in game"));
}

QString eventHint(const QString &ruleId)
{
    return QStringLiteral("Plays ") + momentPhrase(ruleId) + QLatin1Char('.');
}

QStringList eventTags(const std::optional<BuiltinOverride> &override, bool pending,
                      const std::optional<QString> &scopeTag)
{
    QStringList tags{QStringLiteral("On event")};
    if (pending)
        tags.append(kUnsavedTag);
    if (setsText(override))
        tags.append(kRewordedTag);
    // Muting is shown once it is saved: a pending mute gives "On event" and "Unsaved", and after
    // saving "On event" and "Muted". Unlike the other two kinds, event rules get no "Customised"
    // tag.
    if (!isOn(override) && !pending)
        tags.append(QStringLiteral("Muted"));
    if (scopeTag)
        tags.append(*scopeTag);
    return tags;
}

} // namespace kestrevan::builtin_callout
