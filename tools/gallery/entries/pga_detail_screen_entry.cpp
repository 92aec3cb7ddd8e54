// The analysis screen inside the signed-in main layout: its loading, still-cooking, failed and
// error panels, and the carry analysis under the match bar with the lesson banner, on either tab.
#include "../gallery_registry.h"
#include "first_frames.h"
#include "pga_corpus.h"
#include "signed_in_layout_host.h"

#include "data/models/pga_detailed/pga_details_model.h"
#include "data/repositories/pga_detail_repository.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/screens/pga_detail/pga_detail_screen.h"
#include "presentation/widgets/motion/reveal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>

#include <memory>

namespace kestrevan::gallery {
namespace {

// Shows PgaDetailScreen inside the signed-in layout, with a repository whose answer is chosen by
// the scene. detailPage creates a DetailPageHost, which wires the provider to that repository,
// registers the screen's builder and mounts the route. The fetch is answered through the event
// queue, so detailPage then runs events until the screen has left its empty and loading views.
// Debrief and Scorecard get the same answer; the Scorecard scene differs only in the tab change
// that the host queues when it is shown.
enum class DetailScene { Loading, Pending, Failed, Error, Debrief, Scorecard };

// Answers every fetch as the scene wants it; the loading scene never answers.
class DetailGalleryAnalyses final : public PGADetailRepository {
public:
    explicit DetailGalleryAnalyses(DetailScene scene) : m_scene(scene) {}

    void fetchMatchAnalysis(const QString &, const QString &, QObject *context, Done done) override
    {
        // The error is the starting value, so the Error scene has only to break out of the switch;
        // the scenes with a record replace it.
        PGADetailResult result = PGADetailResult::error(Failure(QStringLiteral("The statistics service is unreachable.")));
        switch (m_scene) {
        // Returns without calling `done`, so the caller is left waiting and the screen stays in
        // its loading view.
        case DetailScene::Loading:
            return;
        case DetailScene::Pending:
            result = PGADetailResult::success(withStatus(QStringLiteral("pending")));
            break;
        case DetailScene::Failed:
            result = PGADetailResult::success(withStatus(QStringLiteral("failed")));
            break;
        case DetailScene::Error:
            break;
        case DetailScene::Debrief:
        case DetailScene::Scorecard:
            result = PGADetailResult::success(parsePGADetailsForCompute(pgaCorpusBytes("carry")));
            break;
        }
        // Queued, so the caller has returned from the fetch before `done` runs, as with a real
        // request. `done` and `result` are captured by value because both end with this call, and
        // Qt drops the queued call if `context` is destroyed first.
        QMetaObject::invokeMethod(context, [done, result] { done(result); }, Qt::QueuedConnection);
    }

private:
    // Only the status is set. The failed scene therefore carries no failure texts, and the pending
    // one no match data.
    static PGADetailsModel withStatus(const QString &status)
    {
        PGADetailsModel record;
        record.status = status;
        return record;
    }

    DetailScene m_scene;
};

GameAnalysisMatchModel historyMatch(const QString &id)
{
    GameAnalysisMatchModel match;
    match.matchId = id;
    return match;
}

class DetailPageHost final : public SignedInLayoutHost {
public:
    // The order matters: the provider, the history and the screen builder must be in place before
    // mount() at the end, since the route to this match needs them to build its screen.
    DetailPageHost(DetailScene scene, const QString &matchId)
        : SignedInLayoutHost(QStringLiteral("/postgame-game-analysis/") + matchId), m_scene(scene)
    {
        settleEntrances({});
        // The main layout opens its body once the coach is ready and the profile was checked.
        goals->setBackendReady(true);
        profile->setCheckAnswer(1, false);
        // One repository serves the provider whatever id it asks with, as the argument is ignored.
        // The callable shares ownership, so the repository lives as long as the provider keeps it.
        auto repository = std::make_shared<DetailGalleryAnalyses>(scene);
        m_pga = new PGADetailProvider(
            PGADetailProvider::Dependencies{.makeRepository = [repository](const QString &) { return repository; }});
        // Makes the host the owner, so the provider is deleted with it; it was created without a
        // parent.
        m_pga->setParent(this);
        m_pga->updateAuth(QStringLiteral("gallery"), QStringLiteral("76561198000000001"));
        // The match sits between two others of the history, so both steps are enabled.
        games->setMatchesForTest({historyMatch(QStringLiteral("8100000003")), historyMatch(matchId),
                                  historyMatch(QStringLiteral("8100000001"))});
        // The builder is stored with the screens and may run later, so it holds guarded pointers,
        // which turn null when a provider is deleted instead of dangling.
        QPointer<PGADetailProvider> pga(m_pga);
        QPointer<GameAnalysisProvider> history(games);
        QPointer<TourProvider> tourProvider(tour);
        screens().addScreen(ScreenKey::PgaDetail, [pga, history, tourProvider](const ScreenArguments &arguments) {
            PgaDetailScreenServices services;
            services.pga = pga;
            services.history = history;
            services.tour = tourProvider;
            return new PgaDetailScreen(arguments.value(QStringLiteral("matchId")).toString(), std::move(services));
        });
        mount({});
    }

protected:
    // Acts in the Scorecard scene only, and once: without m_switched, each later show would force
    // the tab back to the Scorecard.
    void showEvent(QShowEvent *event) override
    {
        SignedInLayoutHost::showEvent(event);
        if (m_scene != DetailScene::Scorecard || m_switched)
            return;
        m_switched = true;
        QPointer<DetailPageHost> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (!self)
                    return;
                // Delivers what is already posted first, so that pending work on the screen is
                // done before its tab changes.
                QCoreApplication::sendPostedEvents();
                // Index 1 is the Scorecard tab. If no screen has been built, the page is left as
                // it is.
                if (auto *screen = self->findChild<PgaDetailScreen *>())
                    screen->_onTabChanged(1);
            },
            Qt::QueuedConnection);
    }

private:
    DetailScene m_scene;
    bool m_switched = false;
    PGADetailProvider *m_pga;
};

