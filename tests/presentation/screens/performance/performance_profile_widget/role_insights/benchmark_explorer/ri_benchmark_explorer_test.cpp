/*
 * Drives the benchmark explorer modal against a fake HTTP backend and checks what it shows, what
 * it requests and what it keeps in its cache. A test registers replies with answer(), opens the
 * modal with open(), waits on settled() and then reads the modal's state or counts requests with
 * requestsFor(). Replies come before open() because an opening selection with a hero starts its
 * fetch without further input. The backend runs on the fixture's clock, so a delayed reply arrives
 * when a test advances that clock.
 */
#include "core/network/http_call.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/benchmark_explorer/ri_benchmark_explorer.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/benchmark_explorer/ri_benchmark_results.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/benchmark_explorer/ri_explorer_parts.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/benchmark_explorer/ri_hero_card.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/perf_chip.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/hero_portrait.h"
#include "presentation/widgets/display/mark_loader.h"
#include "presentation/widgets/status/empty_state.h"

#include "../../../../../widgets/custom/perf_skin_fixture.h"
#include "fake_backend.h"

#include <QFuture>
#include <QPointer>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// Replies and request counts both name this role, so requestsFor() looks where answer()
// registered.
constexpr BackendRole kExplorerBucket = BackendRole::PublicBucket;
// One duration bucket with games and a single stat is enough for the modal to reach its data
// state.
constexpr char kFilled[] = R"({"by_duration":{"30_35":{"total_games":40,"kills":6}}})";

// Hero 74 with "legend" and "mid" gives /benchmarks/hero_specific/current_week/74/legend/mid.json.
// The bracket and role must be in the lower-case form used in the path.
QByteArray riFilePath(int heroId, const char *bracket, const char *role)
{
    return QByteArray("/benchmarks/hero_specific/current_week/") + QByteArray::number(heroId) + '/' + bracket + '/' +
           role + ".json";
}

class RiBenchmarkExplorerTest : public PerfSkinFixture {
protected:
    // The window goes first, taking the modal with it, and the wait then lets outstanding calls
    // end. Members such as the backend are destroyed after this body, so it still exists while
    // those calls wind down.
    ~RiBenchmarkExplorerTest() override
    {
        window.reset();
        EXPECT_TRUE(waitUntil([] { return HttpCall::liveCount() == 0; }));
    }

    // Shows the modal in a fresh 1440 by 900 window and returns it, or null when none is found. A
    // second call replaces the window and the close future, so pointers from an earlier call must
    // not be used afterwards.
    RiExplorerModal *open(const QString &rank, const RiHeroesByRole &heroes, RiRole initial = RiRole::carry,
                          const QSet<QString> &goals = {})
    {
        window = std::make_unique<QWidget>();
        window->resize(1440, 900);
        window->show();
        closed = showBenchmarkExplorer(window.get(), goals, heroes, initial, rank,
                                       riBenchmarkFetchFrom(HeroBenchmarkRemoteDatasource()));
        // Pending events are handled before the lookup, so the modal is laid out when the caller
        // reads sizes.
        drainEvents();
        return window->findChild<RiExplorerModal *>();
    }
    void answer(int heroId, const char *bracket, const char *role, HttpResponse response)
    {
        backend.reply("GET", riFilePath(heroId, bracket, role), std::move(response), kExplorerBucket);
    }
    // Counts accumulate over the whole test, across several open() calls too. Compare with an
    // earlier count when a path is used more than once.
    int requestsFor(int heroId, const char *bracket, const char *role) const
    {
        return int(backend.requests("GET", riFilePath(heroId, bracket, role), kExplorerBucket).size());
    }
    // Settled means the loading flag is down, not that data arrived: a 404 or 500 settles as well.
    static bool settled(const RiExplorerModal *modal)
    {
        return waitUntil([modal] { return !modal->state().loading; });
    }
    // Null when there is no results content or when it holds no empty state, so callers assert on
    // it before reading its texts.
    static EmptyState *emptyState(const RiExplorerModal *modal)
    {
        return modal->resultsContent() ? modal->resultsContent()->findChild<EmptyState *>() : nullptr;
    }

    // Built on the inherited clock, which exists by then because base class members are
    // constructed first.
    FakeBackend backend{clock};
    // Finishes when the dialog opened last has closed.
    QFuture<void> closed;
    // A tally starts with the hero id and the number of games. The first hero listed for a role is
    // the one selected when that role opens: 1 for carry, 74 for mid.
    const RiHeroesByRole heroes{{RiRole::carry, {{1, 20, 55}, {8, 10, 50}}}, {RiRole::mid, {{74, 12, 50}}}};
};

