/*
 * Builds the debrief widgets from JSON match records and checks what they show, how they lay out
 * at the exact width limits and when they animate. A record goes through the real model parser,
 * then through the facts and the data adapter where a widget needs them, so these tests cover the
 * path from server fields to visible text. Layout tests set a width first and read geometry
 * afterwards. Reveal remembers the matches it has shown in state that outlives a view, which is
 * why the fixture clears it around each test.
 */
#include "../pga_v3_test_fixture.h"

#include "core/tour/tour_anchor_registry.h"
#include "core/tour/tour_stops.h"
#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/motion/reveal.h"
#include "presentation/widgets/motion/reveal_group.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_atoms.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_benchmark_panel.h"
#include "presentation/widgets/pga_v3/debrief/hero/debrief_hero_section.h"
#include "presentation/widgets/pga_v3/debrief/hero/debrief_hero_strip.h"
#include "presentation/widgets/pga_v3/debrief/hero/debrief_meta_strip.h"
#include "presentation/widgets/pga_v3/debrief/hero/pga_debrief_header.h"
#include "presentation/widgets/pga_v3/debrief/hero/pga_v3_hero_portrait.h"
#include "presentation/widgets/pga_v3/debrief/key_items/debrief_key_items_section.h"
#include "presentation/widgets/pga_v3/debrief/pga_debrief_view.h"
#include "presentation/widgets/pga_v3/debrief/phase_take/debrief_phase_parts.h"
#include "presentation/widgets/pga_v3/debrief/phase_take/debrief_phase_take.h"
#include "presentation/widgets/pga_v3/item_tile/pga_v3_item_tile.h"
#include "presentation/widgets/pga_v3/proof/pga_v3_proof_stat.h"
#include "presentation/widgets/pga_v3/proof/pga_v3_radial_phase_score.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>

namespace kestrevan::test {
namespace {

// Shared base for the view tests. It supplies match records and keeps the reveal memory of one
// test from reaching the next.
class PgaDebriefViewTest : public PgaV3KitTest {
protected:
    // Without this reset, a match id shown by an earlier test would count as seen, and its view
    // would start at rest where a test expects it to animate. The destructor clears it again for
    // whatever test runs next in the same process.
    PgaDebriefViewTest() { Reveal::resetSeenKeysForTesting(); }
    ~PgaDebriefViewTest() override { Reveal::resetSeenKeysForTesting(); }

    // A finished match with the given sections over a small base.
    static PGADetailsModel record(const QByteArray &sections = {}, qint64 matchId = 7001)
    {
        // The base is a won carry match on Radiant with no phase analysis, so a test gets phase
        // takes only by adding that section itself.
        QJsonObject json = QJsonDocument::fromJson(R"({
            "general_match_info": {"match_id": 7001, "radiant_score": 31, "dire_score": 18,
                                   "duration_display": "40:00", "duration_seconds": 2400,
                                   "lobby_type": "ranked_matchmaking", "game_mode": "all_pick"},
            "hero_specific_info": {"hero": "Anti-Mage", "hero_id": 0, "player_team": "Radiant",
                                   "result": "won", "position": "carry", "start_time": 1700000000,
                                   "player_kills": 9, "player_deaths": 2, "player_assists": 7},
            "summary": {"text": "You farmed well."}
        })").object();
        // sections is the inside of an object without its outer braces, which are added here. A
        // malformed fragment parses to an empty object, so the test would then run silently on the
        // plain base record.
        const QJsonObject extra = QJsonDocument::fromJson("{" + sections + "}").object();
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            // Merges one level deep: fields given by the test replace those of the base section
            // and the rest stay. A section the base lacks, such as ai_phase_analysis, starts from
            // an empty object. Values nested deeper are replaced whole.
            QJsonObject merged = json.value(it.key()).toObject();
            const QJsonObject part = it.value().toObject();
            for (auto p = part.begin(); p != part.end(); ++p)
                merged.insert(p.key(), p.value());
            json.insert(it.key(), merged);
        }
        // QJsonObject has value semantics, so the section is copied out, changed and put back.
        // This runs after the merge, so the matchId argument beats any match_id in sections; a
        // test that wants no id has to pass 0 as the argument.
        QJsonObject match = json.value("general_match_info").toObject();
        match.insert("match_id", matchId);
        json.insert("general_match_info", match);
        return PGADetailsModel::fromJson(json);
    }