// The answer comes a few event-loop turns after the route builds the screen (the load starts after
// the first frame and is answered queued): wait for it, at most 3 s, so the picture holds it.
void waitForTheAnswer(QWidget *root)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // A missing screen and the Empty view both count as unanswered, because the load has not
    // started by then. The pending, failed and error panels count as answers just as the full
    // analysis does.
    const auto answered = [root] {
        const auto *screen = root->findChild<PgaDetailScreen *>();
        return screen && screen->view() != PgaDetailScreen::View::Empty &&
               screen->view() != PgaDetailScreen::View::Loading;
    };
    // Events must be processed here, since the queued answer could not arrive otherwise. The 5 ms
    // sleep keeps the loop from spinning when nothing is pending. After 3 s it gives up silently,
    // and the page is shown in whatever state it has reached.
    while (!answered() && elapsed.elapsed() < 3000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

std::unique_ptr<QWidget> detailPage(DetailScene scene)
{
    // The carry record is parsed in each scene, even those that never show it, because its match
    // id forms the route and the reveal keys.
    const PGADetailsModel record = parsePGADetailsForCompute(pgaCorpusBytes("carry"));
    const qint64 matchId = record.generalMatchInfo.matchId;
    // The keys of both tabs are passed before the host exists, as the screen and its view can be
    // built while the host mounts or while the answer is awaited.
    Reveal::seen(PgaDebriefView::revealId(matchId));
    Reveal::seen(PgaScorecardView::revealId(matchId));
    Reveal::seen(QStringLiteral("debrief.headline.") + QString::number(matchId));
    for (int i = 0; i < 3; ++i)
        Reveal::seen(QStringLiteral("debrief.items.%1.%2").arg(matchId).arg(i));
    auto host = std::make_unique<DetailPageHost>(scene, QString::number(matchId));
    // The loading scene never gets an answer, so waiting would only spend the full 3 s.
    if (scene != DetailScene::Loading)
        waitForTheAnswer(host.get());
    return host;
}

const Registration kPgaDetailLoading({
    QStringLiteral("pga_detail_loading"),
    QStringLiteral("Analysis screen while the analysis loads"),
    kWindowSizes,
    [] { return detailPage(DetailScene::Loading); },
});

const Registration kPgaDetailPending({
    QStringLiteral("pga_detail_still_cooking"),
    QStringLiteral("Analysis screen for an analysis still being prepared"),
    kWindowSizes,
    [] { return detailPage(DetailScene::Pending); },
});

const Registration kPgaDetailFailed({
    QStringLiteral("pga_detail_failed"),
    QStringLiteral("Analysis screen for a failed analysis without failure texts"),
    kWindowSizes,
    [] { return detailPage(DetailScene::Failed); },
});

const Registration kPgaDetailError({
    QStringLiteral("pga_detail_error"),
    QStringLiteral("Analysis screen when the load failed"),
    kWindowSizes,
    [] { return detailPage(DetailScene::Error); },
});

const Registration kPgaDetailDebrief({
    QStringLiteral("pga_detail_debrief"),
    QStringLiteral("Analysis screen on the carry analysis: match bar, lesson banner, Debrief"),
    kWindowSizes,
    [] { return detailPage(DetailScene::Debrief); },
});

const Registration kPgaDetailScorecard({
    QStringLiteral("pga_detail_scorecard"),
    QStringLiteral("Analysis screen on the carry analysis: match bar, lesson banner, Scorecard"),
    kWindowSizes,
    [] { return detailPage(DetailScene::Scorecard); },
});

} // namespace
} // namespace kestrevan::gallery
