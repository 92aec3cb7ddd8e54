/*
 * Exercises the readers for finished matches, session analytics, focus areas and coaching lists,
 * which differ in how much they forgive. A match body is first checked for shape, then for usable
 * statistics, and only then are its values read; the tests keep these steps apart. Bodies are
 * written as JSON text and parsed by a shared helper that reports bad test input. Across the
 * models, wrong container kinds tend to throw JsonTypeError, while tolerance for scalar values
 * varies from field to field. Where a model can be written, its key order is checked too.
 */
#include "core/utils/json_errors.h"
#include "data/models/areas_to_focus_response.h"
#include "data/models/coaching_data.h"
#include "data/models/match_end_model.h"
#include "data/models/session_analytics_model.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

// Uses EXPECT because the fatal ASSERT form can't be used in a function that returns a value. On a
// parse error the test is marked failed with the text shown, and an empty object is returned.
QJsonObject objectFrom(const char *text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc.object();
}

// A webhook body around `sessionData`.
QJsonObject body(const char *sessionData, const char *matchId = "\"8123456789\"")
{
    // Both arguments are pasted in as raw JSON, so a text id must bring its own quotes: the
    // default gives a text, while 123 gives a number. The temporary byte array lives until the
    // call ends, which is long enough because objectFrom copies the text.
    return objectFrom(QStringLiteral(R"({"match_id": %1, "session_data": %2})")
                      .arg(QLatin1String(matchId), QLatin1String(sessionData))
                      .toUtf8()
                      .constData());
}

} // namespace

TEST(MatchEndModel, ChecksTheBodyBeforeReadingIt)
{
    // An id may be a number, but a blank or null one counts as missing, and so does session data
    // given as a list. For the statistics, a recovered status rejects the body even when a result
    // is present. A blank result and a blank Win count as none, whereas Win false or 0 is enough
    // to be accepted, because a value was given.
    const struct {
        const char *name;
        QJsonObject body;
        // An empty optional means that the body passed the check; otherwise it holds the exact
        // reason text.
        std::optional<QString> malformed;
        std::optional<QString> rejected; // only for bodies that are not malformed
    } cases[] = {
        {"numeric match id", body(R"({"result": "Win"})", "123"), std::nullopt, std::nullopt},
        {"blank match id", body(R"({"result": "Win"})", "\"   \""), "missing match_id", std::nullopt},
        {"null match id", body(R"({"result": "Win"})", "null"), "missing match_id", std::nullopt},
        {"no match id", objectFrom(R"({"session_data": {}})"), "missing match_id", std::nullopt},
        {"session data as a list", body("[1, 2]"), "missing session_data", std::nullopt},
        {"no session data", objectFrom(R"({"match_id": "1"})"), "missing session_data", std::nullopt},
        {"recovered after restart, with a result",
         body(R"({"status": "recovered_after_restart", "result": "Win"})"), std::nullopt,
         "status=recovered_after_restart"},
        {"no result, no Win", body(R"({"kills": 3})"), std::nullopt, "no result"},
        {"blank result, blank Win", body(R"({"result": "  ", "Win": " "})"), std::nullopt, "no result"},
        {"Win false only", body(R"({"Win": false})"), std::nullopt, std::nullopt},
        {"Win as a number", body(R"({"Win": 0})"), std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MatchEndModel::malformedReason(c.body), c.malformed);
        // The second check is asked only about bodies that passed the first, which is why the
        // malformed rows leave their rejection empty.
        if (!c.malformed)
            EXPECT_EQ(MatchEndModel::statsRejectionReason(c.body), c.rejected);
    }
}