    // One take per phase, scored 8, 6 and 4. The first has only a strength, the second only
    // something to improve and the third neither.
    static QByteArray threeTakes()
    {
        return R"("ai_phase_analysis": {"0_10_min": {"score": 8, "did_well": ["Clean lane"]},
                                        "10_30_min": {"score": 6, "areas_for_improvement": ["Ward more"]},
                                        "30_plus_min": {"score": 4}})";
    }
};

// Each tap restarts the 1400 ms wait. The second tap comes at 1000 ms, so the label holds until
// 2400 ms; a timer left running from the first tap would end it at 1400 ms.
TEST_F(PgaDebriefViewTest, MatchIdChipCopiesAndStaysCopiedUntil1400MsAfterTheLastTap)
{
    DebriefMatchMetaStrip strip(record());
    ASSERT_EQ(strip.chips().size(), 3);
    // The match id comes first and is the chip that can be copied. The third chip joins lobby type
    // and game mode, with underscores turned into spaces and the text in capitals.
    DebriefMetaChip &chip = *strip.chips().first();
    EXPECT_EQ(chip.label(), "MATCH ID");
    EXPECT_TRUE(chip.isCopyable());
    EXPECT_FALSE(strip.chips()[1]->isCopyable());
    EXPECT_EQ(strip.chips()[2]->value(), "RANKED MATCHMAKING, ALL PICK");

    // Puts a known text on the clipboard first, so the check after the tap cannot pass on
    // something left there earlier.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    chip.activate();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "7001");
    EXPECT_EQ(chip.shownLabel(), "COPIED");
    EXPECT_EQ(chip.labelColor(), pgaDebriefStyle().good);
    advance(1000);
    chip.activate();
    // One millisecond short of the limit, and the single step after it lands exactly on it, so the
    // pair fixes the duration from both sides.
    advance(1399);
    EXPECT_TRUE(chip.isCopied());
    advance(1);
    EXPECT_FALSE(chip.isCopied());
    EXPECT_EQ(chip.shownLabel(), "MATCH ID");
    EXPECT_EQ(chip.labelColor(), pgaDebriefStyle().textMuted);
    // Only the label switches to COPIED and back. The value is the same after the round trip.
    EXPECT_EQ(chip.value(), "7001");
}

TEST_F(PgaDebriefViewTest, MetaStripLeavesOutWhatIsUnknown)
{
    // Clears the source of all three chips: the id, the start time, and the lobby and mode texts.
    // With nothing left to show, the strip is not created at all, so callers must expect a null
    // pointer.
    const PGADetailsModel none = record(R"("general_match_info": {"match_id": 0, "lobby_type": "", "game_mode": ""},
                                           "hero_specific_info": {"start_time": 0})",
                                        0);
    DebriefHeroLeft left(none, PgaDebriefFacts::of(none));
    EXPECT_EQ(left.metaStrip(), nullptr);
    // With one of the two parts empty, the other stands alone without a leading comma.
    EXPECT_EQ(DebriefMatchMetaStrip::gameModeText("", "captains_mode"), "CAPTAINS MODE");
}

