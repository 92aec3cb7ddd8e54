/*
 * Builds the fixed list of starter callouts once at program start. Two helpers fill the shared
 * template struct: one makes a time-based prompt, the other a condition-based rule, and each
 * leaves the other half empty so that a reader can tell the kinds apart. The tab that opens the
 * template library then sends a timed entry to the prompt editor and creates a conditional one
 * directly.
 */
#include "presentation/screens/settings/coach_callouts/templates/callout_templates.h"

namespace kestrevan {

namespace {

// Times are game-clock seconds. Without `every` and `until` the prompt fires once; with 720, 300
// and 2400 it starts at 12:00 and repeats every 5:00 until 40:00. Fields not set here keep the
// defaults of `CustomPrompt`.
CalloutTemplate timedTemplate(const QString &title, const QString &description, const QString &text, int at,
                              std::optional<int> every = std::nullopt,
                              std::optional<int> until = std::nullopt)
{
    CustomPrompt prompt;
    prompt.text = text;
    prompt.trigger.type = QStringLiteral("time");
    prompt.trigger.atTimeSeconds = at;
    prompt.trigger.countdown = false;
    prompt.trigger.repeatIntervalSeconds = every;
    prompt.trigger.repeatUntilSeconds = until;
    return CalloutTemplate{title, description, prompt, std::nullopt};
}

// Filled by position in the list below, and all four are ints, so reordering the fields would
// still compile but swap their meanings.
struct SmartTiming {
    int rearm;
    int maxFires;
    int hold;
    int from;
};

// The roles stay beside the trigger, not inside it. The trigger gets a single condition and a
// start time but no end.
CalloutTemplate smartTemplate(const QString &title, const QString &description, const QStringList &roles,
                              const QString &text, RuleCondition condition, SmartTiming timing)
{
    ConditionalTrigger trigger;
    trigger.all = {std::move(condition)};
    trigger.rearmSeconds = timing.rearm;
    trigger.maxFiresPerMatch = timing.maxFires;
    trigger.durationSeconds = timing.hold;
    trigger.fromSeconds = timing.from;
    trigger.toSeconds = std::nullopt;
    return CalloutTemplate{title, description, std::nullopt, CalloutTemplateRule{roles, text, trigger}};
}

} // namespace

const QList<CalloutTemplate> kCalloutTemplates{
    timedTemplate(QStringLiteral("Tormentor check"),
                  QStringLiteral("A reminder at twenty minutes, when Tormentor spawns."),
                  QStringLiteral("tormentor is up, plan it with your team"), 1200),
    timedTemplate(QStringLiteral("Shrine of Wisdom rotations"),
                  QStringLiteral("From the second shrine on, every seven minutes until late game."),
                  QStringLiteral("shrine of wisdom is coming up, be ready to rotate"), 820, 420, 2400),
    timedTemplate(QStringLiteral("Map-check habit"),
                  QStringLiteral("Every five minutes from twelve minutes on."),
                  QStringLiteral("check the map and count the missing heroes"), 720, 300, 2400),
    smartTemplate(QStringLiteral("Sitting on gold"),
                  QStringLiteral("Speaks when you hold a big pile of unspent gold in the mid game."),
                  {QStringLiteral("all")}, QStringLiteral("you are sitting on a lot of gold, spend it"),
                  RuleCondition{QStringLiteral("player.gold"), QStringLiteral("gte"), 2500},
                  {300, 3, 15, 600}),
    smartTemplate(QStringLiteral("Last-hit pace check"),
                  QStringLiteral("Speaks after ten minutes if your last hits are behind pace (cores)."),
                  {QStringLiteral("carry"), QStringLiteral("mid")},
                  QStringLiteral("your last hits are low, focus on farming"),
                  RuleCondition{QStringLiteral("player.last_hits"), QStringLiteral("lt"), 40},
                  {600, 2, 0, 600}),
};

} // namespace kestrevan
