// The match-history tab's recent matches graph: 14 matches with a 0, one pending and one failed
// analysis, and the match card open over a point; and the graph of an empty first page.
#include "../gallery_registry.h"
#include "page_surface.h"

#include "core/utils/game_data/facet_icon_helper.h"
#include "core/utils/game_data/hero_icon_helper.h"
#include "core/utils/game_data/role_icon_helper.h"
#include "presentation/screens/analysis/game_analysis_widget/most_recent_matches_graph/most_recent_matches_graph.h"
#include "presentation/widgets/custom/custom_hover_container.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEnterEvent>

#include <functional>

namespace kestrevan::gallery {
namespace {

// Loads one game-data table, so the card's icons show (bounded wait).
void loadRecentMatchTable(bool (*isLoaded)(), const std::function<void()> &initialize)
{
    // The test is passed as a plain function pointer because it is asked again on every turn of
    // the loop below.
    if (isLoaded())
        return;
    initialize();
    QElapsedTimer waited;
    waited.start();
    // The limit holds for one table. A page that loads three can wait about 15 seconds in all if
    // none of them arrives, and is then built regardless.
    while (!isLoaded() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The first page, newest first.
QList<GameAnalysisMatchModel> recentGalleryMatches()
{
    // One score for each of the 14 matches, so the array and the loop's limit must change
    // together. The 0 is at index 10 and the highest, 10, at index 3.
    const double scores[] = {7.5, 6.1, 8.1, 10, 8.8, 6.9, 4.4, 7.2, 9.6, 8.4, 0, 5.1, 7.8, 6.2};
    const char *heroes[] = {"Anti-Mage", "Invoker", "Crystal Maiden", "Axe", "Lion", "Juggernaut", "Pudge"};
    const char *roles[] = {"carry", "mid", "hard support", "offlane", "soft support"};
    QList<GameAnalysisMatchModel> matches;
    // Heroes repeat after seven matches and roles after five, so no pairing of the two comes twice
    // among the 14.
    for (int i = 0; i < 14; ++i) {
        GameAnalysisMatchModel match;
        // The ids fall from 8012345614 to 8012345601 as the matches get older. They do not fit in
        // 32 bits, hence the LL.
        match.matchId = QString::number(8012345600LL + 14 - i);
        match.heroId = 1 + i % 7;
        match.heroName = QString::fromLatin1(heroes[i % 7]);
        match.role = QString::fromLatin1(roles[i % 5]);
        match.isRadiant = i % 3 != 0;
        // Matches 1, 5, 9 and 13 carry a facet; the others keep the model's default, so cards with
        // and without one can be shown.
        if (i % 4 == 1)
            match.facet = QStringLiteral("antimage_magebanes_mirror");
        // One day of 86400 seconds between neighbours, counted backwards, which gives the
        // newest-first order.
        match.startTime = 1772723220 - 86400 * i;
        // Products come before the remainder: for match 1 the minutes are 31 + 3 % 17 = 34 and the
        // seconds 7 % 60 = 7. The width of 2 and the fill of '0' make that "34:07" and not "34:7".
        match.duration = QStringLiteral("%1:%2").arg(31 + i * 3 % 17).arg(i * 7 % 60, 2, 10, QLatin1Char('0'));
        match.kills = 4 + i * 5 % 11;
        match.deaths = 1 + i * 3 % 8;
        match.assists = 6 + i * 7 % 13;
        match.kestrevanScore = scores[i];
        match.result = i % 3 == 2 ? QStringLiteral("lost") : QStringLiteral("won");
        // One pending and one failed match. The counts that the page passes beside this list state
        // the same and must follow a change here.
        match.status = i == 0 ? QStringLiteral("pending") : i == 6 ? QStringLiteral("failed") : QStringLiteral("completed");
        matches.append(match);
    }
    return matches;
}

// Shows the graph either filled or empty, and can open the card of one point. The hovered index
// counts hover targets from zero; a negative one leaves the graph alone.
class RecentMatchesGraphPage final : public PageSurface {
public:
    RecentMatchesGraphPage(bool empty, int hovered) : m_hovered(hovered)
    {
        loadRecentMatchTable(&HeroIconHelper::isLoaded, [] { HeroIconHelper::initialize(); });
        loadRecentMatchTable(&RoleIconHelper::isLoaded, [] { RoleIconHelper::initialize(); });
        loadRecentMatchTable(&FacetIconHelper::isLoaded, [] { FacetIconHelper::initialize(); });
        MostRecentMatchesGraphInputs inputs;
        if (!empty) {
            GameAnalysisRecent20Model recent;
            // The rate is given along with its counts: 9 of 9 + 5 is 64.3 %.
            recent.winRate = 64.3;
            recent.wins = 9;
            recent.losses = 5;
            inputs = {.failedCount = 1, .pendingCount = 1, .recent20 = recent, .recentMatches = recentGalleryMatches()};
        } else {
            // The empty case passes a default summary and a list with nothing in it, so the fields
            // are set and not left out.
            inputs = {.failedCount = 0, .pendingCount = 0, .recent20 = GameAnalysisRecent20Model{},
                      .recentMatches = QList<GameAnalysisMatchModel>{}};
        }
        // The graph is a child of the page but in no layout, so its place and size come from
        // resizeEvent. Its callback does nothing, as there is no match to open from here.
        m_graph = new MostRecentMatchesGraph(inputs, [](const QString &) {}, this);
    }

protected:
    // The height depends on the width, so the width is fixed first and the same value goes to both
    // calls. A page 1200 px wide gives a graph 1104 px wide.
    void resizeEvent(QResizeEvent *) override
    {
        const int margin = 48;
        const int width = this->width() - 2 * margin;
        m_graph->setGeometry(margin, margin, width, m_graph->heightForWidth(width));
    }

    void showEvent(QShowEvent *event) override
    {
        PageSurface::showEvent(event);
        const QList<CustomHoverContainer *> targets = m_graph->chart()->hoverTargets();
        // Besides the -1 of the empty page, this stops an index past the end when the graph has
        // fewer points than expected.
        if (m_hovered < 0 || m_hovered >= targets.size())
            return;
        // The pointer over one point: its card comes after the next turn of the event loop.
        CustomHoverContainer *target = targets[m_hovered];
        // The first two positions are within the target and the third is on the screen, so the
        // target has to be mapped, which is why this waits for the show event. sendEvent delivers
        // before it returns, so the event can live on the stack.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(target, &enter);
    }

private:
    int m_hovered;
    MostRecentMatchesGraph *m_graph;
};

// Target 8 is the ninth, well inside the 14 matches.
const Registration kRecentMatchesGraphCard({
    QStringLiteral("recent_matches_graph_tooltip"),
    QStringLiteral("The recent matches graph: 14 matches, one pending, one failed, a 0; the match card over a point"),
    kWindowSizes,
    [] { return std::make_unique<RecentMatchesGraphPage>(false, 8); },
});

const Registration kRecentMatchesGraphEmpty({
    QStringLiteral("recent_matches_graph_empty"),
    QStringLiteral("The recent matches graph of an empty first page"),
    kWindowSizes,
    [] { return std::make_unique<RecentMatchesGraphPage>(true, -1); },
});

} // namespace
} // namespace kestrevan::gallery
