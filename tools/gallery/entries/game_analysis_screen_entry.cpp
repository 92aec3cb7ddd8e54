// "/game-analysis" inside the signed-in main layout: loading, a failed first load, the history
// with its header, graph and table, and the locked view of a private profile. The screen is driven
// only through its providers, over a history repository that answers from memory.
#include "../gallery_registry.h"
#include "first_frames.h"
#include "goal_fixtures.h"

#include "data/repositories/game_analysis_repository.h"
#include "presentation/screens/analysis/game_analysis_screen.h"
#include "signed_in_layout_host.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

namespace kestrevan::gallery {
namespace {

// The value sets two things in GameAnalysisPageHost: what GalleryHistory answers, and the status
// of the profile check. Content and Locked load the same history page and differ only in that
// status (1 against 15), so the locked view has real content to lie over. Loading and Error keep
// status 1 and differ in the repository alone.
enum class HistoryScene { Loading, Error, Content, Locked };

struct HistoryVariant {
    QString name;
    QString description;
    HistoryScene scene;
};

// Builds the page as JSON and hands it to fromJson, so the models are filled by the parser instead
// of field by field. The summary blocks are typed by hand, not counted from the rows, so a change
// to the rows has to be carried over to them.
GameAnalysisResponseModel galleryHistoryPage()
{
    QJsonArray matches;
    static const char *const heroes[][3] = {
        {"1", "Anti-Mage", "carry"}, {"74", "Invoker", "mid"}, {"5", "Crystal Maiden", "hard_support"},
        {"2", "Axe", "offlane"},     {"26", "Lion", "soft_support"},
    };
    for (int i = 0; i < 12; ++i) {
        // Five heroes are spread over twelve rows, so rows 0, 5 and 10 are all Anti-Mage.
        const auto &hero = heroes[i % 5];
        // Everything is derived from the row number, so each run gives the same picture. Row 4,
        // for example, is Lion, lost, 35:16 long, 11/3/7, with a net worth of 19700 and the one
        // score of 0.0. The other scores run from 3.5 to 7.5 and start again at row 9. Each row
        // starts 86400 seconds, one day, before the row above it.
        QJsonObject match{
            {"hero_id", QString::fromLatin1(hero[0]).toInt()},
            {"hero_name", QString::fromLatin1(hero[1])},
            {"role", QString::fromLatin1(hero[2])},
            {"match_id", QString::number(7912345670LL + i)},
            {"result", i % 3 == 1 ? "lost" : "won"},
            {"duration", QStringLiteral("%1:%2").arg(31 + i).arg(12 + i, 2, 10, QLatin1Char('0'))},
            {"kda", QStringLiteral("%1/%2/%3").arg(7 + i % 5).arg(3).arg(11 - i % 5)},
            {"net_worth", 14200 + 1375 * i},
            {"kestrevan_score", i == 4 ? 0.0 : 3.5 + 0.5 * (i % 9)},
            {"start_time", 1741208700 - 86400 * i},
            {"is_radiant", i % 2 == 0},
            {"coached", i % 3 != 2},
        };
        // Only rows 3 and 6 carry a status; the others leave the key out.
        if (i == 3)
            match.insert("status", "pending");
        if (i == 6) {
            match.insert("status", "failed");
            match.insert("failure_reason", "replay_expired");
        }
        // The array takes the object as it is now, so the status edits have to come before this.
        matches.append(match);
    }
    const QJsonObject stats{{"total_games", 148},      {"games_with_kestrevan", 61}, {"win_rate", 53.4},
                            {"avg_kda", "6.8/4.1/11.2"}, {"avg_gpm", 548},           {"avg_xpm", 631},
                            {"most_played_role", "mid"},
                            {"most_played_hero", QJsonObject{{"hero_id", 74}, {"hero_name", "Invoker"}, {"matches", 22}}}};
    // These counts agree with the rows: rows 1, 4, 7 and 10 are lost, which leaves 8 wins of 12,
    // or 66.7 percent, and one row each is failed and pending.
    return GameAnalysisResponseModel::fromJson(QJsonObject{
        {"matches", matches},
        {"stats", stats},
        {"recent_20", QJsonObject{{"win_rate", 66.7}, {"wins", 8}, {"losses", 4}}},
        {"data_status", QJsonObject{{"matches_failed", 1}, {"matches_pending", 1}}},
        {"pagination", QJsonObject{{"has_more", true}, {"limit", 20}, {"offset", 0}, {"total", 148}}}});
}

// Answers every full load at once (a page or a failure), or never.
class GalleryHistory final : public GameAnalysisRepository {
public:
    explicit GalleryHistory(HistoryScene scene) : m_scene(scene) {}
    void getGameAnalysis(const QString &, QObject *, Done done) override { answer(done); }
    void refreshGameAnalysis(const QString &, QObject *, Done done) override { answer(done); }
    // Never calls Done, so a request for a further page stays open although the pagination block
    // says has_more.
    void getGameAnalysisPage(const QString &, int, int, QObject *, Done) override {}

private:
    // Calls done before the request itself returns, so the caller must be ready for its answer
    // during the call. Content and Locked both take the last branch.
    void answer(const Done &done)
    {
        if (m_scene == HistoryScene::Loading)
            return;
        if (m_scene == HistoryScene::Error)
            done(GameAnalysisResult{std::nullopt, Failure(QStringLiteral("The statistics service could not be reached.")), false});
        else
            done(GameAnalysisResult{galleryHistoryPage(), std::nullopt, false});
    }
    HistoryScene m_scene;
};

class GameAnalysisPageHost final : public SignedInLayoutHost {
public:
    explicit GameAnalysisPageHost(HistoryScene scene) : SignedInLayoutHost(QStringLiteral("/game-analysis"))
    {
        loadHeroes();
        settleEntrances({});
        goals->setBackendReady(true);
        GameAnalysisProvider::Dependencies with;
        // The factory lambda holds a share of this one repository, so it lives as long as a copy
        // of the lambda does, and every call gets the same object.
        auto history = std::make_shared<GalleryHistory>(scene);
        with.makeRepository = [history](const QString &) { return history; };
        games = new GameAnalysisProvider(with);
        // The host owns the provider from here on, so the raw pointer in the services stays valid
        // while the host lives.
        games->setParent(this);
        games->updateAuth(QStringLiteral("token"), QStringLiteral("76561198000000001"));
        profile->setCheckAnswer(scene == HistoryScene::Locked ? 15 : 1, false);

        GameAnalysisScreenServices services;
        services.games = games;
        services.performance = performance;
        services.profile = profile;
        services.goals = goals;
        services.tour = tour;
        // The services are copied into the screen, so the router is held by a guarded pointer and
        // checked before each use.
        QPointer<AppRouter> location(router);
        services.location = [location] { return location ? location->location() : QString(); };
        services.launch = [](const std::optional<QString> &, GameAnalysisScreenServices::Done) {};
        // The factory can run after this constructor has ended, so it captures the services by
        // value.
        screens().addScreen(ScreenKey::GameAnalysis, [services](const ScreenArguments &) -> QWidget * {
            return new GameAnalysisScreen(services);
        });
        // Comes last, when the providers are filled and the screen factory is registered.
        mount({});
    }
};

// Must stand above kHistoryRegistered: globals in one source file are initialised in order, and
// the loop below reads this list.
const QList<HistoryVariant> kHistoryVariants{
    {"game_analysis_loading", "/game-analysis: the first load still running", HistoryScene::Loading},
    {"game_analysis_error", "/game-analysis: the first load failed with nothing held", HistoryScene::Error},
    {"game_analysis_content", "/game-analysis: header, recent matches graph and history table", HistoryScene::Content},
    {"game_analysis_locked", "/game-analysis: a private profile (status 15) blurs the content under the card",
     HistoryScene::Locked},
};

// The lambda runs once at start-up for its side effect; the bool only gives it a place to run. No
// page is built then, as each entry stores a function that makes its host when called.
const bool kHistoryRegistered = [] {
    for (const HistoryVariant &historyVariant : kHistoryVariants)
        Registration({historyVariant.name, historyVariant.description, kWindowSizes, [historyVariant] {
                          auto host = std::make_unique<GameAnalysisPageHost>(historyVariant.scene);
                          waitForFirstFrames(host.get());
                          return host;
                      }});
    return true;
}();

} // namespace
} // namespace kestrevan::gallery
