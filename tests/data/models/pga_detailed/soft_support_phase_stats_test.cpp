/*
 * Checks how the soft support stats of one match phase are read from JSON and written back. The
 * phase passed with the text decides a lot: a key without a phase suffix, such as
 * wisdom_runes_secured, lands in a different field for each phase and is written again just for
 * that phase. The helpers parse a text, read it for a phase and turn the result into compact text,
 * so tests can compare structs or exact output. Some loosely typed input is accepted, while a
 * wrong type elsewhere makes the whole read throw JsonTypeError.
 */
#include "core/utils/json_errors.h"
#include "data/models/pga_detailed/soft_support_phase_stats.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

// The three phases in playing order; they correspond to the key suffixes 0_10, 10_30 and 30_plus
// used in the samples below.
constexpr MatchPhase kSoftFirst = MatchPhase::Minutes0To10;
constexpr MatchPhase kSoftSecond = MatchPhase::Minutes10To30;
constexpr MatchPhase kSoftThird = MatchPhase::Minutes30Plus;

// QJsonDocument yields an empty object for text it cannot parse, so a typo in a sample reads as
// default stats instead of failing here. Keep the samples valid JSON.
SoftSupportPhaseStats readSoftSupport(const QByteArray &text, MatchPhase phase = kSoftFirst)
{
    return SoftSupportPhaseStats::fromJson(QJsonDocument::fromJson(text).object(), phase);
}

QString softSupportWritten(const SoftSupportPhaseStats &stats, MatchPhase phase)
{
    return QString::fromUtf8(stats.toJson(phase).toJson());
}

// Goes through text rather than handing the JSON object straight back, so number formatting takes
// part in the round trip. Both sides must use the same phase, because writing for another phase
// leaves out the unsuffixed fields.
SoftSupportPhaseStats readSoftSupportBack(const SoftSupportPhaseStats &stats, MatchPhase phase)
{
    return readSoftSupport(stats.toJson(phase).toJson(), phase);
}

// Reads the save-items object on its own, without a phase that could cause the key to be ignored.
SaveItemsOnAllies readSaveItems(const QByteArray &text)
{
    return SaveItemsOnAllies::fromJson(QJsonDocument::fromJson(text).object());
}

// One sample serves all three phases: suffixed keys for each of them, plus unsuffixed keys that
// follow the phase argument. It also carries loose values, such as fractional counts and a
// purchase list that mixes an object with text, a number, a flag and null.
const QByteArray kSoftFullPhase = R"({
    "lane_result": "won", "kills_at_10": 1, "assists_at_10": 5, "deaths_at_10": 2, "obs_placed_0_10": 4,
    "sen_placed_0_10": 3, "dewarded_0_10": 1, "smoke_used_0_10": 1, "camps_stacked_0_10": 2,
    "hero_damage_0_10": 1900, "last_hits_0_10": 12.6, "kills_10_30": 3, "assists_10_30": 14, "deaths_10_30": 5,
    "obs_placed_10_30": 9, "sen_placed_10_30": 7, "dewarded_10_30": 4, "smoke_used_10_30": 3,
    "last_hits_10_30": 30, "kill_participation": 72.5, "teamfight_participation": 80,
    "wisdom_runes_secured": {"count": 2, "times": [420, 840.5]},
    "save_items_on_allies": {
        "items_purchased": [{"internal_name": "item_glimmer_cape", "item": "Glimmer Cape", "purchase_time": 1210},
                            "item_force_staff", 12, true, null],
        "items_used_on_allies_count": 4,
        "usage_details": {"item_glimmer_cape": {"allies_healed": ["Sven", 74, false, {"id": 3}],
                                                "purchase_time": 1210.9, "total_healing_on_allies": 800,
                                                "used_on_allies": "yes"}}},
    "kills_30_plus": 2, "deaths_30_plus": 3, "assists_30_plus": 9, "last_hits_30_plus": 20,
    "obs_placed_30_plus": 5, "sen_placed_30_plus": 6, "dewarded_30_plus": 2,
    "buyback_readiness": {"total_deaths": 10, "death_logs": []}})";

} // namespace

