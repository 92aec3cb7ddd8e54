/*
 * Builds the match card used as a tooltip in the recent matches graph and reads its texts back by
 * object name. Each test starts from one complete match in JSON and changes or removes keys, so
 * the model's own parsing decides what a missing key means before the card sees it. The text rules
 * are also checked without a widget, on the plain fields that RecentMatchCardFields::of() derives.
 * The hero, role and facet tables are loaded once, ahead of the first card.
 */
#include "presentation/screens/analysis/game_analysis_widget/recent_match_tooltip/tool_tip_content_widget.h"

#include "core/theme/color_tokens.h"
#include "core/utils/game_data/facet_icon_helper.h"
#include "core/utils/game_data/hero_icon_helper.h"
#include "core/utils/game_data/role_icon_helper.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/hero_portrait.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_atoms.h"

#include "../../../widgets/custom/perf_skin_fixture.h"
#include "game_data_tables.h"

#include <QJsonObject>

using namespace kestrevan;

namespace {

// A full match, so each test names just the keys that matter to it: insert() replaces a value and
// remove() makes it missing.
QJsonObject tooltipMatchJson()
{
    return {{"match_id", "8012345678"}, {"hero_id", 1},         {"hero_name", "Anti-Mage"},
            {"role", "carry"},         {"is_radiant", true},   {"facet", "antimage_magebanes_mirror"},
            {"start_time", 1772723220}, {"duration", "41:07"},  {"kills", 12},
            {"deaths", 3},             {"assists", 9},         {"kestrevan_score", 6},
            {"result", "won"},         {"status", "completed"}};
}

class ToolTipContentWidgetTest : public test::PerfSkinFixture {
protected:
    // Runs once for the suite. Facet paths and role icons are looked up in these tables, so they
    // must be there before a card is built.
    static void SetUpTestSuite()
    {
        test::loadGameDataTable<HeroIconHelper>();
        test::loadGameDataTable<RoleIconHelper>();
        test::loadGameDataTable<FacetIconHelper>();
    }

    ToolTipContentWidget *card(const QJsonObject &json)
    {
        const GameAnalysisMatchModel match = GameAnalysisMatchModel::fromJson(json);
        // The card takes the result as a separate flag; deriving it from the same match keeps the
        // two in agreement.
        return show(new ToolTipContentWidget(match, match.isWon()), QSize(220, 200));
    }

    static QString textOf(QWidget *card, const char *name)
    {
        auto *text = card->findChild<DisplayText *>(QString::fromLatin1(name));
        return text ? text->text() : QStringLiteral("<none>");
    }

