/*
 * Checks the list of tour stops against a table written out by hand: order, anchors, placement,
 * flags and texts. Each screen supplies its own stops without an index, and buildTourStops() joins
 * them into one list and numbers them. Stops take their texts from TourCopy, so the copy has to be
 * loaded before a stop is made; the fixture does this for each test. kTourStops() hands out one
 * shared list, while buildTourStops() and the screens' getters build new stops.
 */
#include "core/tour/tour_copy.h"
#include "core/tour/tour_stops.h"

#include "wait.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// The bundled copy, loaded for each test and unloaded after it.
class TourStopsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts from an unloaded copy, so the load below really parses the bundled document
        // instead of keeping an earlier one.
        TourCopy::resetForTesting();
        bool answered = false;
        bool failed = false;
        TourCopy::load(nullptr, [&](const std::exception_ptr &error) { answered = true, failed = bool(error); });
        // The asserts are fatal: when the copy does not load, googletest skips the test body,
        // which could not build any stops.
        ASSERT_TRUE(waitUntil([&] { return answered; }));
        ASSERT_FALSE(failed);
    }
    void TearDown() override { TourCopy::resetForTesting(); }
};

constexpr bool y = true;
constexpr bool n = false;
using P = TourPlacement;

// What one stop is expected to show. There is no body text here, since the test only asks that the
// body is not empty.
struct Row {
    const char *anchor; // the key's debug label; nullptr: no anchor
    TourPlacement placement;
    bool showSkip, scrollIntoView, actionDriven;
    const char *title;
    const char *primaryLabel;
};

// The stop table, in tour order: the row's position is the stop's index.
const Row kRows[] = {
    {nullptr, P::welcomeModal, y, n, n, "Welcome To Kestrevan", "Next"},
    {"tour_tab_pp", P::belowAnchor, y, n, n, "Performance Profile", "Next"},
    {"tour_pp_avatar", P::belowAnchor, y, y, n, "You", "Next"},
    {"tour_pp_ai_summary", P::centered, y, y, n, "Performance Summary", "Next"},
    {"tour_pp_strengths", P::centered, y, y, n, "Strengths & Areas to Improve", "Next"},
    {"tour_pp_top_picks", P::centered, y, y, n, "Your Top Picks", "Next"},
    {"tour_pp_start_coached_session", P::belowAnchor, y, y, y, "Try a Coached Session", "Next"},
    {"tour_tab_goal_setting", P::belowAnchor, y, n, n, "Goal Setting", "Next"},
    {"tour_goals_suggested_tab", P::belowAnchor, y, y, n, "Suggested Goal Setting", "Next"},
    {"tour_goals_comfort_heroes", P::centered, y, y, n, "Comfort Heroes", "Next"},
    {"tour_goals_custom_tab", P::belowAnchor, y, y, n, "Custom Goal Setting", "Next"},
    {"tour_goals_custom_carry_selector", P::centered, y, n, n, "Pick a Role", "Next"},
    {"tour_goals_meta_picks", P::centered, y, y, n, "Meta Picks for This Role", "Next"},
    {"tour_goals_areas_to_focus", P::centered, y, y, n, "Areas to Focus On", "Next"},
    {"tour_goals_launch_game_button", P::belowAnchor, n, y, y, "Launch your game", "Continue Tour"},
    {"tour_session_summary", P::centered, y, y, n, "Session Summary", "Next"},
    {"tour_session_match_card", P::centered, y, y, n, "Session Matches", "Next"},
    {"tour_session_view_full_match", P::centered, y, y, n, "View Full Match Analysis", "Next"},
    {"tour_tab_game_analysis", P::belowAnchor, y, n, n, "Game Analysis", "Next"},
    {"tour_ga_match_history", P::centered, y, y, y, "Match History", "Next"},
    {"tour_pga_debrief_tab", P::belowAnchor, y, y, n, "Debrief", "Next"},
    {"tour_pga_match_summary", P::centered, y, y, n, "Match Summary", "Next"},
    {"tour_pga_early_game", P::centered, y, y, n, "Early Game", "Next"},
    {"tour_pga_scorecard_tab", P::belowAnchor, n, y, n, "Scorecard", "Next"},
    {"tour_settings_voice_change", P::belowAnchor, y, y, n, "Voice Change", "Next"},
    {"tour_settings_voice_feedback", P::belowAnchor, y, y, n, "Voice Feedback", "Next"},
    {"tour_settings_voice_volume", P::belowAnchor, y, y, n, "Voice Volume", "Next"},
    {"tour_settings_role_hotkeys", P::centered, y, y, n, "Role Override Hotkeys", "Next"},
    {"tour_settings_app_updates", P::centered, y, y, n, "App Updates", "Next"},
    {"tour_settings_troubleshooting", P::centered, y, y, n, "Troubleshooting", "Next"},
    {"tour_settings_delete_account", P::centered, n, y, n, "Delete My Account", "Got It"},
};

} // namespace