TEST(MatchEndModel, ReadsTheStatisticsWithTheirFallbacksAndDefaults)
{
    const MatchEndModel numeric = MatchEndModel::fromJson(body("{}", "123"));
    EXPECT_EQ(numeric.matchId, "123");
    // A long match id stays exact.
    EXPECT_EQ(MatchEndModel::fromJson(body("{}", "8123456789")).matchId, "8123456789");

    // Each row holds its own check, since the rows look at different fields; some compare derived
    // texts such as the duration and the KDA.
    const struct {
        const char *name;
        const char *sessionData;
        std::function<void(const MatchEndModel &)> check;
    } cases[] = {
        {"defaults", "{}",
         [](const MatchEndModel &m) {
             // With no data at all the side defaults to Radiant, the facet number to 1 and the
             // result to Loss, so a default can't be told from a real value after reading.
             EXPECT_EQ(m.heroId, 0);
             EXPECT_TRUE(m.isRadiant);
             EXPECT_EQ(m.heroFacet, 1);
             EXPECT_EQ(m.facetSelected, "Unknown");
             EXPECT_EQ(m.result, "Loss");
             EXPECT_EQ(m.role, "Unknown");
             EXPECT_EQ(m.date, "");
             EXPECT_EQ(m.kdaString(), "0/0/0");
         }},
        {"Win false", R"({"Win": false})", [](const MatchEndModel &m) { EXPECT_EQ(m.result, "Loss"); }},
        {"Win true", R"({"Win": true})", [](const MatchEndModel &m) { EXPECT_EQ(m.result, "Win"); }},
        {"Win 1", R"({"Win": 1})", [](const MatchEndModel &m) { EXPECT_EQ(m.result, "Loss"); }},
        {"won with blanks", R"({"result": "  WON "})", [](const MatchEndModel &m) { EXPECT_EQ(m.result, "Win"); }},
        {"result wins over Win", R"({"result": "loss", "Win": true})",
         [](const MatchEndModel &m) { EXPECT_EQ(m.result, "Loss"); }},
        {"empty result falls to Win", R"({"result": "", "Win": "win"})",
         [](const MatchEndModel &m) { EXPECT_EQ(m.result, "Win"); }},
        {"duration fallback", R"({"duration_seconds": null, "game_time": 1800})",
         [](const MatchEndModel &m) {
             // A null duration_seconds counts as absent and game_time takes over. The 1800 seconds
             // then show as 30:00. When both are given, as in the next row, duration_seconds wins.
             EXPECT_EQ(m.durationSeconds, 1800);
             EXPECT_EQ(m.gameDuration(), "30:00");
         }},
        {"duration truncated", R"({"duration_seconds": 1800.9, "game_time": 5})",
         [](const MatchEndModel &m) { EXPECT_EQ(m.durationSeconds, 1800); }},
        {"fallback members", R"({"networth": 15000, "lasthit": 200, "kill": 7, "death": 2, "assist": 11})",
         [](const MatchEndModel &m) {
             // The alternative member names are used because the main ones, such as net_worth and
             // kills, are absent from this body.
             EXPECT_EQ(m.netWorth, 15000);
             EXPECT_EQ(m.lastHits, 200);
             EXPECT_EQ(m.kdaString(), "7/2/11");
         }},
        {"is_radiant no", R"({"is_radiant": "no"})", [](const MatchEndModel &m) { EXPECT_FALSE(m.isRadiant); }},
        {"is_radiant maybe", R"({"is_radiant": "maybe"})",
         [](const MatchEndModel &m) { EXPECT_TRUE(m.isRadiant); }},
        {"facet as a number", R"({"Facet_Selected": 2})",
         [](const MatchEndModel &m) { EXPECT_EQ(m.facetSelected, "2"); }},
        {"participation rounds halves away from zero", R"({"kill_participant": 42.5, "death_participant": 12.49})",
         [](const MatchEndModel &m) {
             // 42.5 tells the rounding modes apart: away from zero gives 43, while rounding halves
             // to even would give 42.
             EXPECT_EQ(m.killParticipantString(), "43%");
             EXPECT_EQ(m.deathParticipantString(), "12%");
         }},
    };
    // The default match id is used throughout, so a failure here points to the session data and
    // not to the id.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.check(MatchEndModel::fromJson(body(c.sessionData)));
    }

    // Unlike the game analysis models, numeric text is not converted here. The last row shows that
    // the strictness also covers the fallback: duration_seconds is null, so game_time is read and
    // its boolean throws.
    for (const char *bad : {R"({"kills": "5"})", R"({"duration_seconds": "1800"})", R"({"kill_participant": "40"})",
                            R"({"duration_seconds": null, "game_time": true})"})
        EXPECT_THROW(MatchEndModel::fromJson(body(bad)), JsonTypeError) << bad;
}