// Reads one text three times, changing only the phase, to show which field each unsuffixed key
// ends up in.
TEST(SoftSupportPhaseStats, PhaseBoundKeysFillTheFieldsOfTheirPhase)
{
    const QByteArray text = R"({"wisdom_runes_secured": {"count": 1, "times": [410]},
        "kill_participation": 50, "teamfight_participation": 60.5,
        "save_items_on_allies": {"items_used_on_allies_count": 2}})";
    // The times stay a raw JSON array, so their elements are compared as JSON values and not as
    // converted integers.
    const WisdomRunesSecured runes{1, QJsonArray{410}};
    const SaveItemsOnAllies items{{}, 2, {}};

    const SoftSupportPhaseStats first = readSoftSupport(text, kSoftFirst);
    // Starting from a default struct and setting just the expected fields makes the equality check
    // also prove that no other field was filled.
    SoftSupportPhaseStats expectedFirst;
    expectedFirst.wisdomRunesSecured010 = runes;
    EXPECT_EQ(first, expectedFirst) << "participations and save items are ignored in the first phase";
    EXPECT_EQ(softSupportWritten(first, kSoftFirst), R"({"wisdom_runes_secured":{"count":1,"times":[410]}})");

    const SoftSupportPhaseStats second = readSoftSupport(text, kSoftSecond);
    SoftSupportPhaseStats expectedSecond;
    // The value is 50 in the JSON but is held as a floating-point number, which is why it is
    // written as 50.0 further down.
    expectedSecond.killParticipation1030 = 50;
    expectedSecond.teamfightParticipation1030 = 60.5;
    expectedSecond.wisdomRunesSecured1030 = runes;
    expectedSecond.saveItemsOnAllies1030 = items;
    EXPECT_EQ(second, expectedSecond);

    const SoftSupportPhaseStats third = readSoftSupport(text, kSoftThird);
    SoftSupportPhaseStats expectedThird;
    expectedThird.killParticipation30Plus = 50;
    expectedThird.teamfightParticipation30Plus = 60.5;
    expectedThird.wisdomRunesSecured30Plus = runes;
    expectedThird.saveItemsOnAllies30Plus = items;
    EXPECT_EQ(third, expectedThird);

    // One expected text fits both later phases, since the phase shows up in the struct's field
    // names and not in these keys. The save items come out complete: the missing purchase list and
    // usage details are written as empty containers.
    const QString laterPhases = R"({"kill_participation":50.0,"teamfight_participation":60.5,)"
                                R"("wisdom_runes_secured":{"count":1,"times":[410]},)"
                                R"("save_items_on_allies":{"items_purchased":[],"items_used_on_allies_count":2,)"
                                R"("usage_details":{}}})";
    EXPECT_EQ(softSupportWritten(second, kSoftSecond), laterPhases);
    EXPECT_EQ(softSupportWritten(third, kSoftThird), laterPhases);
    // Each phase writes only its own fields.
    EXPECT_EQ(softSupportWritten(second, kSoftFirst), "{}");
    EXPECT_EQ(softSupportWritten(second, kSoftThird), "{}");
    EXPECT_EQ(softSupportWritten(first, kSoftSecond), "{}");

    // The first phase ignores the second and third phases' keys whatever their type.
    const SoftSupportPhaseStats odd = readSoftSupport(
        R"({"save_items_on_allies": "none", "kill_participation": "x", "teamfight_participation": []})", kSoftFirst);
    // Read for the second phase, a text participation or a list of save items would throw, as the
    // failing cases at the end show.
    EXPECT_EQ(odd, SoftSupportPhaseStats());
}

// A value lost or changed on the way out would show up as a difference between the first read and
// the second.
TEST(SoftSupportPhaseStats, AFullPhaseReadsAndWritesBackEqual)
{
    for (const MatchPhase phase : kMatchPhases) {
        SCOPED_TRACE(phaseStatsKey(phase).toStdString());
        const SoftSupportPhaseStats stats = readSoftSupport(kSoftFullPhase, phase);
        // Kills, deaths and assists of every phase are read in every phase.
        EXPECT_EQ(stats.killsAt10, 1);
        EXPECT_EQ(stats.deathsAt10, 2);
        EXPECT_EQ(stats.assistsAt10, 5);
        EXPECT_EQ(stats.kills1030, 3);
        EXPECT_EQ(stats.deaths1030, 5);
        EXPECT_EQ(stats.assists1030, 14);
        EXPECT_EQ(stats.kills30Plus, 2);
        EXPECT_EQ(stats.deaths30Plus, 3);
        EXPECT_EQ(stats.assists30Plus, 9);
        // A fractional count is cut, not rounded: 12.6 reads as 12.
        EXPECT_EQ(stats.lastHits010, 12);
        // Must be an ASSERT, because the next line dereferences the optional.
        ASSERT_TRUE(stats.buybackReadiness);
        EXPECT_EQ(stats.buybackReadiness->totalDeaths, 10);

        const QString written = softSupportWritten(stats, phase);
        const SoftSupportPhaseStats back = readSoftSupportBack(stats, phase);
        EXPECT_EQ(back, stats) << written.toStdString();
        // Covers the named method as well as operator==, so both have to agree.
        EXPECT_TRUE(back.equals(stats));
    }
    const SoftSupportPhaseStats second = readSoftSupport(kSoftFullPhase, kSoftSecond);
    // The written object keeps its own key order: sorted by name, assists_10_30 would come ahead
    // of lane_result.
    EXPECT_EQ(second.toJson(kSoftSecond).keys().first(), "lane_result");
    // The sample has 31 top-level keys and the second phase writes all of them. A new key in the
    // sample changes this number.
    EXPECT_EQ(second.toJson(kSoftSecond).size(), 31) << "every key, once";
    ASSERT_TRUE(second.wisdomRunesSecured1030);
    // The extra parentheses keep the comma inside the braces from splitting the macro argument.
    // The fraction in 840.5 survives here, unlike in the integer counts.
    EXPECT_EQ(second.wisdomRunesSecured1030->times, (QJsonArray{420, 840.5}));
}

