/*
 * Pins the wording of rule conditions: the phrases a fact or item offers, with their ops, defaults
 * and units, and the sentence a saved condition turns into. That sentence joins a determiner and
 * noun, a phrase matched by op or value, and the value with its unit or as m:ss. When the subject
 * or phrase cannot be found, plainer fallback text is expected instead of an error. The tests call
 * free functions on facts and items they build themselves, so they share no state and can run in
 * any order.
 */
#include "core/callout_rules/condition_phrases.h"

#include <gtest/gtest.h>

namespace kestrevan {
namespace {

// "Fact label" occurs in no expected text, so a row that passes with it proves the noun does not
// come from the catalog label. Facts that do use their label, such as player.net_worth, are given
// one.
CatalogFact condPhraseFact(const char *key, const char *type, const char *label = "Fact label")
{
    CatalogFact fact;
    fact.key = QString::fromUtf8(key);
    fact.type = QString::fromUtf8(type);
    fact.label = QString::fromUtf8(label);
    return fact;
}

CatalogItem condPhraseItem(const char *key, const char *label, bool active)
{
    return {QString::fromUtf8(key), QString::fromUtf8(label), active};
}

// hero.mana_percent and the rapier item are absent, and the fallback rows depend on that. Adding
// either one here would change the text they expect.
FactCatalog condPhraseCatalog()
{
    FactCatalog catalog;
    catalog.facts = {condPhraseFact("hero.health_percent", "number"),
                     condPhraseFact("player.gold", "number"),
                     condPhraseFact("map.clock_time", "duration"),
                     condPhraseFact("map.daytime", "bool"),
                     condPhraseFact("hero.alive", "bool"),
                     condPhraseFact("hero.stunned", "bool"),
                     condPhraseFact("hero.respawn_seconds", "duration"),
                     condPhraseFact("player.net_worth", "number", "net worth")};
    catalog.items = {condPhraseItem("blink", "Blink Dagger", true), condPhraseItem("tango", "Tango", false)};
    return catalog;
}

// A number literal lands in the int alternative and true or false in the bool one, so the value
// keeps the type the phrases are matched against.
RuleCondition condPhraseCondition(const char *fact, const char *op, std::variant<int, bool> value)
{
    return {QString::fromUtf8(fact), QString::fromUtf8(op), value};
}

TEST(ConditionPhrasesTest, DescribesSavedConditions)
{
    const FactCatalog catalog = condPhraseCatalog();
    const struct {
        RuleCondition condition;
        const char *text;
    } rows[] = {
        {condPhraseCondition("hero.health_percent", "lt", 30), "my health drops below 30%"},
        {condPhraseCondition("player.gold", "gte", 2500), "my unspent gold reaches 2500"},
        {condPhraseCondition("map.clock_time", "gte", 600), "the game clock passes 10:00"},
        {condPhraseCondition("map.daytime", "eq", false), "it is nighttime"},
        {condPhraseCondition("hero.alive", "eq", false), "my hero is dead"},
        {condPhraseCondition("item.blink.in_inventory", "eq", false), "my Blink Dagger not in inventory"},
        {condPhraseCondition("item.blink.seconds_since_last_use", "gte", 90),
         "my Blink Dagger has been unused for 1:30"},
        {condPhraseCondition("hero.mana_percent", "lt", 20), "hero.mana_percent"},
        {condPhraseCondition("item.rapier.in_inventory", "eq", true), "my rapier in_inventory"},
        {condPhraseCondition("item.rapier.cooldown", "gt", 30), "my rapier cooldown"},
        {condPhraseCondition("hero.health_percent", "gt", 30), "my health drops below 30%"},
        {condPhraseCondition("hero.stunned", "eq", false), "my hero is stunned"},
        {condPhraseCondition("player.net_worth", "gte", 9000), "my net worth reaches 9000"},
        {condPhraseCondition("hero.respawn_seconds", "gt", 75), "my respawn timer is longer than 1:15"},
        {condPhraseCondition("item.tango.cooldown", "gt", 30), "my Tango cooldown"},
    };
    // Fallbacks go from specific to raw. An op or value that no phrase matches takes the first
    // phrase, so health with gt still reads "drops below". An item property without a phrase gives
    // the label and property name, as in "my Tango cooldown". An unknown item shows its key in
    // place of the label, and an unknown fact shows only its full key.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.condition.fact.toStdString());
        EXPECT_EQ(describeCondition(catalog, row.condition), QString::fromUtf8(row.text));
    }
}

TEST(ConditionPhrasesTest, ItemPhrasesDependOnTheActiveAbility)
{
    // Without an active ability only the two inventory phrases remain, since the others speak of
    // use and cooldown.
    const QList<RulePhrase> passive = phrasesForItem(condPhraseItem("tango", "Tango", false));
    ASSERT_EQ(passive.size(), 2);
    EXPECT_EQ(passive[0].phrase, QStringLiteral("in inventory"));
    EXPECT_EQ(passive[1].phrase, QStringLiteral("not in inventory"));
    // Both inventory phrases test the same property, so boolValue is what tells them apart.
    EXPECT_FALSE(passive[1].boolValue);
    EXPECT_EQ(passive[1].hint, QStringLiteral("reminder to buy it"));

    const QList<RulePhrase> active = phrasesForItem(condPhraseItem("blink", "Blink Dagger", true));
    ASSERT_EQ(active.size(), 5);
    // Comparing the whole struct also pins the fields other checks skip: there is no unit, and
    // boolValue stays true although a duration phrase has no bool to compare.
    EXPECT_EQ(active[3],
              (RulePhrase{QStringLiteral("has been unused for"), QStringLiteral("gte"),
                          QStringLiteral("seconds_since_last_use"), RuleValueKind::duration,
                          QStringLiteral("1:30"), std::nullopt, true, QStringLiteral("pick a duration")}));
    EXPECT_EQ(active[4].op, QStringLiteral("gt"));
    EXPECT_EQ(active[4].property, QStringLiteral("cooldown"));
    EXPECT_EQ(active[4].defaultText, QStringLiteral("0:30"));
}

TEST(ConditionPhrasesTest, FactPhrasesDefaultsAndUnits)
{
    const struct {
        CatalogFact fact;
        QStringList phrases;
        QStringList ops;
        std::optional<QString> defaultText;
        std::optional<QString> unit;
    } rows[] = {
        {condPhraseFact("hero.health_percent", "number"),
         {"drops below", "reaches"},
         {"lt", "gte"},
         "30",
         "%"},
        {condPhraseFact("hero.mana_percent", "number"), {"drops below", "reaches"}, {"lt", "gte"}, "25", "%"},
        {condPhraseFact("player.kill_streak", "number"),
         {"drops below", "reaches"},
         {"lt", "gte"},
         "3",
         std::nullopt},
        {condPhraseFact("player.net_worth", "number"),
         {"drops below", "reaches"},
         {"lt", "gte"},
         "0",
         std::nullopt},
        {condPhraseFact("map.clock_time", "duration"), {"passes"}, {"gte"}, "10:00", std::nullopt},
        {condPhraseFact("hero.buyback_cooldown", "duration"),
         {"drops below", "is longer than"},
         {"lt", "gt"},
         "0:15",
         std::nullopt},
        {condPhraseFact("hero.alive", "bool"),
         {"is alive", "is dead"},
         {"eq", "eq"},
         std::nullopt,
         std::nullopt},
        {condPhraseFact("hero.break", "bool"), {"is broken"}, {"eq"}, std::nullopt, std::nullopt},
        {condPhraseFact("hero.invisible", "bool"),
         {"is on", "is off"},
         {"eq", "eq"},
         std::nullopt,
         std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.fact.key.toStdString());
        const QList<RulePhrase> phrases = phrasesForFact(row.fact);
        QStringList words;
        QStringList ops;
        // Collecting the words and ops into lists makes one comparison cover their number and
        // order as well, which matters because drafts refer to phrases by index.
        for (const RulePhrase &phrase : phrases) {
            words << phrase.phrase;
            ops << phrase.op;
        }
        EXPECT_EQ(words, row.phrases);
        EXPECT_EQ(ops, row.ops);
        // Defaults depend on the key and not just the type: health, mana and kill streak share the
        // same phrases but start at 30, 25 and 3. Net worth starts at 0, and bool phrases have no
        // default text at all.
        EXPECT_EQ(phrases.first().defaultText, row.defaultText);
        EXPECT_EQ(phrases.first().unit, row.unit);
    }
    // Defaults also differ within one fact: "drops below" starts at 0:15, but "is longer than" at
    // 1:00.
    EXPECT_EQ(phrasesForFact(condPhraseFact("hero.buyback_cooldown", "duration"))[1].defaultText,
              QStringLiteral("1:00"));
    // Both phrases use eq, so the op cannot separate alive from dead; boolValue has to.
    EXPECT_FALSE(phrasesForFact(condPhraseFact("hero.alive", "bool"))[1].boolValue);
}

TEST(ConditionPhrasesTest, SubjectsAndPickerLabels)
{
    // The empty determiner is what makes the sentence read "it is nighttime", with no "my" or
    // "the" in front.
    EXPECT_EQ(subjectMetaForFact(condPhraseFact("map.daytime", "bool")), (SubjectMeta{"it", ""}));
    EXPECT_EQ(subjectMetaForFact(condPhraseFact("map.clock_time", "duration")),
              (SubjectMeta{"game clock", "the"}));
    // The noun is just "hero" because the phrase "is broken" carries the state. A picker entry has
    // no phrase beside it, so its label further down must name the state itself.
    EXPECT_EQ(subjectMetaForFact(condPhraseFact("hero.break", "bool")), (SubjectMeta{"hero", "my"}));
    EXPECT_EQ(subjectMetaForFact(condPhraseFact("player.net_worth", "number", "net worth")),
              (SubjectMeta{"net worth", "my"}));
    EXPECT_EQ(subjectMetaForItem(condPhraseItem("blink", "Blink Dagger", true)),
              (SubjectMeta{"Blink Dagger", "my"}));
    EXPECT_EQ(pickerLabelForFact(condPhraseFact("hero.break", "bool")),
              QStringLiteral("broken (passives off)"));
    EXPECT_EQ(pickerLabelForFact(condPhraseFact("map.daytime", "bool")), QStringLiteral("day / night"));
    // Here the catalog label is used as it stands, capital letter included, while
    // describeCondition writes "unspent gold" for the same fact.
    EXPECT_EQ(pickerLabelForFact(condPhraseFact("player.gold", "number", "Unspent gold")),
              QStringLiteral("Unspent gold"));
    EXPECT_EQ(_fmtMmss(90), QStringLiteral("1:30"));
    EXPECT_EQ(_fmtMmss(5), QStringLiteral("0:05"));
    // Minutes do not roll over into hours, so 6000 seconds are 100:00; only the seconds are padded
    // to two digits, as 0:05 shows.
    EXPECT_EQ(_fmtMmss(6000), QStringLiteral("100:00"));
}

} // namespace
} // namespace kestrevan