TEST(MatchEndModel, DerivedTextsAndTheFlatForm)
{
    // Includes an unknown member holding a list, which must neither throw nor show up in the flat
    // form. The object is not const because the duration is changed below.
    MatchEndModel m = MatchEndModel::fromJson(body(
        R"({"hero_id": 74, "is_radiant": false, "result": "win", "role": "Mid", "duration_seconds": 2725,
            "date": "2026-03-01", "net_worth": 21000, "xpm": 700, "last_hits": 310, "denies": 12,
            "kills": 7, "deaths": 2, "assists": 11, "kill_participant": 55.0, "death_participant": 10.5,
            "sentry_ward": 1, "observer_ward": 3, "Facet_Selected": "Mana", "hero_facet": 2, "extra": [1]})",
        "\"42\""));
    // 2725 seconds are 45 full minutes (2700) and 25 seconds.
    EXPECT_EQ(m.gameDuration(), "45:25");
    EXPECT_EQ(m.toString(), "MatchSession(42: 7/2/11, Win, Mid, 45:25)");
    // Minutes are not carried over into hours, so 6000 seconds stay 100:00. The next value, 65,
    // shows that both parts are padded to two digits.
    m.durationSeconds = 6000;
    EXPECT_EQ(m.gameDuration(), "100:00");
    m.durationSeconds = 65;
    EXPECT_EQ(m.gameDuration(), "01:05");

    const OrderedJsonObject flat = m.toJson();
    // The flat form has its own names and order: net_worth is written as networth, last_hits as
    // last_hit and the duration as game_time. Renaming a key to match the input would break this
    // contract.
    EXPECT_EQ(flat.keys(), (QStringList{"match_id", "hero_id", "is_radiant", "hero_facet", "facet_selected", "result",
                                        "role", "game_time", "date", "networth", "xpm", "last_hit", "denies",
                                        "death_participant", "sentry_ward", "observer_ward", "kill_participant",
                                        "kills", "deaths", "assists"}));
    EXPECT_EQ(flat.value("networth").toInteger(), 21000);
    // This is the 65 assigned last, not the 2725 from the body, so the form is built from the
    // current field values.
    EXPECT_EQ(flat.value("game_time").toInteger(), 65);
    EXPECT_EQ(flat.value("facet_selected").toString(), "Mana");
}

TEST(SessionAnalyticsModel, KeepsTheIdAndSummaryAndGuardsTheShape)
{
    // The optional parts are filled in so that their readers run, yet only the id and the summary
    // are compared afterwards. Numeric ids and a numeric primary_role are accepted, and a null
    // average does not throw.
    const SessionAnalyticsModel full = SessionAnalyticsModel::fromJson(objectFrom(R"({
        "task_id": "t1", "status": "complete",
        "result": {"session_id": 99, "steam_id": "765", "llm_summary": "Good session.",
                   "session_overview": {"total_games": 3, "win_rate": 0.66, "roles_played": {"mid": 2},
                                        "primary_role": 5},
                   "session_averages": {"xpm": 600.5, "kda": null},
                   "benchmark_comparisons": [{"metric": "gpm", "user_avg": 480}],
                   "game_analysis": [{"match_id": 1, "stats": {"xpm": 600.5, "kills": 7}}],
                   "hero_utilization": {"74": {"games_played": 2, "avg_performance": {"kills": 6.5}}}}})"));
    EXPECT_EQ(full.result.sessionId, "99");
    EXPECT_EQ(full.result.llmSummary, "Good session.");

    // Without a result the model still has one, with empty texts, so callers need no presence
    // check.
    const SessionAnalyticsModel empty = SessionAnalyticsModel::fromJson(objectFrom(R"({"status": "complete"})"));
    EXPECT_EQ(empty.result.sessionId, "");
    EXPECT_EQ(empty.result.llmSummary, "");

    // Another value than an object of objects is ignored.
    EXPECT_NO_THROW(SessionAnalyticsModel::fromJson(objectFrom(R"({"result": {"hero_utilization": [1, 2]}})")));
    EXPECT_NO_THROW(SessionAnalyticsModel::fromJson(objectFrom(R"({"result": null})")));

    // Each text has one value of the wrong kind, at varying depth. Numbers given as text throw,
    // and so does a list or object in the wrong place. Note the contrast with above:
    // hero_utilization as a list is ignored, but an entry in it that is not an object throws.
    const char *bad[] = {
        R"({"result": []})",
        R"({"result": {"game_analysis": ["text"]}})",
        R"({"result": {"game_analysis": [{"stats": {"kills": "7"}}]}})",
        R"({"result": {"session_overview": {"wins": "2"}}})",
        R"({"result": {"session_overview": {"heroes_played": {"Puck": "1"}}}})",
        R"({"result": {"session_averages": {"kda": "3.1"}}})",
        R"({"result": {"benchmark_comparisons": [{"percentage": "92%"}]}})",
        R"({"result": {"benchmark_comparisons": {}}})",
        R"({"result": {"hero_utilization": {"74": 3}}})",
        R"({"result": {"hero_utilization": {"74": {"avg_performance": {"kills": "6"}}}}})",
    };
    for (const char *text : bad)
        EXPECT_THROW(SessionAnalyticsModel::fromJson(objectFrom(text)), JsonTypeError) << text;
}

