/*
 * Reads the shared data sets from JSON and, where a model can be written, checks the output as
 * well. The models fall into two kinds. Benchmarks, metadata and coaching data are strict: an
 * absent value takes its default, but one of the wrong type throws JsonTypeError. Metric
 * summaries, data versions and the similar heroes file are tolerant: they convert or drop odd
 * values, and just a wrong overall shape of the heroes file throws JsonFormatError. Writing goes
 * through OrderedJsonObject, so the order of the keys is part of what is tested.
 */
#include "core/utils/json_errors.h"
#include "data/models/benchmark_models.h"
#include "data/models/coaching_data.h"
#include "data/models/meta_data_model.h"
#include "data/models/shared_data_models.h"
#include "data/models/similar_heroes_models.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

// The text is wrapped in an array and taken out again, because a JSON document needs an object or
// array at the top and some tests pass a bare null or string. A typing error in the test's JSON is
// reported here with its text instead of showing up later as an odd default.
QJsonValue parseJson(const char *text)
{
    QJsonParseError error;
    const QJsonValue value = QJsonDocument::fromJson(QByteArray("[") + text + "]", &error).array().at(0);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return value;
}

} // namespace

TEST(BenchmarkModel, ReadsNumbersStrictly)
{
    // Whole numbers and fractions are both accepted, and null is treated like an absent key: both
    // give 0.
    const BenchmarGCSModel bucket = BenchmarGCSModel::fromJson(parseJson(R"({
        "net_worth": 15000, "xp_per_min": 600.5, "gold_per_min": 520, "last_hits": 210, "denies": 12,
        "deaths": 3, "assists": 9, "kill_participation": 0.62, "death_participation": 0.1,
        "obs_placed": 1, "sen_placed": 2, "hero_damage": 25000, "tower_damage": 4000, "hero_healing": null,
        "camps_stacked": 3, "stuns": 12.5, "kda": 4.2})").toObject());
    EXPECT_EQ(bucket.netWorth, 15000);
    EXPECT_EQ(bucket.xpPerMin, 600.5);
    EXPECT_EQ(bucket.kills, 0.0); // absent
    EXPECT_EQ(bucket.heroHealing, 0.0); // null
    EXPECT_EQ(bucket.stuns, 12.5);

    // Strict means no conversion: neither the quoted "5" nor true is taken as a number.
    EXPECT_THROW(BenchmarGCSModel::fromJson(parseJson(R"({"kills": "5"})").toObject()), JsonTypeError);
    EXPECT_THROW(BenchmarGCSModel::fromJson(parseJson(R"({"kda": true})").toObject()), JsonTypeError);
}

// The written keys are not the ones that are read: "gold_per_min" comes in, "gpm" goes out, and
// "obs_placed" becomes "observer_ward". Output of toJson() therefore can't simply be fed back to
// fromJson().
TEST(BenchmarkModel, WritesItsOwnKeySetAndText)
{
    BenchmarGCSModel bucket;
    bucket.netWorth = 1500;
    bucket.kda = 3.5;
    bucket.xpPerMin = 600;
    bucket.goldPerMin = 500;
    bucket.obsPlaced = 4;
    bucket.killParticipation = 0.5;
    const OrderedJsonObject out = bucket.toJson();
    EXPECT_EQ(out.keys(), (QStringList{"net_worth", "gold", "gpm", "xpm", "last_hits", "denies", "death_participant",
                                       "sentry_ward", "observer_ward", "kill_participant", "kills", "deaths", "assists",
                                       "hero_damage", "tower_damage", "hero_healing", "camps_stacked", "stuns", "kda"}));
    const QJsonObject written = out.toJsonObject();
    EXPECT_EQ(written["net_worth"].toDouble(), 1500);
    // "gold" repeats the net worth of 1500 and is not the gold per minute, which is 500 and goes
    // to "gpm".
    EXPECT_EQ(written["gold"].toDouble(), 1500);
    EXPECT_EQ(written["gpm"].toDouble(), 500);
    EXPECT_EQ(written["observer_ward"].toDouble(), 4);
    EXPECT_EQ(written["kill_participant"].toDouble(), 0.5);
    // Whole numbers are printed with a trailing ".0", so the text differs from the plain JSON
    // form.
    EXPECT_EQ(bucket.toString(), "BenchmarkModel(netWorth: 1500.0, kda: 3.5, xpm: 600.0, gpm: 500.0)");
}