// The limit applies to the width inside the padding, so both sides of padding are added to each
// tested width.
TEST_F(PgaDebriefViewTest, HeroPanelStacksAtExactly1100AndSitsSideBySideAt1101)
{
    const PGADetailsModel details = record();
    const PgaV3DebriefData data = PgaV3DataAdapter::forDetails(details);
    DebriefHeroSection section(details, data, PgaDebriefFacts::of(details), nullptr);
    const int padding = 2 * int(DebriefHeroSection::kPadding);

    layOut(section, 1100 + padding);
    EXPECT_FALSE(section.isWide());
    // QRect::bottom() is the last row inside the rectangle, not the one after it, so this holds
    // with or without a gap between the stacked halves.
    EXPECT_GE(section.right()->y(), section.left()->geometry().bottom());
    EXPECT_FALSE(section.left()->isSpread());

    layOut(section, 1101 + padding);
    EXPECT_TRUE(section.isWide());
    EXPECT_EQ(section.right()->y(), section.left()->y());
    // Side by side, both halves share one height, so the shorter one is stretched to match the
    // other.
    EXPECT_EQ(section.right()->height(), section.left()->height());
    EXPECT_GT(section.right()->x(), section.left()->geometry().right());
    EXPECT_TRUE(section.left()->isSpread());
}

// The widget counterpart of the side rule: the score line and the chip must agree on the side. An
// empty team keeps the Dire order of the score but has no chip.
TEST_F(PgaDebriefViewTest, SideTableDrivesBadgeAndChip)
{
    const struct {
        const char *team;
        const char *line;
        const char *chip;
    } cases[] = {{"Radiant", "31 : 18", "RADIANT"}, {"radiant", "31 : 18", "RADIANT"}, {"Dire", "18 : 31", "DIRE"},
                 {"", "18 : 31", nullptr}};
    for (const auto &c : cases) {
        const PGADetailsModel details =
            record(QByteArray(R"("hero_specific_info": {"player_team": ")") + c.team + "\"}");
        DebriefHeroLeft left(details, PgaDebriefFacts::of(details));
        EXPECT_EQ(left.heroStrip()->badge()->scoreLine(), c.line) << c.team;
        // The word follows the result field, not the score. All rows stay a victory, including
        // those whose own side shows 18 against 31.
        EXPECT_EQ(left.heroStrip()->badge()->word(), "VICTORY") << c.team;
        if (c.chip) {
            ASSERT_NE(left.heroStrip()->teamChip(), nullptr) << c.team;
            EXPECT_EQ(left.heroStrip()->teamChip()->text(), c.chip);
        } else {
            EXPECT_EQ(left.heroStrip()->teamChip(), nullptr);
        }
    }
}

TEST_F(PgaDebriefViewTest, HeroStripShowsInitialsRoleAndDefeat)
{
    // Emptying position makes the role fall back to actual_position, where "pos 4" reads as soft
    // support. An empty result shows as a defeat, not as unknown.
    const PGADetailsModel details =
        record(R"("hero_specific_info": {"result": "", "position": "", "actual_position": "pos 4"})");
    DebriefHeroLeft left(details, PgaDebriefFacts::of(details));
    // The base record has hero_id 0, and for it the portrait shows initials. "Anti-Mage" gives AM,
    // so a hyphen separates words here.
    EXPECT_TRUE(left.heroStrip()->portrait()->showsInitials());
    EXPECT_EQ(left.heroStrip()->portrait()->initials(), "AM");
    EXPECT_EQ(PgaV3HeroPortrait::initialsSize(72), 28);
    EXPECT_EQ(left.heroStrip()->roleText(), "SOFT SUPPORT");
    EXPECT_EQ(left.heroStrip()->badge()->word(), "DEFEAT");
    EXPECT_EQ(left.heroStrip()->badge()->color(), pgaDebriefStyle().bad);
}

TEST_F(PgaDebriefViewTest, ScorePanelTakesFiveBenchmarkRowsAndTheRankLabel)
{
    const PGADetailsModel details = record(R"("hero_specific_info": {"kestrevan_score": 6.5})");
    const PgaV3DebriefData data = PgaV3DataAdapter::forDetails(details);
    // The panel is created without a parent, so the unique_ptr owns it and deletes it at the end
    // of the test. The empty last argument stands for an unknown rank and yields the generic bar
    // label.
    std::unique_ptr<PgaV3BenchmarkPanel> panel(DebriefHeroRight::create(details, data.sessionRows, QString()));
    EXPECT_EQ(panel->bars().size(), 5);
    EXPECT_EQ(panel->barsLabel()->text(), "VS BENCHMARK");
    EXPECT_EQ(panel->noteBox(), nullptr);
    // A known rank is put in capitals and replaces the word BENCHMARK.
    EXPECT_EQ(DebriefHeroRight::barsLabelFor("Legend 4"), "VS LEGEND 4");
}

