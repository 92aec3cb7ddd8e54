/*
 * Checks the analysis header that turns game statistics into a band of six figure tiles, a most
 * played row and a score card. Statistics start as JSON, are wrapped in GameReviewHeaderData and
 * reach the widget through the fixture's header() helper, which sets the window size, builds the
 * header and settles its height. The layout tests then read geometry and texts back from the live
 * children, while the formatting tests call the header's static functions directly. UiScale and
 * the responsive utility are shared between tests, so the fixture sets the scale on entry and
 * resets both on exit.
 */
#include "core/theme/match_history_styles.h"
#include "core/theme/ui_scale.h"
#include "core/utils/game_data/hero_icon_helper.h"
#include "core/utils/responsive_util.h"
#include "presentation/screens/analysis/game_analysis_widget/game_review_header/game_review_band.h"
#include "presentation/screens/analysis/game_analysis_widget/game_review_header/game_review_header.h"
#include "presentation/screens/analysis/game_analysis_widget/game_review_header/kda_figure.h"
#include "presentation/screens/analysis/game_analysis_widget/game_review_header/review_hero_portrait.h"
#include "presentation/screens/performance/performance_profile_widget/performace_summary/overall_score_card.h"
#include "presentation/widgets/custom/custom_table/table_cells.h"
#include "presentation/widgets/display/display_text.h"

#include "../../widgets/custom/perf_skin_fixture.h"

#include <QJsonDocument>

#include <cmath>
#include <memory>
#include <vector>

using namespace kestrevan;

namespace {

// Overrides replace whole top-level keys and are not merged deeper. Passing {"win_rate": 50}
// leaves the other defaults alone, but passing a "most_played_hero" object drops the default
// "matches": 30 unless the override repeats it.
GameAnalysisStatsModel reviewStats(const char *extra = "{}")
{
    QJsonObject json = QJsonDocument::fromJson(R"({
        "total_games": 120, "games_with_kestrevan": 45, "win_rate": 52.5, "avg_kda": "4.2/5.1/9.8",
        "avg_gpm": 512, "avg_xpm": 604, "most_played_role": "carry",
        "most_played_hero": {"hero_id": 1, "hero_name": "anti-mage", "matches": 30}
    })").object();
    // Text that does not parse yields an empty object here, so a typo in an override shows up as
    // unchanged defaults, not as a parse error.
    const QJsonObject over = QJsonDocument::fromJson(extra).object();
    for (auto it = over.begin(); it != over.end(); ++it)
        json.insert(it.key(), it.value());
    return GameAnalysisStatsModel::fromJson(json);
}

// Separators are pieces too, so "4.2/5.1/9.8" comes back as five strings, in display order.
std::vector<QString> pieceTexts(const KdaFigure &figure)
{
    std::vector<QString> texts;
    for (const KdaFigure::Piece &piece : figure.pieces())
        texts.push_back(piece.text);
    return texts;
}

class GameReviewHeaderTest : public test::PerfSkinFixture {
protected:
    // Pins the scale so that the literal pixel sizes expected below, such as the 320 wide card, do
    // not depend on what an earlier test applied.
    GameReviewHeaderTest() { UiScale::instance().apply(QSizeF(UiScale::kDesignWidth, UiScale::kDesignHeight), 1.0); }
    ~GameReviewHeaderTest() override
    {
        // The scale returns to the values saved in the members, whereas the responsive size
        // returns to its initial constants, because header() overwrites it without saving it.
        UiScale::instance().apply(m_layout, m_zoom);
        responsive().init(QSizeF(ResponsiveUtil::kInitialWidth, ResponsiveUtil::kInitialHeight));
    }

    static void SetUpTestSuite()
    {
        // The icon data is shared by the process, so it is loaded once and skipped if another
        // suite has already done so. Loading may finish after initialize() returns, hence the
        // wait.
        if (!HeroIconHelper::isLoaded()) {
            HeroIconHelper::initialize();
            test::waitUntil([] { return HeroIconHelper::isLoaded(); });
        }
    }

    // The score of 6.4 and the 45 matches are read back from the score card in the most played
    // test, so changing them here means changing them there. They are set apart from the
    // statistics, and `extra` does not affect them.
    static GameReviewHeaderData withStats(const char *extra = "{}")
    {
        GameReviewHeaderData data;
        data.stats = reviewStats(extra);
        data.averageScore = 6.4;
        data.improvementText = QStringLiteral("12.5%");
        data.improvementPositive = true;
        data.totalMatchesAnalysed = 45;
        return data;
    }

