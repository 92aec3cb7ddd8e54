/*
 * Checks ConditionDrafts, which turns saved rule conditions into editable drafts and back, against
 * a small hand-built catalog. The fixture gives each test a fresh ConditionDrafts that may fill in
 * timing defaults, and its helpers build drafts from a catalog key or index, a phrase index and
 * typed text. Single conditions go through _fromModel and _toModel, while _applyFactDefaults,
 * _clockAlreadyGated and advisories work on the list held in conditions(). Phrase indexes count
 * into the phrase list of the chosen subject, so reordering those lists changes what many of these
 * tests mean.
 */
#include "core/callout_rules/condition_drafts.h"

#include <gtest/gtest.h>

namespace kestrevan {
namespace {

// The label is a copy of the key, so an expected text such as "unspent gold" cannot come from the
// catalog label. A bound left at nullopt means the fact has no limit on that side.
CatalogFact condDraftFact(const char *key, const char *type, std::optional<int> min = std::nullopt,
                          std::optional<int> max = std::nullopt)
{
    CatalogFact fact;
    fact.key = QString::fromUtf8(key);
    fact.label = fact.key;
    fact.type = QString::fromUtf8(type);
    fact.min = min;
    fact.max = max;
    return fact;
}

class ConditionDraftsTest : public ::testing::Test {
protected:
    ConditionDraftsTest() : drafts(catalog(), true) {}

    static FactCatalog catalog()
    {
        FactCatalog c;
        // Gold has the larger defaults: 20 seconds show as 0:20 in the hold field and 120 seconds
        // as 2:00 in the start field. Health has a hold of only 5 seconds and no start.
        CatalogFact slow = condDraftFact("player.gold", "number", 0, 99999);
        slow.defaultDurationSeconds = 20;
        slow.defaultNotBeforeSeconds = 120;
        CatalogFact quick = condDraftFact("hero.health_percent", "number", 0, 100);
        quick.defaultDurationSeconds = 5;
        CatalogFact stunned = condDraftFact("hero.stunned", "bool");
        stunned.instant = true;
        // Bounds exist on both sides, as a minimum only (hero.level), as a maximum only
        // (player.kills) or not at all (hero.respawn_seconds). The first three lead to differently
        // worded range messages.
        c.facts = {slow,
                   quick,
                   stunned,
                   condDraftFact("hero.alive", "bool"),
                   condDraftFact("map.clock_time", "duration", 0, 7200),
                   condDraftFact("hero.level", "number", 1),
                   condDraftFact("player.kills", "number", std::nullopt, 50),
                   condDraftFact("hero.respawn_seconds", "duration")};
        // Item bounds belong to a property, not to one item. 600 seconds is the 10:00 limit in the
        // range message; cooldown has no entry here, so this catalog sets it no limit.
        c.itemProperties = {{QStringLiteral("seconds_since_last_use"), 0, 600}};
        // itemDraft picks by position: index 0 has an active ability and so five phrases, index 1
        // has none and only two.
        c.items = {{QStringLiteral("blink"), QStringLiteral("Blink Dagger"), true},
                   {QStringLiteral("tango"), QStringLiteral("Tango"), false}};
        return c;
    }

    // A key that is not in catalog() leaves fact empty, and the draft then counts as having no
    // subject. kind is not set, so this relies on a new DraftCondition being a fact.
    DraftCondition factDraft(const char *key, int phraseIndex = 0, const char *value = "") const
    {
        DraftCondition c;
        for (const CatalogFact &fact : drafts.catalog().facts)
            if (fact.key == QLatin1String(key))
                c.fact = fact;
        c.phraseIndex = phraseIndex;
        c.valueText = QString::fromUtf8(value);
        return c;
    }
    // The index must exist in the catalog, because QList::at does not accept one outside the list.
    DraftCondition itemDraft(int index, int phraseIndex, const char *value = "") const
    {
        DraftCondition c;
        c.kind = DraftConditionKind::item;
        c.item = drafts.catalog().items.at(index);
        c.phraseIndex = phraseIndex;
        c.valueText = QString::fromUtf8(value);
        return c;
    }

    // The saved condition, or the message.
    std::variant<RuleCondition, QString> save(const DraftCondition &c) const
    {
        // A refusal arrives as a message through the callback plus an empty optional. Folding both
        // outcomes into one variant lets a test compare either with a single EXPECT_EQ.
        QString error;
        const std::optional<RuleCondition> saved = drafts._toModel(c, [&](const QString &m) { error = m; });
        if (saved)
            return *saved;
        return error;
    }