// Alternating sides is a wide layout effect only. When the halves are stacked there is no side to
// swap, so no take may report itself as mirrored.
TEST_F(PgaDebriefViewTest, ThreeTakesMirrorTheMiddleOneOnlyWhenWide)
{
    const PGADetailsModel details = record(threeTakes());
    PgaDebriefView view(details, PgaDebriefView::defaultSectionKeys());
    ASSERT_EQ(view.takes().size(), 3);
    // The limit is measured inside the take's side insets, so 1001 is the first wide width and
    // 1000 the last narrow one.
    const int side = 2 * int(DebriefPhaseTake::kSideInset);

    layOut(view, 1001 + side);
    EXPECT_FALSE(view.takes()[0]->showsMirrored());
    EXPECT_TRUE(view.takes()[1]->showsMirrored());
    EXPECT_FALSE(view.takes()[2]->showsMirrored());
    DebriefPhaseTake &middle = *view.takes()[1];
    // Mirrored means that the proof column stands to the left of the text column.
    EXPECT_LT(middle.proof()->x(), middle.left()->x());
    EXPECT_TRUE(view.takes()[0]->isFirst());
    EXPECT_TRUE(view.takes()[2]->isLast());

    layOut(view, 1000 + side);
    for (DebriefPhaseTake *take : view.takes())
        EXPECT_FALSE(take->showsMirrored());
    // Once stacked, the middle take has the same order as the others, with its text above and the
    // proof below.
    EXPECT_GT(middle.proof()->y(), middle.left()->geometry().bottom());
}

// Section keys and the tour anchor go by position among the takes present, not by phase. With no
// laning phase in the record, the 10 to 30 minute take becomes debrief_laning, so the tour still
// has a target.
TEST_F(PgaDebriefViewTest, FirstPresentTakeCarriesTheLaningKeyAndTheEarlyGameAnchor)
{
    const PGADetailsModel details =
        record(R"("ai_phase_analysis": {"10_30_min": {"score": 6}, "30_plus_min": {"score": 7}})");
    TourAnchorRegistry anchors;
    PgaDebriefView view(details, PgaDebriefView::defaultSectionKeys(), &anchors);
    layOut(view, 1280);
    ASSERT_EQ(view.takes().size(), 2);
    EXPECT_EQ(view.takes()[0]->objectName(), "debrief_laning");
    EXPECT_EQ(view.takes()[1]->objectName(), "debrief_midgame");
    EXPECT_EQ(view.hero()->objectName(), "debrief_hero");
    EXPECT_EQ(anchors.element(PgaTour::earlyGame()), view.takes()[0]);
    EXPECT_EQ(anchors.element(PgaTour::matchSummary()), view.hero()->summaryAnchor());

    // A key missing from the set leaves the take without an object name. The take itself is still
    // built.
    PgaDebriefSectionKeys missing = PgaDebriefView::defaultSectionKeys();
    missing.remove("debrief_laning");
    PgaDebriefView unkeyed(details, missing);
    EXPECT_TRUE(unkeyed.takes()[0]->objectName().isEmpty());
}