TEST_F(RiBenchmarkExplorerTest, ARoleWithoutGamesSelectsNoHeroUntilARoleWithGamesIsPicked)
{
    // Carry opens without a hero and so fetches nothing, which is why mid is the one reply
    // registered.
    answer(74, "legend", "mid", HttpResponse::json(200, kFilled));
    RiExplorerModal *modal = open(QStringLiteral("Legend 5"), {{RiRole::mid, {{74, 12, 50}}}});
    ASSERT_TRUE(modal);
    EXPECT_EQ(modal->eyebrowText(), "BENCHMARKS · LEGEND BRACKET");
    EXPECT_FALSE(modal->bracketNote());
    EXPECT_EQ(modal->quickPickEyebrow(), "QUICK PICK · CARRY");
    EXPECT_EQ(modal->quickPickHint(), "No games in this role yet");
    EXPECT_EQ(modal->selectedHeroText(), "No hero selected");
    EXPECT_EQ(modal->resultsKind(), RiExplorerModal::ResultsKind::noHero);
    ASSERT_TRUE(emptyState(modal));
    EXPECT_EQ(emptyState(modal)->title()->text(), "No hero selected");
    EXPECT_TRUE(modal->heroCards().isEmpty());

    // Chip 1 is mid. The loading state is read straight after the tap, before events run and the
    // reply can replace it.
    modal->roleChips()[1]->activate();
    EXPECT_EQ(modal->state().role, RiRole::mid);
    EXPECT_EQ(modal->state().heroId, 74);
    EXPECT_EQ(modal->resultsKind(), RiExplorerModal::ResultsKind::loading);
    ASSERT_TRUE(modal->resultsContent()->findChild<MarkLoader *>());
    EXPECT_EQ(modal->resultsContent()->findChild<MarkLoader *>()->label(), QStringLiteral("Loading benchmarks…"));
    ASSERT_TRUE(settled(modal));
    EXPECT_EQ(modal->resultsKind(), RiExplorerModal::ResultsKind::data);
    EXPECT_TRUE(qobject_cast<RiBenchmarkResults *>(modal->resultsContent()));
    EXPECT_EQ(modal->quickPickHint(), "Your most-played heroes for this role");
    EXPECT_TRUE(modal->roleChips()[1]->isSelected());
    EXPECT_FALSE(modal->roleChips()[0]->isSelected());
    // One request in total shows that the earlier selection without a hero did not ask for this
    // file and that the tap asked once.
    EXPECT_EQ(requestsFor(74, "legend", "mid"), 1);
}

TEST_F(RiBenchmarkExplorerTest, ASelectionSeenBeforeIsAnsweredFromTheCache)
{
    answer(1, "archon", "carry", HttpResponse::json(200, kFilled));
    answer(74, "archon", "mid", HttpResponse::json(200, kFilled));
    // The rank has no space before its number and still resolves to the archon bracket.
    RiExplorerModal *modal = open(QStringLiteral("Archon3"), heroes);
    ASSERT_TRUE(settled(modal));
    modal->setRole(RiRole::mid);
    ASSERT_TRUE(settled(modal));
    modal->setRole(RiRole::carry);
    // There is deliberately no wait here: a cached selection must already be out of the loading
    // state when setRole() returns.
    EXPECT_FALSE(modal->state().loading);
    EXPECT_EQ(modal->resultsKind(), RiExplorerModal::ResultsKind::data);
    // The key joins the results kind, hero id and role, so it differs between two selections that
    // both show data.
    EXPECT_EQ(modal->resultsKey(), "data:1:carry");
    EXPECT_EQ(requestsFor(1, "archon", "carry"), 1);
    EXPECT_EQ(requestsFor(74, "archon", "mid"), 1);

    // Picking another hero's card fetches it; tapping it again answers from the cache.
    answer(8, "archon", "carry", HttpResponse::json(200, kFilled));
    ASSERT_EQ(modal->heroCards().size(), 2);
    // Fewer heroes make wider cards: two equal cells across the section.
    EXPECT_EQ(modal->heroCards()[0]->width(), modal->heroCards()[1]->width());
    // The modal is 1080 wide in this window, so two cells exceed 400 even after padding.
    EXPECT_GT(modal->heroCards()[0]->width(), 400);
    modal->heroCards()[1]->activate();
    ASSERT_TRUE(settled(modal));
    EXPECT_TRUE(modal->heroCards()[1]->isSelected());
    EXPECT_FALSE(modal->heroCards()[0]->isSelected());
    modal->heroCards()[1]->activate();
    EXPECT_FALSE(modal->state().loading);
    EXPECT_EQ(requestsFor(8, "archon", "carry"), 1);
    // The three entries are hero 1 as carry, 74 as mid and 8 as carry. Repeated selections add
    // none.
    EXPECT_EQ(modal->cacheSize(), 3);
}