TEST(BenchmarkComparison, ReadsAnyMetricAndStrictNumbers)
{
    // The metric is lenient where the numbers are not: 7 turns into the text "7", but "92%" in a
    // number's place throws instead of being read as 92.
    const BenchmarkComparison c = BenchmarkComparison::fromJson(
        parseJson(R"({"metric": "gpm", "user_avg": 480, "benchmark": 520.5, "status": "below"})").toObject());
    EXPECT_EQ(c.metric, "gpm");
    EXPECT_EQ(c.userAvg, 480);
    EXPECT_EQ(c.benchmark, 520.5);
    EXPECT_FALSE(c.percentage);
    EXPECT_EQ(c.status, "below");
    EXPECT_EQ(BenchmarkComparison::fromJson(parseJson(R"({"metric": 7})").toObject()).metric, "7");
    EXPECT_THROW(BenchmarkComparison::fromJson(parseJson(R"({"percentage": "92%"})").toObject()), JsonTypeError);
}

TEST(MetaDataModel, ReadsStrictlyWithDefaults)
{
    // An empty object is valid input and gives empty texts, no timestamp and data_available false.
    const MetaDataModel empty = MetaDataModel::fromJson(QJsonObject());
    EXPECT_EQ(empty.game, "");
    EXPECT_TRUE(empty.coachingData.isEmpty());
    EXPECT_FALSE(empty.dataAvailable);
    EXPECT_FALSE(empty.updatedAt);

    // The availability flag is the exception to the strict reading, as the text "yes" counts as
    // true. The empty carry list keeps its key, so a role without heroes can be told from one that
    // was not sent.
    const MetaDataModel full = MetaDataModel::fromJson(parseJson(R"({
        "game": "dota2", "version": "7.38", "updated_at": "2026-03-01T12:00:00Z", "selected_role": "mid",
        "meta_heroes": {"mid": ["Puck", "Storm Spirit"], "carry": []},
        "coaching_data": {"pasoll": {"low_rank_alternates": ["Sniper"]}},
        "data_available": "yes"})").toObject());
    EXPECT_EQ(full.version, "7.38");
    EXPECT_EQ(full.updatedAt, QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(full.metaHeroes.value("mid"), (QStringList{"Puck", "Storm Spirit"}));
    EXPECT_TRUE(full.metaHeroes.contains("carry"));
    EXPECT_EQ(full.coachingData.pasoll.lowRankAlternates, QStringList{"Sniper"});
    EXPECT_TRUE(full.coachingData.pasoll.heroesToAvoid.isEmpty());
    EXPECT_TRUE(full.dataAvailable);

    // One wrong type at a time, down to the items of the lists. A timestamp must be a text, so a
    // number of seconds is refused too, and a single hero name does not stand in for a list of
    // one.
    const char *bad[] = {
        R"({"updated_at": 1772700000})",     R"({"game": 2})",
        R"({"meta_heroes": ["Puck"]})",      R"({"meta_heroes": {"mid": "Puck"}})",
        R"({"meta_heroes": {"mid": [1]}})",  R"({"coaching_data": []})",
        R"({"coaching_data": {"pasoll": []}})", R"({"coaching_data": {"pasoll": {"heroes_to_avoid": "Techies"}}})",
    };
    for (const char *text : bad)
        EXPECT_THROW(MetaDataModel::fromJson(parseJson(text).toObject()), JsonTypeError) << text;
}

TEST(MetaDataModel, TheCachedFormReadsBackTheSame)
{
    // The timestamp is left unset at first, and its key is then left out altogether instead of
    // being written as null.
    MetaDataModel model;
    model.game = "dota2";
    model.version = "7.38";
    model.selectedRole = "offlane";
    model.metaHeroes.insert("offlane", {"Mars", "Axe"});
    model.coachingData.pasoll.heroesToAvoid = {"Techies"};
    model.dataAvailable = true;
    const OrderedJsonObject cached = model.toJson();
    EXPECT_EQ(cached.keys(), (QStringList{"game", "version", "selected_role", "meta_heroes", "coaching_data",
                                          "data_available"}));
    // The first toJson() builds the ordered object, the second turns it into text. An empty list
    // is written as [] and not dropped.
    EXPECT_TRUE(cached.toJson().contains(
        R"("coaching_data":{"pasoll":{"low_rank_alternates":[],"heroes_to_avoid":["Techies"]}})"));

    model.updatedAt = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    // Writing, reading and writing again must give the same text, so no field is lost on the way
    // through the cache. Once set, the timestamp takes the third place, straight after the
    // version.
    const MetaDataModel back = MetaDataModel::fromJson(model.toJson().toJsonObject());
    EXPECT_EQ(back.toJson().toJson(), model.toJson().toJson());
    EXPECT_EQ(back.toJson().keys().at(2), "updated_at");
}

TEST(MetaSummary, FillsTheInsufficientDataFlag)
{
    // The JSON text is also printed with a failed check, which tells the rows of the loop apart.
    struct Case {
        const char *json;
        std::optional<double> score;
        std::optional<qint64> rank;
        qint64 of;
        bool insufficient;
    };
    // Without a usable flag, data counts as insufficient exactly when the score is missing: the
    // row with just a rank gives true, the one with a score of 0.7 gives false. "yes" overrides
    // that despite the score. "perhaps" is not understood, so the score of 0.4 decides again.
    // Quoted numbers are converted, and 40.9 is cut to 40.
    const Case cases[] = {
        {R"({"rank": 3})", std::nullopt, 3, 0, true},
        {R"({"score": 0.7})", 0.7, std::nullopt, 0, false},
        {R"({"score": 0.7, "insufficient_data": "yes"})", 0.7, std::nullopt, 0, true},
        {R"({"score": "0.4", "rank": "2", "of": 40.9, "insufficient_data": "perhaps"})", 0.4, 2, 40, false},
        {R"("not an object")", std::nullopt, std::nullopt, 0, true},
    };
    for (const Case &c : cases) {
        const MetaSummary s = MetaSummary::fromJson(parseJson(c.json));
        EXPECT_EQ(s.score, c.score) << c.json;
        EXPECT_EQ(s.rank, c.rank) << c.json;
        EXPECT_EQ(s.of, c.of) << c.json;
        EXPECT_EQ(s.insufficientData, c.insufficient) << c.json;
    }
}

TEST(SharedDataVersion, ReadsProvenanceTolerantly)
{
    // A share survives if it reads as a number from 0 to 1 and has a name. That drops 1.2, -0.1,
    // true, "x" and the blank name, and keeps "0.3" as 0.3. Names are trimmed and put in lower
    // case, so " Divine " is stored as "divine".
    const SharedDataVersion v = SharedDataVersion::fromJson(parseJson(R"({
        "etag": "\"abc\"", "generated_utc": "2026-03-01T00:00:00Z", "model": "", "vocab": 3,
        "patch": {"patch": "7.38"},
        "corpus": {"through": "2026-02-28", "matches": 120000,
                   "bracket_shares": {"a": 1.2, "b": -0.1, "c": true, "d": "0.3", " Divine ": 0.5, " ": 0.2,
                                      "e": "x"}}})"));
    EXPECT_EQ(v.etag, "\"abc\"");
    EXPECT_EQ(v.generatedUtc, QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC));
    EXPECT_FALSE(v.model); // empty text
    EXPECT_FALSE(v.vocab); // not a text
    EXPECT_TRUE(v.patch);
    ASSERT_TRUE(v.corpus);
    EXPECT_EQ(v.corpus->through, "2026-02-28");
    EXPECT_EQ(v.corpus->bracketShares, (QMap<QString, double>{{"d", 0.3}, {"divine", 0.5}}));

    // A value that is not an object gives a version with nothing set, not an error, so callers
    // check single fields.
    const SharedDataVersion none = SharedDataVersion::fromJson(parseJson("[]"));
    EXPECT_FALSE(none.etag || none.generatedUtc || none.patch || none.corpus);
    // The patch has to be an object; the bare text "7.38" is ignored, as are a list for the corpus
    // and a number for the time.
    EXPECT_FALSE(SharedDataVersion::fromJson(parseJson(R"({"patch": "7.38", "corpus": [], "generated_utc": 5})")).patch);
    // Null means no corpus at all, while an object with unusable shares is still a corpus, just
    // with an empty map.
    EXPECT_FALSE(SharedDataCorpus::fromJson(parseJson("null")));
    EXPECT_TRUE(SharedDataCorpus::fromJson(parseJson(R"({"bracket_shares": []})"))->bracketShares.isEmpty());
}