    ConditionDrafts drafts;
};

// Opening a saved condition and saving it again gives it back unchanged.
TEST_F(ConditionDraftsTest, OpensSavedConditionsAndSavesThemBack)
{
    const struct {
        const char *name;
        RuleCondition saved;
        const char *phrase;
        const char *valueText;
    } rows[] = {
        {"not in inventory", {"item.blink.in_inventory", "eq", false}, "not in inventory", "false"},
        {"in inventory", {"item.tango.in_inventory", "eq", true}, "in inventory", "true"},
        {"item duration", {"item.blink.seconds_since_last_use", "gte", 90}, "has been unused for", "1:30"},
        {"bool false", {"hero.alive", "eq", false}, "is dead", "false"},
        {"bool false, other op", {"hero.alive", "lt", false}, "is dead", "false"},
        {"duration", {"map.clock_time", "gte", 90}, "passes", "1:30"},
        {"number", {"player.gold", "gte", 30}, "reaches", "30"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const DraftCondition draft = drafts._fromModel(row.saved);
        // This has to be fatal, since the next check dereferences the phrase.
        ASSERT_TRUE(ConditionDrafts::_phraseOf(draft));
        EXPECT_EQ(ConditionDrafts::_phraseOf(draft)->phrase, QString::fromUtf8(row.phrase));
        EXPECT_EQ(draft.valueText, QString::fromUtf8(row.valueText));
        // The false value alone selects "is dead", whatever the op. Saving then writes eq where
        // the row has lt, so the comparison below would fail for this row.
        if (QLatin1String(row.name) == QLatin1String("bool false, other op"))
            continue; // saved with the phrase's own op
        const auto back = save(draft);
        // The streamed message is evaluated only when the assertion fails, which is when the
        // variant holds the QString; otherwise std::get would throw.
        ASSERT_TRUE(std::holds_alternative<RuleCondition>(back)) << std::get<QString>(back).toStdString();
        EXPECT_EQ(std::get<RuleCondition>(back), row.saved);
    }
}

TEST_F(ConditionDraftsTest, SubjectsPickerLabelsAndClampedPhrases)
{
    const DraftCondition fresh = ConditionDrafts::_defaultCondition();
    EXPECT_EQ(fresh.kind, DraftConditionKind::fact);
    EXPECT_FALSE(fresh.fact);
    EXPECT_EQ(fresh.phraseIndex, 0);
    EXPECT_TRUE(fresh.valueText.isEmpty());
    // Without a subject there is nothing to clamp to, so phrase index 0 must yield no phrase.
    EXPECT_TRUE(ConditionDrafts::_phrasesOf(fresh).isEmpty());
    EXPECT_FALSE(ConditionDrafts::_phraseOf(fresh));
    EXPECT_EQ(ConditionDrafts::_pickerLabelOf(fresh), QStringLiteral("choose a stat or item…"));

    // The catalog shrank under a saved index: the last phrase.
    EXPECT_EQ(ConditionDrafts::_phraseOf(factDraft("player.gold", 7))->phrase, QStringLiteral("reaches"));
    // Tango has phrases 0 and 1, so index 4 is clamped to 1.
    EXPECT_EQ(ConditionDrafts::_phraseOf(itemDraft(1, 4))->phrase, QStringLiteral("not in inventory"));
    EXPECT_EQ(ConditionDrafts::_pickerLabelOf(factDraft("player.gold")), QStringLiteral("unspent gold"));
    EXPECT_EQ(ConditionDrafts::_pickerLabelOf(itemDraft(0, 0)), QStringLiteral("Blink Dagger"));

    // A saved condition whose subject left the catalog opens without one and cannot be saved.
    for (const RuleCondition &gone : {RuleCondition{"hero.mana_percent", "lt", 20},
                                      RuleCondition{"item.rapier.in_inventory", "eq", true}}) {
        SCOPED_TRACE(gone.fact.toStdString());
        const DraftCondition draft = drafts._fromModel(gone);
        EXPECT_EQ(ConditionDrafts::_pickerLabelOf(draft), QStringLiteral("choose a stat or item…"));
        EXPECT_EQ(save(draft), (std::variant<RuleCondition, QString>(
                                   QStringLiteral("Pick something for every condition."))));
    }
    // The value text survives the loss of the subject, even though the draft cannot be saved.
    EXPECT_EQ(drafts._fromModel({"hero.mana_percent", "lt", 20}).valueText, QStringLiteral("20"));
}

TEST_F(ConditionDraftsTest, SavingChecksTheValue)
{
    using Saved = std::variant<RuleCondition, QString>;
    const QString time = QStringLiteral("Enter a time as m:ss (e.g. 1:30).");
    const struct {
        const char *name;
        DraftCondition draft;
        Saved result;
    } rows[] = {
        {"no subject", ConditionDrafts::_defaultCondition(),
         QStringLiteral("Pick something for every condition.")},
        {"empty duration", factDraft("map.clock_time"), time},
        {"1:75 is no time", factDraft("map.clock_time", 0, "1:75"), time},
        {"bare seconds", factDraft("map.clock_time", 0, " 600 "),
         RuleCondition{"map.clock_time", "gte", 600}},
        {"x is no number", factDraft("player.gold", 1, "x"), QStringLiteral("Enter a whole number.")},
        {"number", factDraft("player.gold", 1, " 2500 "), RuleCondition{"player.gold", "gte", 2500}},
        {"duration out of range", factDraft("map.clock_time", 0, "121:00"),
         QStringLiteral("Value must be between 0:00 and 120:00.")},
        {"number out of range", factDraft("hero.health_percent", 0, "101"),
         QStringLiteral("Value must be between 0 and 100.")},
        {"min only", factDraft("hero.level", 1, "0"), QStringLiteral("Value must be at least 1.")},
        {"max only", factDraft("player.kills", 1, "51"), QStringLiteral("Value must be at most 50.")},
        {"on the bound", factDraft("player.kills", 1, "50"), RuleCondition{"player.kills", "gte", 50}},
        {"item property bounds", itemDraft(0, 3, "10:01"),
         QStringLiteral("Value must be between 0:00 and 10:00.")},
        {"item duration", itemDraft(0, 4, "0:45"), RuleCondition{"item.blink.cooldown", "gt", 45}},
        {"bool", factDraft("hero.alive", 1), RuleCondition{"hero.alive", "eq", false}},
    };
    // Surrounding spaces are dropped and digits without a colon count as seconds, so " 600 " saves
    // 600. 1:75 is refused rather than read as 135 seconds. Bounds are inclusive: 50 kills pass
    // and 51 do not, while 121:00 is 7260 seconds against a limit of 7200. A bool takes its value
    // from the phrase, so empty text is fine there.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(save(row.draft), row.result);
    }
}

TEST_F(ConditionDraftsTest, FactDefaultsFollowTheFactsUntilTyped)
{
    const DraftTimingTexts zero{"0:00", "0:00"};
    drafts.conditions() = {factDraft("player.gold")};
    // The call takes the texts now shown and returns those to show next, so each step must pass on
    // the previous result.
    DraftTimingTexts shown = drafts._applyFactDefaults(zero);
    EXPECT_EQ(shown, (DraftTimingTexts{"0:20", "2:00"}));
    drafts.conditions().append(factDraft("hero.health_percent"));
    shown = drafts._applyFactDefaults(shown);
    EXPECT_EQ(shown.hold, QStringLiteral("0:20")) << "the largest hold wins";

    // Typed: kept whatever the facts do; the other field still follows.
    shown.hold = QStringLiteral("0:40");
    drafts.conditions() = {factDraft("hero.health_percent")};
    // The start of 2:00 was filled in for gold, so it falls back to 0:00 once gold is gone. The
    // hold of 0:40 stays, although health would give 0:05.
    shown = drafts._applyFactDefaults(shown);
    EXPECT_EQ(shown, (DraftTimingTexts{"0:40", "0:00"}));

    // A reminder to buy an item waits until 10:00 at least.
    drafts.conditions().append(itemDraft(1, 1));
    shown = drafts._applyFactDefaults(shown);
    EXPECT_EQ(shown.start, QStringLiteral("10:00"));
    // Phrase 0 is "in inventory", which is no reminder to buy, so the 10:00 filled in before is
    // withdrawn.
    drafts.conditions().last().phraseIndex = 0;
    shown = drafts._applyFactDefaults(shown);
    EXPECT_EQ(shown.start, QStringLiteral("0:00"));

    // Editing a saved rule: its times are never replaced.
    ConditionDrafts existing(catalog(), false);
    // The same condition gave 0:20 and 2:00 above; only the constructor's second argument differs.
    existing.conditions() = {factDraft("player.gold")};
    EXPECT_EQ(existing._applyFactDefaults(zero), zero);
}

TEST_F(ConditionDraftsTest, ClockGateAndAdvisories)
{
    DraftCondition clock = factDraft("map.clock_time");
    // Phrase 0 of the clock is "passes", a gte comparison. Neither a duration nor gte is enough
    // for a gate: the item phrase tested below has both and still does not count.
    drafts.conditions() = {clock};
    EXPECT_TRUE(drafts._clockAlreadyGated());
    drafts.conditions() = {factDraft("hero.respawn_seconds", 1)};
    EXPECT_FALSE(drafts._clockAlreadyGated()) << "gt on another duration";
    drafts.conditions() = {itemDraft(0, 3)};
    EXPECT_FALSE(drafts._clockAlreadyGated());

    EXPECT_TRUE(drafts.advisories().isEmpty());
    drafts.conditions() = {factDraft("hero.respawn_seconds"), factDraft("hero.stunned")};
    // The advisory for the stunned state comes first although its condition is second, so the
    // result does not follow the order of the list.
    const QStringList advisories = drafts.advisories();
    ASSERT_EQ(advisories.size(), 2);
    EXPECT_TRUE(advisories[0].startsWith(QStringLiteral("This is a brief in-fight state")));
    EXPECT_EQ(advisories[1],
              QStringLiteral("The respawn timer only runs for the few seconds you are dead. Keep "
                             "“Must stay true for” at 0:00 here, or this prompt may never fire."));
}

} // namespace
} // namespace kestrevan