TEST_F(RiBenchmarkExplorerTest, AnAnswerForASelectionNoLongerShownIsDropped)
{
    HttpResponse late = HttpResponse::json(200, kFilled);
    // The reply stays pending until the test clock has moved on by a second, long enough to change
    // the selection first.
    late.delay = 1s;
    answer(1, "herald", "carry", late);
    answer(74, "herald", "mid", HttpResponse::json(404, "{}"));
    RiExplorerModal *modal = open(QStringLiteral("Uncalibrated"), heroes);
    // The role may change only once the first request is out; otherwise there would be no late
    // answer to drop.
    ASSERT_TRUE(waitUntil([this] { return requestsFor(1, "herald", "carry") == 1; }));
    modal->setRole(RiRole::mid);
    ASSERT_TRUE(settled(modal));
    EXPECT_EQ(modal->resultsKind(), RiExplorerModal::ResultsKind::error);

    // Releases the delayed reply while mid is on screen. Waiting for live calls and draining
    // events gives it the chance to reach the modal before the checks.
    advanceSettling(clock, 1s);
    ASSERT_TRUE(waitUntil([] { return HttpCall::liveCount() == 0; }));
    drainEvents();
    EXPECT_EQ(modal->state().role, RiRole::mid);
    EXPECT_EQ(modal->resultsKind(), RiExplorerModal::ResultsKind::error);
    EXPECT_FALSE(modal->isCached(1, RiRole::carry));
    // Nothing is cached: the late success was dropped, and the 404 for mid is not stored.
    EXPECT_EQ(modal->cacheSize(), 0);
}