TEST(SimilarHeroesFile, ReadsAnchorsAndCandidates)
{
    // Valid entries are mixed with junk at both levels. A hero needs a positive id, so 0, "x" and
    // -1 are skipped along with the bare strings, and the rest of the list is still read.
    const SimilarHeroesFile file = SimilarHeroesFile::fromJson(parseJson(R"({
        "contract_version": "2", "schema": "similar_heroes_v1", "role_name": "mid", "top_n": 5,
        "data_version": {"etag": "e1"},
        "heroes": [
            "Puck", {"hero_id": 0}, {"hero_id": "x"},
            {"hero_id": 12, "hero_display": "Phantom Lancer", "meta": {"score": 0.5},
             "similar": [{"hero_id": 44, "hero_display": "Phantom Assassin",
                          "reasons": ["  ", 3, "  Good laner  "],
                          "reasons_entities": [{"key": "lane", "display": "Laning"}, 5]},
                         {"hero_id": -1}, "junk", {"hero_id": 45.0}]},
            {"hero_id": 13, "hero_display": "First"},
            {"hero_id": 13, "hero_display": "Second"}]})"));
    // The version arrives as the text "2" and is converted to a number.
    EXPECT_EQ(file.contractVersion, 2);
    EXPECT_EQ(file.schema, "similar_heroes_v1");
    EXPECT_EQ(file.roleName, "mid");
    EXPECT_EQ(file.dataVersion.etag, "e1");
    EXPECT_EQ(file.anchors.keys(), (QList<qint64>{12, 13}));
    EXPECT_EQ(file.anchors[13].heroDisplay, "Second"); // the later anchor replaces the earlier

    const SimilarAnchor &anchor = file.anchors[12];
    EXPECT_EQ(anchor.meta.score, 0.5);
    // Two of the four candidates remain, 44 and 45, in the order they were sent. The id 45.0 has
    // no fractional part and is accepted as 45.
    ASSERT_EQ(anchor.similar.size(), 2);
    const SimilarCandidate &candidate = anchor.similar[0];
    EXPECT_EQ(candidate.heroId, 44);
    EXPECT_EQ(candidate.heroDisplay, "Phantom Assassin");
    // Reasons are trimmed; the blank one and the number are dropped, so the view never has to show
    // an empty line.
    EXPECT_EQ(candidate.reasons, QStringList{"Good laner"});
    ASSERT_EQ(candidate.reasonEntities.size(), 1);
    EXPECT_EQ(candidate.reasonEntities[0].display, "Laning");
    // No meta block was sent for this candidate. It is then treated like one without a score,
    // which sets the flag.
    EXPECT_TRUE(candidate.meta.insufficientData);
    EXPECT_EQ(anchor.similar[1].heroId, 45);
    EXPECT_EQ(anchor.similar[1].heroDisplay, "");
}