TEST(AreasToFocusResponse, ReadsRolesTolerantlyAndWritesTheSameKeys)
{
    // Three kinds of role entry: a filled object, a text that is skipped, and an empty object that
    // is kept with default values.
    const AreasToFocusResponse response = AreasToFocusResponse::fromJson(objectFrom(R"({
        "goals": {"mid": {"focus_areas": ["last_hits", 3], "games_analyzed": "12", "personalized": "yes"},
                  "carry": "not an object", "offlane": {}},
        "steam_id": 76561198000000001})"));
    EXPECT_EQ(response.goals.keys(), (QStringList{"mid", "offlane"}));
    // A number among the focus areas is taken in its text form, and games_analyzed "12" is
    // converted the other way.
    EXPECT_EQ(response.goals["mid"].focusAreas, (QStringList{"last_hits", "3"}));
    EXPECT_EQ(response.goals["mid"].gamesAnalyzed, 12);
    EXPECT_TRUE(response.goals["mid"].personalized);
    EXPECT_EQ(response.goals["offlane"], RoleGoals{});
    EXPECT_EQ(response.steamId, "76561198000000001");
    // The body has no success member, and absence reads as false even though the goals were read.
    EXPECT_FALSE(response.success);

    EXPECT_EQ(response.toJson().keys(), (QStringList{"goals", "steam_id", "success"}));
    EXPECT_EQ(response.goals["mid"].toJson().keys(), (QStringList{"focus_areas", "games_analyzed", "personalized"}));
    // The ids and areas were normalised to text on the first read, so writing and reading again
    // must give an equal object.
    EXPECT_EQ(AreasToFocusResponse::fromJson(response.toJson().toJsonObject()), response);

    // A role of the wrong kind is skipped, but the goals container itself must be an object, and
    // focus_areas must be a list.
    EXPECT_THROW(AreasToFocusResponse::fromJson(objectFrom(R"({"goals": []})")), JsonTypeError);
    EXPECT_THROW(RoleGoals::fromJson(objectFrom(R"({"focus_areas": "last_hits"})")), JsonTypeError);
    // Scalars stay lenient inside a role: an unreadable count becomes 0 and a numeric flag does
    // not throw.
    EXPECT_EQ(RoleGoals::fromJson(objectFrom(R"({"games_analyzed": "many", "personalized": 2})")).gamesAnalyzed, 0);
}

TEST(CoachingData, TakesListElementsInTheirTextForm)
{
    // The number 11 becomes the text "11", and the null list reads as an empty one.
    const CoachingData data = CoachingData::fromJson(
        objectFrom(R"({"pasoll": {"low_rank_alternates": ["Sniper", 11], "heroes_to_avoid": null}})"));
    EXPECT_EQ(data.pasoll.lowRankAlternates, (QStringList{"Sniper", "11"}));
    EXPECT_TRUE(data.pasoll.heroesToAvoid.isEmpty());
    // Comparing the whole text fixes the key order, which is not alphabetical, and shows that a
    // list read from null is written as [] and not as null.
    EXPECT_EQ(data.toJson().toJson(), R"({"pasoll":{"low_rank_alternates":["Sniper","11"],"heroes_to_avoid":[]}})");
    EXPECT_THROW(CoachingData::fromJson(objectFrom(R"({"pasoll": {"heroes_to_avoid": {}}})")), JsonTypeError);
}