// The order of construction matters: opened marks match 11 as seen, and only then can reopened
// start at rest. The two records differ only in their id, so the id is what separates a match
// already seen from a new one.
TEST_F(PgaDebriefViewTest, ReopeningAMatchShowsItAtRestAnotherMatchAnimates)
{
    const PGADetailsModel first = record(threeTakes(), 11);
    const PGADetailsModel other = record(threeTakes(), 12);
    PgaDebriefView opened(first, PgaDebriefView::defaultSectionKeys());
    EXPECT_FALSE(opened.panels()->isAtRest());
    EXPECT_FALSE(opened.hero()->header()->isAtRest());
    EXPECT_FALSE(opened.hero()->header()->headlineReveal()->isAtRest());

    // The first view still exists and no time has passed, so a match counts as seen once a view of
    // it is built, not when its animation ends.
    PgaDebriefView reopened(first, PgaDebriefView::defaultSectionKeys());
    EXPECT_TRUE(reopened.panels()->isAtRest());
    EXPECT_TRUE(reopened.hero()->header()->isAtRest());
    EXPECT_TRUE(reopened.hero()->header()->headlineReveal()->isAtRest());
    EXPECT_TRUE(reopened.takes()[0]->left()->insights()->isAtRest());

    PgaDebriefView another(other, PgaDebriefView::defaultSectionKeys());
    EXPECT_FALSE(another.panels()->isAtRest());
    EXPECT_FALSE(another.hero()->header()->isAtRest());
    // Caps the opening delay: panels follow each other 60 ms apart, and only the first few are
    // staggered.
    EXPECT_EQ(another.panels()->options().stagger, std::chrono::milliseconds(60));
    EXPECT_EQ(another.panels()->options().maxStaggered, 4);
}

TEST_F(PgaDebriefViewTest, HeaderTellsTheStory)
{
    // Without summary text there is no evidence paragraph, and without phase scores the headline
    // has only the result to go on, hence the plain won phrase.
    const PGADetailsModel details = record(R"("general_match_info": {"duration_display": ""}, "summary": {"text": ""})");
    PgaDebriefView view(details, PgaDebriefView::defaultSectionKeys());
    PgaDebriefHeader &header = *view.hero()->header();
    EXPECT_EQ(PgaDebriefHeader::remarkFor(""), "Finished analyzing  of replay");
    EXPECT_EQ(header.headline()->text(), PgaDebriefFacts::kWon);
    EXPECT_EQ(header.headline()->objectName(), "debrief-headline");
    EXPECT_EQ(header.evidence(), nullptr);
    // A record without phases gives an empty list of takes, and one without items gives a null key
    // items section, so callers have to check both.
    EXPECT_TRUE(view.takes().isEmpty());
    EXPECT_EQ(view.hero()->keyItems(), nullptr);
}

TEST_F(PgaDebriefViewTest, TakeShowsInsightsVerdictAndProof)
{
    // A score of 0 with no stats drives this take to its fallbacks: the milder verdict, the built
    // justification sentence and a dash for the last hits.
    const PGADetailsModel details = record(R"("ai_phase_analysis": {"0_10_min": {"score": 0,
        "did_well": ["Clean lane", "Stacked"], "score_logic": "  Farm counts most.  "}})");
    PgaDebriefView view(details, PgaDebriefView::defaultSectionKeys());
    DebriefPhaseTake &take = *view.takes()[0];
    EXPECT_EQ(take.left()->tag()->verdict().word, "TIGHTEN THIS");
    EXPECT_EQ(DebriefPhaseLeft::labelFor(0, PgaV3DataAdapter::forDetails(details).phaseTakes[0]),
              QString::fromUtf8("01 \u00B7 0 \u2014 10 MIN"));
    EXPECT_EQ(take.left()->justification()->text(), "Laning scored 0.0/10, room to grow.");
    RevealGroup *insights = take.left()->insights();
    ASSERT_NE(insights, nullptr);
    // Two strengths plus one placeholder for the column with no entries. The placeholder comes
    // last, so index 2 below must be the empty box.
    ASSERT_EQ(insights->reveals().size(), 3);
    const auto *empty = qobject_cast<DebriefInsightEmpty *>(insights->revealAt(2)->child());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->title(), "WHAT TO FIX");
    EXPECT_EQ(empty->text(), "No clear concerns this phase.");
    ASSERT_NE(take.proof()->strength(), nullptr);
    EXPECT_EQ(take.proof()->strength()->value(), QString::fromUtf8("\u2014"));
    // No deaths and no deficit leave nothing to warn about, so the concern widget is absent while
    // the strength is still shown with its dash.
    EXPECT_EQ(take.proof()->concern(), nullptr);
    ASSERT_NE(take.proof()->scoringBox(), nullptr);
    EXPECT_EQ(take.proof()->ring()->scoreText(), "0.0");

    const PGADetailsModel bare = record(R"("ai_phase_analysis": {"10_30_min": {"score": 5}})");
    PgaDebriefView plain(bare, PgaDebriefView::defaultSectionKeys());
    // With neither strengths nor improvements the whole group is left out, instead of showing two
    // empty boxes. Likewise, the scoring box exists only when score_logic has text.
    EXPECT_EQ(plain.takes()[0]->left()->insights(), nullptr);
    EXPECT_EQ(plain.takes()[0]->proof()->scoringBox(), nullptr);
}

