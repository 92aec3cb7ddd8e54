// The match history's header and its rows in the common table, as the screen will show them.
#include "../gallery_registry.h"
#include "goal_fixtures.h"
#include "page_surface.h"

#include "core/theme/app_dimensions.h"
#include "core/utils/game_data/facet_icon_helper.h"
#include "core/utils/game_data/role_icon_helper.h"
#include "presentation/screens/analysis/game_analysis_widget/game_review_header/game_review_header.h"
#include "presentation/screens/analysis/game_sample_data/game_history_data.h"
#include "presentation/widgets/custom/custom_table/common_table_widget.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QVBoxLayout>

namespace kestrevan::gallery {
namespace {

// Waits (bounded) for a game-data table, so its icons show.
template <typename Loaded, typename Initialize> void loadMatchHistoryTable(Loaded loaded, Initialize initialize)
{
    // A table loaded earlier, for instance by another page, is used as it is and not initialised
    // again.
    if (loaded())
        return;
    initialize();
    QElapsedTimer waited;
    waited.start();
    // Runs the event loop in slices of at most 20 ms so that loading which depends on events can
    // finish. After five seconds it gives up without an error, and the page is built with whatever
    // has loaded.
    while (!loaded() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Goes through the model's own JSON parsing instead of setting fields, so the header gets its
// figures the way parsed data would supply them. A syntax error in the text would not throw: it
// would yield an empty object.
GameAnalysisStatsModel galleryHistoryStats()
{
    return GameAnalysisStatsModel::fromJson(QJsonDocument::fromJson(R"({
        "total_games": 148, "games_with_kestrevan": 61, "win_rate": 53.4, "avg_kda": "6.8/4.1/11.2",
        "avg_gpm": 548, "avg_xpm": 631, "most_played_role": "hard_support",
        "most_played_hero": {"hero_id": 5, "hero_name": "crystal Maiden", "matches": 22}
    })").object());
}

// Stacks a filled header over one made from default data, so the two can be compared at the same
// width.
class MatchHistoryHeaderPage final : public PageSurface {
public:
    MatchHistoryHeaderPage()
    {
        // Comes before the headers are built, because the statistics name a most played hero.
        loadHeroes();
        // The total of 61 repeats games_with_kestrevan in the statistics and should change with
        // it. The improvement text has no sign, so its direction is carried by the separate flag.
        GameReviewHeaderData full;
        full.stats = galleryHistoryStats();
        full.averageScore = 6.4;
        full.improvementText = QStringLiteral("12.5%");
        full.improvementPositive = true;
        full.totalMatchesAnalysed = 61;
        auto *column = new QVBoxLayout(this);
        const int margin = int(AppDimensions::spaceXl());
        column->setContentsMargins(margin, margin, margin, margin);
        column->setSpacing(int(AppDimensions::spaceXl()));
        column->addWidget(new GameReviewHeader(full));
        // Behind the locked view: no history page yet.
        column->addWidget(new GameReviewHeader(GameReviewHeaderData{}));
        // The stretch takes the spare height, which keeps the headers at the top instead of
        // spreading them over the window.
        column->addStretch(1);
    }
};

// Builds row i from simple formulas. Row 0 lasts 31:12 with 7/3/11, a net worth of 14200 and a
// score of 4.5; row 5 lasts 36:17 with 12/3/6, 21075 and 8.25.
GameAnalysisMatchModel galleryHistoryMatch(int i)
{
    static const char *const heroes[][3] = {
        {"1", "Anti-Mage", "carry"}, {"74", "Invoker", "mid"}, {"5", "Crystal Maiden", "hard_support"},
        {"2", "Axe", "offlane"},     {"26", "Lion", "soft_support"}, {"99999", "Unknown Hero", "jungler"},
    };
    // Wraps after six heroes, so any index from zero up is valid. The sixth entry is an unknown
    // hero, which shows how a row looks without a regular one.
    const auto &hero = heroes[i % 6];
    QJsonObject json{
        {"hero_id", QString::fromLatin1(hero[0]).toInt()},
        {"hero_name", QString::fromLatin1(hero[1])},
        {"role", QString::fromLatin1(hero[2])},
        {"match_id", QString::number(7912345670LL + i)},
        {"result", i % 3 == 1 ? "lost" : "won"},
        {"duration", QStringLiteral("%1:%2").arg(31 + i).arg(12 + i, 2, 10, QLatin1Char('0'))},
        {"kda", QStringLiteral("%1/%2/%3").arg(7 + i).arg(3).arg(11 - i)},
        {"net_worth", 14200 + 1375 * i},
        {"kestrevan_score", 4.5 + 0.75 * i},
        {"start_time", 1741208700 - 86400 * i},
    };
    // Odd rows leave the key out rather than setting it to false, so the model's handling of a
    // missing key is exercised too.
    if (i % 2 == 0)
        json.insert("is_radiant", true);
    // Rows 2 and 5 have no coached key, which gives the column both of its states.
    if (i % 3 != 2)
        json.insert("coached", true);
    // Only the first row has a facet, matching its hero, so rows with and without one stand next
    // to each other.
    if (i == 0)
        json.insert("facet", "antimage_magebanes_mirror");
    return GameAnalysisMatchModel::fromJson(json);
}

// Loads the game data first, then builds rows from the models and hands them to the table. That
// order matters because the rows draw on the hero, role and facet data.
class MatchHistoryRowsPage final : public PageSurface {
public:
    MatchHistoryRowsPage()
    {
        loadHeroes();
        loadMatchHistoryTable([] { return RoleIconHelper::isLoaded(); }, [] { RoleIconHelper::initialize(); });
        loadMatchHistoryTable([] { return FacetIconHelper::isLoaded(); }, [] { FacetIconHelper::initialize(); });
        QList<GameAnalysisMatchModel> matches;
        for (int i = 0; i < 6; ++i)
            matches.append(galleryHistoryMatch(i));
        CommonTableInputs inputs;
        // The cells come from GameHistoryData::rows, so the order of these columns has to agree
        // with the order it produces. The hero heading alone has a left margin, of 50 px.
        inputs.columns = {
            {QStringLiteral("HERO"), 14, Qt::AlignLeft, QMargins(50, 0, 0, 0)},
            {QStringLiteral("RESULT"), 8, Qt::AlignHCenter, {}},
            {QStringLiteral("DURATION"), 10, Qt::AlignHCenter, {}},
            {QStringLiteral("K/D/A"), 10, Qt::AlignHCenter, {}},
            {QStringLiteral("NET WORTH"), 10, Qt::AlignHCenter, {}},
            {QStringLiteral("COACHED"), 10, Qt::AlignHCenter, {}},
            {QStringLiteral("KESTREVAN SCORE"), 14, Qt::AlignHCenter, {}},
            {QStringLiteral("MATCH DATE & TIME"), 14, Qt::AlignHCenter, {}},
        };
        // The scores rise by 0.75 from 4.5, so against 6.4 the first three rows (up to 6.0) lie
        // below the average and the last three (from 6.75) above it.
        inputs.rows = GameHistoryData::rows(matches, 6.4);
        // The rows as on a later visit: standing, not rising in.
        settleEntrances({"gallery.match_history_rows"});
        inputs.storageKey = QStringLiteral("gallery_match_history_rows");
        inputs.revealKey = QStringLiteral("gallery.match_history_rows");
        auto *column = new QVBoxLayout(this);
        const int margin = int(AppDimensions::spaceXl());
        column->setContentsMargins(margin, margin, margin, margin);
        // The inputs are moved into the table, so nothing may read them after this line.
        column->addWidget(new CommonTableWidget(std::move(inputs)));
        column->addStretch(1);
    }
};

const Registration kMatchHistoryHeader({
    QStringLiteral("match_history_header"),
    QStringLiteral("Match history header: the band with the score card, then the header without a history page"),
    kWindowSizes,
    [] { return std::make_unique<MatchHistoryHeaderPage>(); },
});

// The 6.4 in the description repeats the average passed to the rows and has to be changed along
// with it.
const Registration kMatchHistoryRows({
    QStringLiteral("match_history_rows"),
    QStringLiteral("Match history rows in the common table: six matches against an average of 6.4"),
    kWindowSizes,
    [] { return std::make_unique<MatchHistoryRowsPage>(); },
});

} // namespace
} // namespace kestrevan::gallery