    static QStringList figureTexts(QWidget *card)
    {
        QStringList texts;
        for (const char *name : {"tooltip-stat-k", "tooltip-stat-d", "tooltip-stat-a", "tooltip-stat-score"}) {
            QWidget *stat = card->findChild<QWidget *>(QString::fromLatin1(name));
            // One missing figure empties the whole list, so the comparison fails as a whole
            // instead of using a null widget.
            if (!stat)
                return {};
            texts.append(textOf(stat, "tooltip-stat-value") + QLatin1Char(' ') + textOf(stat, "tooltip-stat-label"));
        }
        return texts;
    }
};

TEST_F(ToolTipContentWidgetTest, AWonRadiantMatchShowsItsFacetAndAGreenWin)
{
    ToolTipContentWidget *c = card(tooltipMatchJson());
    EXPECT_EQ(textOf(c, "tooltip-hero-name"), "Anti-Mage");
    EXPECT_EQ(textOf(c, "tooltip-faction"), "RADIANT");
    EXPECT_EQ(textOf(c, "tooltip-facet"), "antimage_magebanes_mirror");
    auto *facetIcon = c->findChild<HeroPortrait *>(QStringLiteral("tooltip-facet-icon"));
    ASSERT_NE(facetIcon, nullptr);
    EXPECT_TRUE(facetIcon->isVisible());
    // The card keeps a Qt resource path, the ":/" prefix and the table's path. If the lookup finds
    // nothing, the "?" makes the comparison fail.
    EXPECT_EQ(c->fields().facetIconFile,
              QStringLiteral(":/") + FacetIconHelper::getFacetIconPath("antimage_magebanes_mirror").value_or("?"));
    ASSERT_NE(c->resultTag(), nullptr);
    EXPECT_EQ(c->resultTag()->text(), "WIN");
    EXPECT_EQ(c->resultTag()->color(), tokens::positive);
    // "41:07" is read as minutes and seconds and loses the leading zero.
    EXPECT_EQ(textOf(c, "tooltip-duration"), "41m 7s");
    EXPECT_EQ(figureTexts(c), (QStringList{"12 K", "3 D", "9 A", "6.0 SCORE"}));
    // Two slashes part the three figures for kills, deaths and assists; the score has none before
    // it.
    EXPECT_EQ(c->findChildren<QWidget *>(QStringLiteral("tooltip-slash")).size(), 2);
    EXPECT_EQ(textOf(c, "tooltip-hint"), ToolTipContentWidget::kHint);
    EXPECT_FALSE(c->findChild<RecentMatchRoleIcon *>()->showsPerson()) << "carry has its own icon";
    EXPECT_GT(c->sizeHint().height(), 40);
}

TEST_F(ToolTipContentWidgetTest, WithoutIsRadiantALostMatchIsDireWithARedLossAndNoFacet)
{
    QJsonObject json = tooltipMatchJson();
    // Removed instead of set to false, to show that an absent flag reads as Dire.
    json.remove("is_radiant");
    json.insert("result", "lost");
    json.insert("facet", "");
    json.insert("role", "roamer");
    ToolTipContentWidget *c = card(json);
    EXPECT_EQ(textOf(c, "tooltip-faction"), "DIRE");
    EXPECT_EQ(c->resultTag()->text(), "LOSS");
    EXPECT_EQ(c->resultTag()->color(), tokens::danger);
    // The facet's widgets are not created at all, as opposed to being hidden.
    EXPECT_EQ(c->findChild<QWidget *>(QStringLiteral("tooltip-facet")), nullptr) << "an empty facet shows nothing";
    EXPECT_EQ(c->findChild<QWidget *>(QStringLiteral("tooltip-facet-icon")), nullptr);
    EXPECT_TRUE(c->findChild<RecentMatchRoleIcon *>()->showsPerson()) << "a role without an icon";
}

TEST_F(ToolTipContentWidgetTest, FieldsFollowTheMatch)
{
    // A duration without a colon is kept as it came, and zero minutes are dropped, so "0:45"
    // becomes "45s". Scores show at least one decimal and no rounding: 6 gives "6.0" and 7.25
    // stays.
    const struct {
        QString duration;
        double score;
        QString shownDuration;
        QString shownScore;
    } cases[] = {
        {"41:07", 6, "41m 7s", "6.0"},
        {"41", 7.25, "41", "7.25"},
        {"0:45", 0, "45s", "0.0"},
        {"", -1.5, "", "-1.5"},
    };
    for (const auto &c : cases) {
        QJsonObject json = tooltipMatchJson();
        json.insert("duration", c.duration);
        json.insert("kestrevan_score", c.score);
        // The won flag is the same for each case because only duration and score are compared.
        const RecentMatchCardFields f = RecentMatchCardFields::of(GameAnalysisMatchModel::fromJson(json), true);
        EXPECT_EQ(f.duration, c.shownDuration) << c.duration.toStdString();
        EXPECT_EQ(f.score, c.shownScore) << c.score;
    }

    // No match at all: an empty card of a Dire loss.
    const RecentMatchCardFields empty = RecentMatchCardFields::of(std::nullopt, false);
    EXPECT_EQ(empty.faction, "DIRE");
    EXPECT_EQ(empty.heroName, "");
    EXPECT_EQ(empty.kills, "");
    // With no match the score is empty, whereas a real score of 0 reads "0.0".
    EXPECT_EQ(empty.score, "");
    EXPECT_EQ(empty.duration, "");
    EXPECT_FALSE(empty.facet.has_value());
    EXPECT_EQ(empty.result, "LOSS");
}

TEST_F(ToolTipContentWidgetTest, ServerTextsArePlainText)
{
    QJsonObject json = tooltipMatchJson();
    json.insert("hero_name", "<b>Bold</b>");
    ToolTipContentWidget *c = card(json);
    auto *name = c->findChild<DisplayText *>(QStringLiteral("tooltip-hero-name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "<b>Bold</b>");
    // The tags are still there in the lines the label lays out, so the name is shown as typed and
    // not turned into bold text.
    EXPECT_EQ(name->linesFor(400), QStringList{"<b>Bold</b>"});
}

} // namespace