TEST_F(PgaDebriefViewTest, TimelinePlacesIconsOnTheAxis)
{
    // The item bought last is passed first, so the summary and the positions below hold only if
    // the section orders items by time.
    DebriefKeyItemsSection section({{"bkb", 2400, 116, 1}, {"blink", 65, 1, 1}}, 2400);
    EXPECT_EQ(section.title(), QString::fromUtf8("KEY ITEMS \u00B7 2"));
    EXPECT_EQ(section.summary(), QString::fromUtf8("FIRST @ 01:05 \u00B7 LAST @ 40:00"));
    // Adds the box padding on both sides so that the timeline itself gets exactly 548, which
    // leaves an axis of 500.
    layOut(section, 548 + 2 * int(DebriefKeyItemsSection::kBoxPadding));
    DebriefKeyItemTimeline &timeline = *section.timeline();
    ASSERT_EQ(timeline.width(), 548);
    EXPECT_EQ(timeline.height(), int(DebriefKeyItemTimeline::kStripHeight));
    ASSERT_TRUE(timeline.drawsTimeline());
    ASSERT_EQ(timeline.positions().size(), 2);
    EXPECT_DOUBLE_EQ(timeline.positions()[1], 500);
    // Positions are left edges. An item bought in the last second starts at 500, and its tile of
    // 48 ends exactly at the strip's right edge.
    EXPECT_EQ(timeline.tiles()[1]->x() + int(PgaV3ItemTile::kTile), 548);
    // The marker sits half a tile further right than an icon position: 125 + 24 = 149, the centre
    // of a tile bought at minute 10.
    EXPECT_DOUBLE_EQ(timeline.markerX(10), 600.0 / 2400 * 500 + 24);

    DebriefKeyItemsSection unknownLength({{"bkb", 300, 116, 1}}, 0);
    layOut(unknownLength, 600);
    EXPECT_FALSE(unknownLength.timeline()->drawsTimeline());
    EXPECT_TRUE(unknownLength.timeline()->tiles().isEmpty());
    // With an unknown match length there is no scale to place icons on, so the timeline collapses
    // to no height. The section keeps its own height because its heading remains.
    EXPECT_EQ(unknownLength.timeline()->height(), 0);
    EXPECT_GT(unknownLength.height(), 0);
}

// Label and name are put in capitals while the value stays as given. The last argument, false,
// selects the bad colour for both the stat and its edge.
TEST_F(PgaDebriefViewTest, ProofStatWrapsItsNameWhenNarrow)
{
    PgaV3ProofStat stat(QStringLiteral("Concern"), QStringLiteral("nw deficit @ 10"), QStringLiteral("-1200"), false);
    EXPECT_EQ(stat.label(), "CONCERN");
    EXPECT_EQ(stat.name(), "NW DEFICIT @ 10");
    EXPECT_EQ(stat.color(), pgaDebriefStyle().bad);
    EXPECT_FALSE(stat.wrapsAt(400));
    EXPECT_TRUE(stat.wrapsAt(60));
    // heightForWidth must grow when the name wraps, or a layout would give the narrow stat too
    // little room.
    EXPECT_GT(stat.heightForWidth(60), stat.heightForWidth(400));
    const auto *edge = stat.findChild<PgaV3ColorBlock *>(PgaV3ProofStat::kEdgeName);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->color(), pgaDebriefStyle().bad);
}

} // namespace
} // namespace kestrevan::test