    // The header alone at `width`, in a window of `windowWidth` (its breakpoint).
    GameReviewHeader *header(int width, double windowWidth, GameReviewHeaderData data = withStats())
    {
        // Set before the header is constructed, so that it is built and measured under the
        // intended breakpoint.
        responsive().init(QSizeF(windowWidth, 900));
        auto *shown = show(new GameReviewHeader(std::move(data)), QSize(width, 600));
        // The 600 given to show() is provisional. The real height follows from the width, and the
        // stacked layout test relies on it when it expects the header to end exactly where the
        // card does.
        shown->resize(width, shown->heightForWidth(width));
        test::drainEvents();
        return shown;
    }

    // Returns a marker text instead of failing when something is absent, so a mismatch tells a
    // missing tile from a tile without a figure.
    static QString tileValue(const GameReviewHeader &h, const char *title)
    {
        auto *tile = h.findChild<QWidget *>(GameReviewHeader::tileKey(QString::fromLatin1(title)));
        if (!tile)
            return QStringLiteral("<no tile>");
        // The KDA tile draws its value with a KdaFigure, so that is tried before the plain text
        // figure.
        if (auto *kda = tile->findChild<KdaFigure *>())
            return kda->text();
        auto *figure = tile->findChild<DisplayText *>(QStringLiteral("ga-header-figure"));
        return figure ? figure->text() : QStringLiteral("<no figure>");
    }

    // These initializers run before the constructor body, so they hold the scale as it was before
    // the fixture applied its own. Assigning them after apply() would make the destructor restore
    // the wrong values.
    QSizeF m_layout = UiScale::instance().layoutSize();
    double m_zoom = UiScale::instance().zoom();
};

// Fixes the tiles' order, titles and number formats. A win rate keeps at least one decimal but is
// not cut to one: 50 gives "50.0%" and 47.25 gives "47.25%". Without statistics the values become
// a dash.
TEST_F(GameReviewHeaderTest, TilesFormatTheHistorysStatistics)
{
    const std::vector<GameReviewTile> shown = [] {
        // Held in a local so that begin() and end() belong to the same list; calling tiles() for
        // each would mix iterators of two temporaries.
        const QList<GameReviewTile> t = GameReviewHeader::tiles(reviewStats());
        return std::vector<GameReviewTile>(t.begin(), t.end());
    }();
    const std::vector<GameReviewTile> expected{
        {QStringLiteral("total games"), QStringLiteral("120")},     {QStringLiteral("games w/ kestrevan"), QStringLiteral("45")},
        {QStringLiteral("win rate"), QStringLiteral("52.5%")},      {QStringLiteral("avg KDA"), QStringLiteral("4.2/5.1/9.8")},
        {QStringLiteral("avg GPM"), QStringLiteral("512")},          {QStringLiteral("avg XPM"), QStringLiteral("604")},
    };
    EXPECT_EQ(shown, expected);
    struct Case {
        const char *json;
        const char *winRate;
    };
    // Index 2 is the win rate, by the order asserted above.
    for (const Case &c : {Case{R"({"win_rate": 50})", "50.0%"}, Case{R"({"win_rate": 47.25})", "47.25%"}})
        EXPECT_EQ(GameReviewHeader::tiles(reviewStats(c.json))[2].value, QString::fromLatin1(c.winRate)) << c.json;
    for (const GameReviewTile &tile : GameReviewHeader::tiles(std::nullopt))
        EXPECT_EQ(tile.value, QStringLiteral("—")) << tile.title.toStdString();
    EXPECT_EQ(GameReviewHeader::tileKey(QStringLiteral("win rate")), QStringLiteral("ga-header-tile-win rate"));
}