// Covers purchase elements that are not objects, healed allies that are not text, and the several
// spellings of the used flag.
TEST(SoftSupportPhaseStats, SaveItemsTakeLooseElements)
{
    const SaveItemsOnAllies items = readSaveItems(
        R"({"items_purchased": [{"item": "Glimmer Cape", "purchase_time": 1210.7}, "item_force_staff", 12, true, null],
            "usage_details": {
                "item_glimmer_cape": {"allies_healed": ["Sven", 74, 2.5, false, null, {"id": 3}], "used_on_allies": "yes"},
                "item_force_staff": {"used_on_allies": 1},
                "item_lotus_orb": {"used_on_allies": true},
                "item_ghost": {"used_on_allies": "no"},
                "item_solar_crest": {}}})");
    // An object without internal_name gets an empty one. Any other element becomes text that
    // serves as both names, with purchase time 0: 12 gives "12" and null gives "null". The time
    // 1210.7 is cut to 1210.
    const QList<SaveItemPurchased> expectedItems = {
        {"", "Glimmer Cape", 1210},
        {"item_force_staff", "item_force_staff", 0},
        {"12", "12", 0},
        {"true", "true", 0},
        {"null", "null", 0},
    };
    EXPECT_EQ(items.itemsPurchased, expectedItems);
    EXPECT_EQ(items.itemsUsedOnAlliesCount, 0);

    const SaveItemUsageDetail glimmer = items.usageDetails.value("item_glimmer_cape");
    // Each healed ally is turned into text in the same way, and an object becomes its compact
    // JSON.
    EXPECT_EQ(glimmer.alliesHealed, (QStringList{"Sven", "74", "2.5", "false", "null", R"({"id":3})"}));
    // The flag counts as set for "yes", 1 and true, and as unset for "no".
    EXPECT_TRUE(glimmer.usedOnAllies);
    EXPECT_TRUE(items.usageDetails.value("item_force_staff").usedOnAllies);
    EXPECT_TRUE(items.usageDetails.value("item_lotus_orb").usedOnAllies);
    EXPECT_FALSE(items.usageDetails.value("item_ghost").usedOnAllies);
    EXPECT_EQ(items.usageDetails.value("item_solar_crest"), SaveItemUsageDetail()) << "absent flag is false";

    // A text element is written back as an object; what was read back is equal.
    const QString written = QString::fromUtf8(items.toJson().toJson());
    EXPECT_TRUE(written.startsWith(
        R"({"items_purchased":[{"internal_name":"","item":"Glimmer Cape","purchase_time":1210},)"
        R"({"internal_name":"item_force_staff","item":"item_force_staff","purchase_time":0},)"))
        << written.toStdString();
    // An empty detail object keeps its entry and is written with each field at its default.
    EXPECT_TRUE(written.contains(R"("item_solar_crest":{"allies_healed":[],"purchase_time":0,)"
                                 R"("total_healing_on_allies":0,"used_on_allies":false})"))
        << written.toStdString();
    // Compares the structs, not the texts: the bare "item_force_staff" has become an object by
    // now, yet it reads to the same item.
    EXPECT_EQ(readSaveItems(items.toJson().toJson()), items);
}

// One wrong type anywhere in the stats has to stop the read, not leave a half-filled struct.
TEST(SoftSupportPhaseStats, WrongTypesFailTheWholeRead)
{
    struct Case {
        QByteArray text;
        MatchPhase phase;
    };
    // Each row's phase is one in which its key is read; kill_participation as text would pass
    // unnoticed in the first phase. Looseness ends inside objects: a bare 12 is a valid purchase,
    // but {"item": 7} is not. A null usage detail also fails.
    const Case failing[] = {
        {R"({"lane_result": false})", kSoftFirst},
        {R"({"kills_at_10": "1"})", kSoftThird},
        {R"({"kill_participation": "50"})", kSoftSecond},
        {R"({"buyback_readiness": []})", kSoftFirst},
        {R"({"wisdom_runes_secured": 2})", kSoftFirst},
        {R"({"wisdom_runes_secured": {"times": {}}})", kSoftThird},
        {R"({"save_items_on_allies": []})", kSoftSecond},
        {R"({"save_items_on_allies": {"items_purchased": {}}})", kSoftThird},
        {R"({"save_items_on_allies": {"items_purchased": [{"item": 7}]}})", kSoftSecond},
        {R"({"save_items_on_allies": {"usage_details": []}})", kSoftSecond},
        {R"({"save_items_on_allies": {"usage_details": {"item_glimmer_cape": null}}})", kSoftSecond},
        {R"({"save_items_on_allies": {"usage_details": {"item_glimmer_cape": "used"}}})", kSoftThird},
        {R"({"save_items_on_allies": {"usage_details": {"x": {"allies_healed": "Sven"}}}})", kSoftThird},
    };
    for (const Case &c : failing)
        EXPECT_THROW(readSoftSupport(c.text, c.phase), JsonTypeError) << c.text.constData();
    // At the top level null counts as absent, so both optional objects stay unset without an
    // exception.
    EXPECT_EQ(readSoftSupport(R"({"wisdom_runes_secured": null, "buyback_readiness": null})"), SoftSupportPhaseStats());
}