TEST_F(TourStopsTest, EveryStopSitsAtItsIndexWithTheFlagsAndTextsOfTheTable)
{
    const QList<TourStop> &stops = kTourStops();
    // Both sizes are asserted before the loop, because it indexes the list and the table side by
    // side and a shorter one would be read past its end.
    ASSERT_EQ(stops.size(), 31);
    ASSERT_EQ(std::size(kRows), 31u);
    for (int i = 0; i < 31; ++i) {
        const TourStop &stop = stops[i];
        const Row &row = kRows[i];
        // Adds the stop's number to each failure inside the loop, which otherwise would not tell
        // which row differs.
        SCOPED_TRACE(testing::Message() << "stop " << i);
        EXPECT_EQ(stop.index(), i);
        EXPECT_EQ(stop.title(), QString::fromUtf8(row.title));
        EXPECT_FALSE(stop.body().isEmpty());
        EXPECT_EQ(stop.placement(), row.placement);
        EXPECT_EQ(stop.showSkip(), row.showSkip);
        EXPECT_EQ(stop.scrollIntoView(), row.scrollIntoView);
        EXPECT_EQ(stop.actionDriven(), row.actionDriven);
        EXPECT_EQ(stop.primaryButtonLabel(), QString::fromUtf8(row.primaryLabel));
        // Only the welcome modal has no anchor. The other 30 stops have exactly one, which is then
        // also their primary key.
        if (row.anchor) {
            ASSERT_EQ(stop.anchorKeys().size(), 1);
            // The key on the right is made here from the label alone, so the comparison relies on
            // keys being equal when their labels are.
            EXPECT_EQ(stop.primaryAnchorKey(), TourAnchorKey(QString::fromLatin1(row.anchor)));
        } else {
            EXPECT_TRUE(stop.anchorKeys().isEmpty());
            EXPECT_EQ(stop.primaryAnchorKey(), std::nullopt);
        }
    }
    // Comparing addresses proves that a second call returns the same list and not an equal copy.
    EXPECT_EQ(&kTourStops(), &stops) << "built once";
}

TEST_F(TourStopsTest, StopsComeFromTheScreensInTourOrderAndUnbakedUntilTheListIsBuilt)
{
    // The groups stand in tour order. The welcome stop at index 0 belongs to no screen and so
    // appears in none of them.
    const QList<QList<TourStop>> groups{MainTabsTour::performanceProfile(), PpTour::stops(), MainTabsTour::goalSetting(),
                                        GoalsTour::stops(), SessionTour::stops(), MainTabsTour::gameAnalysis(),
                                        GaTour::stops(), PgaTour::stops(), SettingsTour::stops()};
    // The position in the full list of each group's first stop. Goals start at 8 and have 7 stops,
    // 8 to 14, so the session group starts at 15. Adding or removing a stop shifts every later
    // number here.
    const QList<int> firstIndex{1, 2, 7, 8, 15, 18, 19, 20, 24};
    const QList<TourStop> built = buildTourStops();
    for (qsizetype g = 0; g < groups.size(); ++g) {
        // Stop i of group g must be stop firstIndex[g] + i of the list: the third settings stop,
        // for instance, is 24 + 2 = 26, the voice volume.
        for (qsizetype i = 0; i < groups[g].size(); ++i) {
            const TourStop &fresh = groups[g][i];
            // The position is known only once all groups are joined, so until then a stop carries
            // -1.
            EXPECT_EQ(fresh.index(), -1) << "getters build fresh, unindexed stops";
            EXPECT_EQ(fresh.title(), built[firstIndex[g] + i].title());
            EXPECT_EQ(fresh.anchorKeys(), built[firstIndex[g] + i].anchorKeys());
        }
    }
    // Settings start at 24 and must bring 7 stops, so that the tour ends with index 30.
    EXPECT_EQ(groups.last().size() + firstIndex.last(), 31);
}

TEST_F(TourStopsTest, AnchorKeysAreMadeOnceWithDistinctLabels)
{
    // Same address, not just an equal value: the getter returns one lasting key object on each
    // call.
    EXPECT_EQ(&PpTour::avatar(), &PpTour::avatar());
    EXPECT_EQ(GoalsTour::header().debugLabel(), "tour_goals_header");

    QSet<QString> labels;
    for (const TourStop &stop : kTourStops())
        for (const TourAnchorKey &key : stop.anchorKeys())
            labels.insert(key.debugLabel());
    // No stop uses the header's key, so it is added by hand. The set drops duplicates: 31 stops
    // less the anchorless welcome give 30 labels, and the header makes 31 only if its label is
    // new.
    labels.insert(GoalsTour::header().debugLabel());
    EXPECT_EQ(labels.size(), 31) << "30 stop anchors and the goals header, no two alike";
    EXPECT_NE(PpTour::avatar(), PpTour::aiSummary());
}

TEST_F(TourStopsTest, ACopyWithoutAnEntryOrFieldFailsTheBuildWithTheLookupError)
{
    // SetUp() has already loaded the bundled copy. It must be dropped both to see the unloaded
    // case and to let the next source be parsed.
    TourCopy::resetForTesting();
    EXPECT_THROW(buildTourStops(), TourCopyError) << "before load";

    // Holds just the first stop's entry. The welcome stop can be built, and the build fails at the
    // next one, index 1, which is why the message below names the performance profile.
    TourCopy::setSourceForTesting(R"({"welcome": {"title": "t", "body": "b"}})");
    bool answered = false;
    TourCopy::load(nullptr, [&](const std::exception_ptr &) { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    // Written as try and catch rather than EXPECT_THROW, because the message matters too: it has
    // to be the lookup's own error, passed through the build unchanged.
    try {
        buildTourStops();
        ADD_FAILURE() << "built without the entries";
    } catch (const TourCopyError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("TourCopy: missing entry \"main_tabs.performance_profile\""))
            << e.what();
    }
}