// Three parts around two slashes become five pieces with the blanks trimmed. Other text stays one
// untouched piece, so " 1/2 " keeps its outer spaces.
TEST_F(GameReviewHeaderTest, TheKdaFigureSplitsThreePartsAndKeepsAnythingElseWhole)
{
    const QRgb muted = gameReviewHeaderStyle().separator;
    struct Case {
        const char *text;
        std::vector<QString> pieces;
    };
    const std::vector<QString> five{QStringLiteral("4.2"), QStringLiteral("/"), QStringLiteral("5.1"), QStringLiteral("/"),
                                    QStringLiteral("9.8")};
    const Case cases[] = {
        {"4.2/5.1/9.8", five},
        {" 4.2 / 5.1 / 9.8 ", five},
        {"n/a", {QStringLiteral("n/a")}},
        {" 1/2 ", {QStringLiteral(" 1/2 ")}},
        {"—", {QStringLiteral("—")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The figure has no parent here, so the test owns it. The dash is several bytes long,
        // which is why the text is decoded as UTF-8 and not Latin-1.
        std::unique_ptr<KdaFigure> figure(GameReviewHeader::kdaFigure(QString::fromUtf8(c.text)));
        EXPECT_EQ(figure->objectName(), QStringLiteral("ga-header-kda"));
        EXPECT_EQ(pieceTexts(*figure), c.pieces);
        // A colour of its own marks a separator. "n/a" contains a slash but is a single piece, so
        // it must have none.
        for (const KdaFigure::Piece &piece : figure->pieces())
            EXPECT_EQ(piece.color.has_value(), piece.text == QStringLiteral("/"));
        if (figure->pieces().size() == 5)
            EXPECT_EQ(figure->pieces()[1].color, std::optional<QRgb>(muted));
    }
    // Scaled down to fit, never up.
    std::unique_ptr<KdaFigure> figure(GameReviewHeader::kdaFigure(QStringLiteral("14.25/10.5/21.75")));
    const double natural = figure->naturalWidth();
    EXPECT_DOUBLE_EQ(figure->scaleFor(natural * 2), 1.0);
    EXPECT_NEAR(figure->scaleFor(natural / 2), 0.5, 1e-9);
}

// The band needs a minimum width, linear in the text scale, to hold six tiles in a row. The test
// builds the header at exactly that width, then one pixel narrower, where the tiles fall into two
// rows of three.
TEST_F(GameReviewHeaderTest, SixTilesShareARowFromTheThresholdOnADesktopWindow)
{
    const int gap = qRound(UiScale::instance().scaleWidth(GameReviewHeader::kGapUnits));
    const double threshold = GameReviewHeader::kSixSlope * GameReviewHeader::textScale() + GameReviewHeader::kSixBase;
    // Rounding up gives the first whole pixel width that reaches the threshold. The gap and the
    // card stand beside the band, so they are added to get the header's width.
    const int atThreshold = int(std::ceil(threshold)) + gap + int(GameReviewHeader::kCardWidth);

    GameReviewHeader *h = header(atThreshold, 1440);
    ASSERT_TRUE(h->isWide());
    EXPECT_TRUE(h->isSixInRow());
    const int bandWidth = h->band()->width();
    EXPECT_EQ(bandWidth, int(std::ceil(threshold)));
    // Weights follow the tile order. After the first tile, a tile starts one pixel into its span,
    // leaving that pixel to the hairline.
    const QList<std::pair<int, int>> spans = flexSpans({12, 17, 10, 21, 9, 9}, bandWidth);
    const QList<QWidget *> &tiles = h->band()->tiles();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tiles[i]->y(), 0);
        EXPECT_EQ(tiles[i]->x(), spans[i].first + (i > 0 ? 1 : 0));
        EXPECT_EQ(tiles[i]->height(), tiles[0]->height());
    }
    // Five hairlines between the tiles and one under them.
    EXPECT_EQ(h->band()->hairlines().size(), 6);

    GameReviewHeader *narrower = header(atThreshold - 1, 1440);
    EXPECT_FALSE(narrower->isSixInRow());
    const QList<QWidget *> &two = narrower->band()->tiles();
    // In two rows the first column takes weight 21, not 12. The second row shares these columns,
    // which is why the sixth tile's width is checked against the third span, less the hairline
    // pixel.
    const QList<std::pair<int, int>> firstRow = flexSpans({21, 17, 10}, narrower->band()->width());
    EXPECT_EQ(two[0]->y(), two[2]->y());
    // bottom() is the last pixel row inside the rectangle, so a second row starting directly below
    // passes and an overlapping one fails.
    EXPECT_GT(two[3]->y(), two[0]->geometry().bottom());
    EXPECT_EQ(two[3]->x(), 0);
    EXPECT_EQ(two[1]->x(), firstRow[1].first + 1);
    EXPECT_EQ(two[5]->width(), firstRow[2].second - 1);
}