// A 200 with no buckets reads like a 404 on screen but is cached, while 404 and 500 are not, so
// picking the same hero again retries them.
TEST_F(RiBenchmarkExplorerTest, FetchOutcomesShowTheirStates)
{
    struct Case {
        const char *name;
        HttpResponse response;
        const char *title;
        const char *message;
        bool cached;
    };
    const Case cases[] = {
        {"404", HttpResponse::json(404, "{}"), "No benchmark yet", HeroBenchmarkOutcome::kNoBenchmarkText, false},
        {"500", HttpResponse::json(500, "{}"), "Benchmarks unavailable", HeroBenchmarkOutcome::kUnreachableText, false},
        {"empty", HttpResponse::json(200, R"({"by_duration":{}})"), "No benchmark yet",
         HeroBenchmarkOutcome::kNoBenchmarkText, true},
    };
    // The three cases share one path, so each round registers its own reply and opens a new modal
    // with an empty cache.
    for (const Case &c : cases) {
        answer(1, "guardian", "carry", c.response);
        RiExplorerModal *modal = open(QStringLiteral("Guardian 2"), heroes);
        ASSERT_TRUE(settled(modal)) << c.name;
        ASSERT_TRUE(emptyState(modal)) << c.name;
        EXPECT_EQ(emptyState(modal)->title()->text(), QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(emptyState(modal)->message()->text(), QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(modal->isCached(1, RiRole::carry), c.cached) << c.name;
        // Earlier rounds have already requested this path, so the check uses the difference: 0
        // more requests when cached, 1 when not.
        const int before = requestsFor(1, "guardian", "carry");
        modal->setHero(1);
        ASSERT_TRUE(settled(modal)) << c.name;
        EXPECT_EQ(requestsFor(1, "guardian", "carry") - before, c.cached ? 0 : 1) << c.name;
    }
}

TEST_F(RiBenchmarkExplorerTest, AFoldedRankNamesItsBracketAndTheQuickPickHoldsFiveHeroes)
{
    QList<RiHeroTally> seven;
    // Games fall as the id rises, from 19 for hero 1 to 13 for hero 7, so hero 1 leads and is
    // selected.
    for (int id = 1; id <= 7; ++id)
        seven.append({id, 20 - id, 50});
    // Immortal has no reply of its own here because it is folded into the divine bracket.
    answer(1, "divine", "carry", HttpResponse::json(200, kFilled));
    RiExplorerModal *modal = open(QStringLiteral("Immortal"), {{RiRole::carry, seven}});
    EXPECT_EQ(modal->eyebrowText(), "BENCHMARKS · DIVINE BRACKET");
    EXPECT_EQ(modal->bracketNote(),
              "Immortal is measured against the Divine bracket, the same bar your mini goals are scored against.");
    ASSERT_EQ(modal->heroCards().size(), 5);
    EXPECT_TRUE(modal->heroCards()[0]->isSelected());
    EXPECT_EQ(modal->heroCards()[0]->gamesText(), "19g");
    EXPECT_EQ(modal->heroCards()[0]->winsText(), QString::number(RiHeroTally{1, 19, 50}.wins()) + "W");
    // Hovering leaves the border of the selected card alone but changes that of an unselected one.
    EXPECT_EQ(modal->heroCards()[0]->borderColor({}), modal->heroCards()[0]->borderColor(WidgetState::Hovered));
    EXPECT_NE(modal->heroCards()[1]->borderColor({}), modal->heroCards()[1]->borderColor(WidgetState::Hovered));
    EXPECT_FALSE(modal->heroCards()[1]->fillColor());
    // The portrait is 74 high at 71 : 94, the picture cover-cropped to that box.
    EXPECT_EQ(modal->heroCards()[0]->portrait()->sizeHint(), QSize(56, 74));
    // A square picture of 100 in a box of 50 by 100 keeps its full height and loses 25 on either
    // side.
    EXPECT_EQ(HeroPortrait::coverSource(QSizeF(100, 100), QSizeF(50, 100), Qt::AlignCenter),
              QRectF(25, 0, 50, 100));
    // The fetch ends here, before the next open() replaces the window this modal lives in.
    ASSERT_TRUE(settled(modal));

    auto *entry = open(QStringLiteral(""), heroes);
    EXPECT_EQ(entry->bracketNote(),
              "You're not ranked yet. These are Herald benchmarks, shown as a starting target.");
    EXPECT_EQ(RiExplorerModal::titleCase(QString()), QString());
    // The rest of the word is lowered too, not just the first letter raised.
    EXPECT_EQ(RiExplorerModal::titleCase(QStringLiteral("iMMORTAL")), "Immortal");
}

TEST_F(RiBenchmarkExplorerTest, AnUnrecognisedRankShowsOnlyTheHeaderAndTheNotice)
{
    RiExplorerModal *modal = open(QStringLiteral("Master"), heroes);
    EXPECT_EQ(modal->eyebrowText(), "BENCHMARKS");
    EXPECT_FALSE(modal->showsPickers());
    EXPECT_TRUE(modal->roleChips().isEmpty());
    EXPECT_EQ(modal->resultsKind(), RiExplorerModal::ResultsKind::unranked);
    EXPECT_EQ(modal->resultsKey(), "unranked");
    EXPECT_TRUE(qobject_cast<RiUnrankedNotice *>(modal->resultsContent()));
    EXPECT_FALSE(modal->state().loading);
    // Gives a queued fetch time to go out before the count. The count covers all paths, so a
    // request for another bracket would fail the test too.
    drainEvents();
    EXPECT_EQ(backend.requestCount(), 0);
}

TEST_F(RiBenchmarkExplorerTest, TheModalSitsInTheWindowAndClosesFromItsButtonOrTheBackdrop)
{
    answer(1, "legend", "carry", HttpResponse::json(200, kFilled));
    RiExplorerModal *modal = open(QStringLiteral("Legend"), heroes);
    // A guarded pointer, since the route may delete itself after closing and the check below must
    // then see null.
    QPointer<DialogRoute> route = DialogRoute::of(modal);
    ASSERT_TRUE(route);
    EXPECT_EQ(route->accessibleName(), "Dismiss the benchmark explorer");
    EXPECT_EQ(modal->width(), 1080);
    // The height limit is 0.86 of the window, 774 for a height of 900.
    EXPECT_LE(modal->height(), qRound(900 * 0.86));
    ASSERT_TRUE(settled(modal));

    window->resize(800, 700);
    drainEvents();
    // The width follows a narrower window: 720 is nine tenths of 800, whereas 1440 gave the fixed
    // 1080.
    EXPECT_EQ(modal->width(), 720);

    auto *close = modal->findChild<RiCloseButton *>();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->toolTip(), "Close");
    close->activate();
    ASSERT_TRUE(waitUntil([this] { return closed.isFinished(); }));
    EXPECT_TRUE(!route || route->isClosed()); // deleted once closed

    modal = open(QStringLiteral("Legend"), heroes);
    // Popping the route is the second way out. The future checked next belongs to this second
    // opening, because open() reassigned it.
    DialogRoute::of(modal)->maybePop();
    EXPECT_TRUE(waitUntil([this] { return closed.isFinished(); }));
}

} // namespace