TEST(SimilarHeroesFile, RefusesTheWrongOverallShape)
{
    // Caught by hand so that the message can be compared as well as the type. FAIL() is reached
    // just when nothing was thrown, and it ends the test there.
    try {
        SimilarHeroesFile::fromJson(parseJson("[]"));
        FAIL() << "no error";
    } catch (const JsonFormatError &e) {
        EXPECT_EQ(e.message(), "similar is not an object");
    }
    try {
        SimilarHeroesFile::fromJson(parseJson(R"({"heroes": {}})"));
        FAIL() << "no error";
    } catch (const JsonFormatError &e) {
        EXPECT_EQ(e.message(), "similar has no heroes list");
    }
    // An empty heroes list is enough for a valid file. Inside that shape reading is tolerant
    // again: the schema of 1 is not a text and becomes empty, and the absent version becomes 0.
    const SimilarHeroesFile empty = SimilarHeroesFile::fromJson(parseJson(R"({"heroes": [], "schema": 1})"));
    EXPECT_EQ(empty.schema, "");
    EXPECT_EQ(empty.contractVersion, 0);
    EXPECT_TRUE(empty.anchors.isEmpty());
}

TEST(CoachingData, ReadsAndWritesThePasollBlock)
{
    EXPECT_TRUE(CoachingData::fromJson(QJsonObject()).isEmpty());
    const CoachingData data = CoachingData::fromJson(
        parseJson(R"({"pasoll": {"low_rank_alternates": ["Sniper", "Viper"], "heroes_to_avoid": ["Meepo"]}})").toObject());
    EXPECT_EQ(data.pasoll.lowRankAlternates, (QStringList{"Sniper", "Viper"}));
    // Compared as text, which fixes the order of the keys and the absence of spaces.
    EXPECT_EQ(data.toJson().toJson(),
              R"({"pasoll":{"low_rank_alternates":["Sniper","Viper"],"heroes_to_avoid":["Meepo"]}})");
    // Reading back what was written must give an equal object, which the metadata cache also
    // depends on, since it embeds this block.
    EXPECT_EQ(CoachingData::fromJson(data.toJson().toJsonObject()), data);
}