// The window's width, not the header's, picks the layout. Beside the card the band gets what is
// left: at a header width of 1300 that is 1300 - 24 - 320 = 956. Below 600 both take the full
// width, with the card 24 under the band.
TEST_F(GameReviewHeaderTest, TheScoreCardStandsBesideTheBandFrom600AndStacksBelow)
{
    struct Case {
        double window;
        int width;
        bool wide;
    };
    // The windows sit on both sides of the limits: 599 and 600 for stacking, 1199 for the last
    // width short of a desktop.
    for (const Case &c : {Case{599, 599, false}, Case{600, 600, true}, Case{1199, 1190, true}, Case{1440, 1300, true}}) {
        SCOPED_TRACE(c.window);
        GameReviewHeader *h = header(c.width, c.window);
        OverallScoreCard *card = h->scoreCard();
        EXPECT_EQ(h->isWide(), c.wide);
        if (c.wide) {
            EXPECT_EQ(card->width(), 320);
            EXPECT_EQ(card->x(), c.width - 320);
            EXPECT_EQ(card->y(), 0);
            EXPECT_EQ(card->height(), h->band()->height());
            EXPECT_GE(card->height(), 148);
            EXPECT_EQ(h->band()->width(), c.width - 24 - 320);
            // The most played row fills the band's height.
            EXPECT_EQ(h->band()->mostPlayed()->geometry().bottom(), h->band()->height() - 1);
        } else {
            EXPECT_EQ(h->band()->width(), c.width);
            EXPECT_EQ(card->width(), c.width);
            EXPECT_EQ(card->height(), 220);
            EXPECT_EQ(card->y(), h->band()->height() + 24);
            EXPECT_EQ(h->height(), card->geometry().bottom() + 1);
        }
        // Only a desktop window puts six in a row, however wide the band.
        if (c.window < 1200)
            EXPECT_FALSE(h->isSixInRow());
    }
}

// Role and hero names get a capital first letter and nothing else, so the underscore in
// "hard_support" survives. Hero id 0 makes the portrait show its fill, as does a header with no
// statistics.
TEST_F(GameReviewHeaderTest, TheMostPlayedRowAndTheEmptyHeader)
{
    GameReviewHeader *h = header(1300, 1440, withStats(R"({"most_played_role": "hard_support",
        "most_played_hero": {"hero_id": 0, "hero_name": "crystal maiden"}})"));
    EXPECT_EQ(h->findChild<DisplayText *>(QStringLiteral("ga-header-role"))->text(), QStringLiteral("Hard_support"));
    EXPECT_EQ(h->findChild<DisplayText *>(QStringLiteral("ga-header-hero"))->text(), QStringLiteral("Crystal maiden"));
    EXPECT_TRUE(h->findChild<ReviewHeroPortrait *>(QStringLiteral("ga-header-hero-portrait"))->showsFill());
    EXPECT_NE(h->findChild<QWidget *>(QStringLiteral("ga-header-most-played")), nullptr);
    EXPECT_EQ(h->band()->objectName(), QStringLiteral("ga-header-band"));
    EXPECT_EQ(tileValue(*h, "avg KDA"), QStringLiteral("4.2/5.1/9.8"));
    EXPECT_EQ(h->scoreCard()->score(), 6.4);
    EXPECT_EQ(h->scoreCard()->matchCount(), 45);

    // Left at its defaults, so the header has to lay out without statistics: dashes for the texts,
    // a score of 0.0 and a band that is still visible.
    GameReviewHeaderData none;
    GameReviewHeader *empty = header(1300, 1440, none);
    for (const char *title : {"total games", "games w/ kestrevan", "win rate", "avg KDA", "avg GPM", "avg XPM"})
        EXPECT_EQ(tileValue(*empty, title), QStringLiteral("—")) << title;
    // The dash does not split into three parts, so it stays a single piece.
    EXPECT_EQ(empty->findChild<KdaFigure *>()->pieces().size(), 1);
    EXPECT_EQ(empty->findChild<DisplayText *>(QStringLiteral("ga-header-role"))->text(), QStringLiteral("—"));
    EXPECT_EQ(empty->findChild<DisplayText *>(QStringLiteral("ga-header-hero"))->text(), QStringLiteral("—"));
    EXPECT_TRUE(empty->findChild<ReviewHeroPortrait *>()->showsFill());
    EXPECT_EQ(empty->scoreCard()->score(), 0.0);
    EXPECT_TRUE(empty->band()->isVisible());
}

} // namespace
