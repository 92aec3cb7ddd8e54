/*
 * Shows a SuggestedGoalSetting in a window and checks which role cards it builds and which meta
 * and focus area requests it sends. Statistics enter through the performance provider and the
 * check status through the profile provider; the view turns them into cards and asks the goals
 * provider, whose calls end in a fake repository. That repository holds the callbacks until the
 * test answers them, so loading, failed and partly answered states can be looked at in turn.
 * Requests leave after the first frame, which is why make() drains the events before a test counts
 * calls. The role choice itself is static and is tested without a window.
 */
#include "presentation/screens/goals/suggested_goal_setting.h"

#include "../../widgets/motion/motion_test_fixture.h"
#include "core/theme/ui_scale.h"
#include "core/tour/tour_stops.h"
#include "data/repositories/goal_settings_repository.h"
#include "fake_public_check.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/widgets/common/responsive_wrapper.h"
#include "presentation/widgets/goals/goal_kit.h"
#include "presentation/widgets/goals/goal_setting_card.h"
#include "wait.h"

#include <QTest>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

const QString kSteamId = QStringLiteral("76561198000000001");

// The goals data held in the test's hand: every call waits until the test answers it.
class FakeGoalsRepository final : public GoalSettingsRepository {
public:
    // One request for one position. An empty done marks it as answered; the entry stays in the
    // list so that the order of requests can still be checked.
    struct MetaCall {
        std::optional<int> rank;
        QString position;
        Done<GoalSettingsResult> done;
    };
    struct AreasCall {
        QStringList roles;
        Done<std::optional<AreasToFocusResponse>> done;
    };

    // Records the call and returns with nothing answered, so the caller stays in its loading
    // state. The flag and the context object are ignored.
    void fetchMetaData(bool, std::optional<int> playerRank, const QString &selectedRole, QObject *,
                       Done<GoalSettingsResult> done) override
    {
        meta.append({playerRank, selectedRole, std::move(done)});
    }
    void fetchAreasToFocus(const QStringList &roles, const QString &, QObject *,
                           Done<std::optional<AreasToFocusResponse>> done) override
    {
        areas.append({roles, std::move(done)});
    }
    // Drops its callback uncalled, as does the benchmark call below: a test that depended on
    // either would wait without an answer.
    void analyzeSession(const QList<std::optional<BenchmarGCSModel>> &, const QList<MatchEndModel> &,
                        QObject *, Done<SessionAnalyticsResult>) override
    {
    }
    void fetchBenchmarkDataV2(qint64, qint64, const QString &, const QString &, QObject *,
                              Done<BenchmarkResult>) override
    {
    }

    // Positions in the order they were asked for, with repeats kept: "1", "2", "2" means that
    // position 2 was asked for a second time.
    QStringList metaPositions() const
    {
        QStringList positions;
        for (const MetaCall &call : meta)
            positions.append(call.position);
        return positions;
    }
    // Answers the open meta call of `position`; a model of none stands for a failure.
    void answerMeta(const QString &position, std::optional<MetaDataModel> model)
    {
        for (MetaCall &call : meta) {
            // Skips answered calls, so after a repeat the answer goes to the open one. With
            // several open calls for a position the oldest gets it.
            if (call.position != position || !call.done)
                continue;
            // Taken out and cleared before it runs, because the answer may lead to a new fetch.
            // That would append to meta and could move its storage, so call must not be used after
            // done() has run.
            auto done = std::move(call.done);
            call.done = {};
            // The result carries either a model or a failure, not both: without a model it holds
            // the ServerFailure.
            done(GoalSettingsResult{model,
                                    model ? std::nullopt : std::optional<Failure>(ServerFailure("down"))});
            return;
        }
        // Reached when no request is open for the position, so a request the view failed to send
        // shows up here and not as a silent no-op.
        ADD_FAILURE() << "no open meta call for position " << position.toStdString();
    }
    void answerAreas(std::optional<AreasToFocusResponse> response)
    {
        // Answers the latest request only; an older open one stays open. A failed ASSERT leaves
        // this function but not the calling test, which goes on and is still marked as failed.
        ASSERT_FALSE(areas.isEmpty());
        ASSERT_TRUE(areas.last().done);
        auto done = std::move(areas.last().done);
        areas.last().done = {};
        done(response);
    }

    QList<MetaCall> meta;
    QList<AreasCall> areas;
};

RoleHeroStatsModel suggestedHero(qint64 id, qint64 games)
{
    RoleHeroStatsModel h;
    h.heroId = id;
    h.gamesPlayed = games;
    h.winRate = 55;
    return h;
}

RoleStatsModel share(double percentage, QList<RoleHeroStatsModel> heroes = {})
{
    RoleStatsModel stats;
    stats.percentage = percentage;
    stats.heroes = std::move(heroes);
    return stats;
}

// The distribution lists carry, mid, offlane, soft support and hard support in this order, and an
// entry of {} stands for a role without a share. The rank of 75 comes back in the meta requests,
// the match total in the card options.
PlayerStatsResponseModel statsWith(RoleDistributionModel distribution, int totalMatches = 40)
{
    PlayerStatsResponseModel stats;
    stats.playerName = QStringLiteral("Miracle");
    stats.rankInfo = 75;
    stats.roleDistribution = std::move(distribution);
    stats.totalMatchesAvailable = totalMatches;
    return stats;
}

// Gives each key one text, so "mid" becomes "mid area. Keep it up." and a card can be matched to
// its role. A role left out of keys makes the answer incomplete, which the view treats as a reason
// to ask again.
AreasToFocusResponse areasFor(const QStringList &keys)
{
    AreasToFocusResponse response;
    for (const QString &key : keys)
        response.goals.insert(key, RoleGoals{{key + QStringLiteral(" area. Keep it up.")}, 10, true});
    response.success = true;
    return response;
}

// Two hero ids under the role key, which a card shows as two meta tiles.
MetaDataModel metaFor(const QString &key)
{
    MetaDataModel meta;
    meta.metaHeroes.insert(key, {QStringLiteral("1"), QStringLiteral("8")});
    return meta;
}

// Empty when the card's title widget is of another type, so a wrong title fails the comparison and
// does not crash.
QString titleOf(const GoalSettingCard *card)
{
    const auto *title = qobject_cast<const GoalCardTitle *>(card->options().title);
    return title ? title->title() : QString();
}

class SuggestedGoalSettingTest : public MotionTest {
protected:
    SuggestedGoalSettingTest()
    {
        GoalSettingProvider::CoachControl control;
        // Hands out the fixture's own repository whatever the argument, so the test can inspect
        // and answer the calls the provider makes.
        control.makeRepository = [this](const QString &) -> std::shared_ptr<GoalSettingsRepository> {
            return repo;
        };
        goals = std::make_unique<GoalSettingProvider>(control);
        goals->updateAuth(QStringLiteral("token"), kSteamId);
        window.resize(1440, 900);
    }

    // Puts the view into a wrapper owned by the window. A test that needs a second view first
    // deletes view->parentWidget(), which removes the wrapper and the view together. The providers
    // and the repository carry on with what they already hold.
    SuggestedGoalSetting *make(int width = 1440)
    {
        auto *wrapper = new ResponsiveWrapper(nullptr, &window);
        view = new SuggestedGoalSetting(GoalsContext{goals.get(), &performance, &profile, &tour});
        // The first hook answers at once with no file, the second drops its events, and the third
        // records the name of a hero that was opened, which is how the click test counts.
        view->setCardHooks(
            {[](const QString &, QObject *, std::function<void(std::optional<SimilarHeroesFile>)> done) {
                 done(std::nullopt);
             },
             [](const QString &, const QVariantMap &) {},
             [this](QWidget *, const QString &, const QString &name) { openedHeroes << name; }});
        wrapper->setChild(view);
        window.resize(width, 900);
        wrapper->resize(window.size());
        window.show();
        wrapper->show(); // a later view joins a window shown already
        // Runs the first frame and with it the deferred requests: when make() returns, the
        // repository already has them.
        drainEvents();
        return view;
    }

    // Sets the answer of the account check. Here 15 and 16 lock the view and 1 does not. The
    // status stays in the profile provider, so it also applies to views made later in the same
    // test.
    void setStatus(int status)
    {
        profile.setCheckAnswer(status, false);
        drainEvents();
    }

    QStringList cardTitles() const
    {
        QStringList titles;
        for (const GoalSettingCard *card : view->cards())
            titles << titleOf(card);
        return titles;
    }

    QWidget window;
    std::shared_ptr<FakeGoalsRepository> repo = std::make_shared<FakeGoalsRepository>();
    std::unique_ptr<GoalSettingProvider> goals;
    PerformanceProvider performance;
    std::shared_ptr<FakePublicCheckRepository> checks = std::make_shared<FakePublicCheckRepository>();
    // Refers to performance, and its factory lambda reads checks; both are declared above it.
    ProfileProvider profile{
        performance,
        {std::make_shared<MemoryPublicCheckUnlockStore>(),
         [this](const QString &) -> std::shared_ptr<PublicAccountCheckRepository> { return checks; },
         nullptr,
         {}}};
    TourProvider tour{nullptr, {}};
    SuggestedGoalSetting *view = nullptr;
    QStringList openedHeroes;
};

TEST(SuggestedGoalSettingTopRoles, SortsByShareAndKeepsPositionOrderOnEqualShares)
{
    struct Row {
        const char *name;
        RoleDistributionModel distribution;
        QStringList keys;
    };
    // In the first row mid leads with 45, and carry and offlane share 30: carry has the lower
    // position and takes the second place. Roles without a share are not used to fill up to two,
    // so one role gives one entry and an empty distribution gives none.
    const Row rows[] = {
        {"equal carry and offlane", {share(30), share(45), share(30), {}, {}}, {"mid", "carry"}},
        {"all equal", {share(20), share(20), share(20), share(20), share(20)}, {"carry", "mid"}},
        {"supports only", {{}, {}, {}, share(50), share(50)}, {"soft_support", "hard_support"}},
        {"lowest first in the table",
         {share(5), share(10), share(15), share(30), share(40)},
         {"hard_support", "soft_support"}},
        {"one role", {{}, {}, share(100), {}, {}}, {"offlane"}},
        {"no role", {}, {}},
    };
    for (const Row &row : rows) {
        QStringList keys;
        QList<int> positions;
        for (const auto &role : SuggestedGoalSetting::getTopTwoRolesByPercentage(row.distribution)) {
            keys << role.key;
            positions << role.position;
        }
        EXPECT_EQ(keys, row.keys) << row.name;
        // Positions count from 1 in table order, so mid is 2 and carry is 1. They follow the
        // sorted roles and are not renumbered.
        if (keys == QStringList{"mid", "carry"}) {
            EXPECT_EQ(positions, (QList<int>{2, 1})) << row.name;
        }
    }
}

TEST(SuggestedGoalSettingTopRoles, TitlesAndIconsOfTheRoles)
{
    const QStringList keys = {"carry", "mid", "offlane", "soft_support", "hard_support"};
    const QStringList titles = {"Carry suggestions", "Mid suggestions", "Offlane suggestions",
                                "Soft support suggestions", "Hard support suggestions"};
    for (qsizetype i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(SuggestedGoalSetting::roleTitleText(keys[i]), titles[i]);
        const QString icon = SuggestedGoalSetting::roleIconPath(keys[i]);
        EXPECT_TRUE(QFile::exists(icon)) << icon.toStdString();
    }
    // An unknown key gives an empty text and an empty path, not a default role.
    EXPECT_EQ(SuggestedGoalSetting::roleTitleText("jungle"), "");
    EXPECT_EQ(SuggestedGoalSetting::roleIconPath("jungle"), "");
}

TEST_F(SuggestedGoalSettingTest, TopTwoRolesGetACardEachAndTheirDataIsAskedForAfterTheFirstFrame)
{
    performance.setStats(
        statsWith({share(30, {suggestedHero(1, 12)}), share(45, {suggestedHero(8, 20), suggestedHero(6, 3)}), share(30), {}, {}}));
    // Built without running events, so the deferred request is still waiting when the lists are
    // checked.
    view = new SuggestedGoalSetting(GoalsContext{goals.get(), &performance, &profile, &tour}, &window);
    EXPECT_TRUE(repo->meta.isEmpty()) << "nothing is asked before the first frame";
    EXPECT_TRUE(repo->areas.isEmpty());
    // Deleting the view has to cancel the waiting request; the drain that follows would otherwise
    // run it on a destroyed view.
    delete view;
    drainEvents();
    EXPECT_TRUE(repo->meta.isEmpty()) << "a view gone before its first frame asks nothing";

    make();
    EXPECT_FALSE(view->isLocked());
    EXPECT_TRUE(view->isRow());
    EXPECT_EQ(cardTitles(), (QStringList{"Mid suggestions", "Carry suggestions"}));
    // Requests follow the order of the cards: mid with 45 is position 2, carry with 30 is position
    // 1. Offlane also has 30 but lost the tie, so position 3 is not asked for.
    EXPECT_EQ(repo->metaPositions(), (QStringList{"2", "1"}));
    EXPECT_EQ(repo->meta.first().rank, 75);
    ASSERT_EQ(repo->areas.size(), 1);
    EXPECT_EQ(repo->areas.first().roles, (QStringList{"mid", "carry"}));
    // The role keys joined in card order, kept by the view to recognise a repeated request.
    EXPECT_EQ(view->lastRequestedRoles(), "mid|carry");

    const auto cards = view->cards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->options().role, "mid");
    EXPECT_EQ(cards[0]->options().heroes.size(), 2);
    EXPECT_EQ(cards[0]->options().heroes[0].heroId, 8);
    EXPECT_EQ(cards[0]->options().totalMatchesAvailable, 40);
    // The areas request is still open, so the card shows loading with an empty list. The answer
    // below has to change both together.
    EXPECT_TRUE(cards[0]->options().isLoadingAreas);
    EXPECT_TRUE(cards[0]->options().focusAreas.isEmpty());

    repo->answerAreas(areasFor({"mid", "carry"}));
    drainEvents();
    // The cards are read again because this test does not claim that the widgets survive an areas
    // answer.
    ASSERT_EQ(view->cards().size(), 2);
    EXPECT_FALSE(view->cards()[0]->options().isLoadingAreas);
    EXPECT_EQ(view->cards()[0]->options().focusAreas, QStringList{"mid area. Keep it up."});
    EXPECT_EQ(view->cards()[1]->options().focusAreas, QStringList{"carry area. Keep it up."});
}

TEST_F(SuggestedGoalSettingTest, AMetaAnswerShowsInTheCardsWithoutANewBuild)
{
    performance.setStats(statsWith({share(60), share(40), {}, {}, {}}));
    make();
    repo->answerAreas(areasFor({"carry", "mid"}));
    drainEvents();
    // Taken after the areas answer has been worked in, so whatever that answer did to the cards is
    // over before the pointers are kept.
    const auto cards = view->cards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_TRUE(cards[0]->metaTiles().isEmpty());

    repo->answerMeta("1", metaFor("carry"));
    drainEvents();
    // Compares pointers: a rebuilt card would differ even with equal content.
    EXPECT_EQ(view->cards(), cards) << "the same cards";
    EXPECT_EQ(cards[0]->metaTiles().size(), 2);
    EXPECT_TRUE(cards[1]->metaTiles().isEmpty()) << "position 2 has not answered";
}

TEST_F(SuggestedGoalSettingTest, OneRoleGivesOneCardAndOneKeyInTheAreasRequest)
{
    performance.setStats(statsWith({{}, {}, share(100, {suggestedHero(2, 9)}), {}, {}}));
    make();
    EXPECT_EQ(cardTitles(), QStringList{"Offlane suggestions"});
    EXPECT_EQ(repo->metaPositions(), QStringList{"3"});
    ASSERT_EQ(repo->areas.size(), 1);
    EXPECT_EQ(repo->areas.first().roles, QStringList{"offlane"});
}

TEST_F(SuggestedGoalSettingTest, WithoutStatisticsTheLockedViewShowsAndOnlyTheSampleMetaIsAskedFor)
{
    // With no statistics there is no role to choose, so the view shows a fixed sample of carry and
    // mid. It asks for their meta without a rank and sends no areas request.
    make();
    EXPECT_TRUE(view->isLocked());
    EXPECT_EQ(cardTitles(), (QStringList{"Carry suggestions", "Mid suggestions"}));
    EXPECT_EQ(repo->metaPositions(), (QStringList{"1", "2"}));
    EXPECT_EQ(repo->meta.first().rank, std::nullopt);
    EXPECT_TRUE(repo->areas.isEmpty());
    for (const GoalSettingCard *card : view->cards()) {
        EXPECT_TRUE(card->options().heroes.isEmpty());
        EXPECT_EQ(card->options().focusAreas, SuggestedGoalSetting::kPlaceholderAreas);
        EXPECT_FALSE(card->options().isLoadingAreas);
        EXPECT_EQ(card->options().totalMatchesAvailable, 0);
        EXPECT_EQ(card->tryNextRow(), nullptr);
    }

    // Position 1 answers, position 2 fails: a later notification asks for position 2 only.
    repo->answerMeta("1", metaFor("carry"));
    repo->answerMeta("2", std::nullopt);
    drainEvents();
    EXPECT_EQ(view->cards()[0]->metaTiles().size(), 2) << "the sample shows the real carry meta";
    // Nothing changes in the data; the call serves as a notification. Position 1 is held and left
    // alone, while the failed position 2 is asked for again.
    performance.setStats(std::nullopt);
    drainEvents();
    EXPECT_EQ(repo->metaPositions(), (QStringList{"1", "2", "2"}));
    EXPECT_TRUE(repo->areas.isEmpty());

    // The statistics arrive: the normal fetch and the cards.
    performance.setStats(statsWith({share(30), {}, share(70), {}, {}}));
    drainEvents();
    EXPECT_FALSE(view->isLocked());
    EXPECT_EQ(cardTitles(), (QStringList{"Offlane suggestions", "Carry suggestions"}));
    EXPECT_EQ(repo->metaPositions(), (QStringList{"1", "2", "2", "3"})) << "carry's meta is held already";
    ASSERT_EQ(repo->areas.size(), 1);
    EXPECT_EQ(repo->areas.first().roles, (QStringList{"offlane", "carry"}));
}

TEST_F(SuggestedGoalSettingTest, ALockingCheckStatusShowsTheSampleButTheRealRolesAreStillFetched)
{
    struct Row {
        int status;
        bool locked;
    };
    for (const Row row : {Row{15, true}, Row{16, true}, Row{1, false}}) {
        SCOPED_TRACE(row.status);
        // The shares of 70 and 20 make offlane and mid the top roles, which differ from the
        // sample's carry and mid. That is how the checks tell the cards shown from the roles
        // requested.
        performance.setStats(statsWith({share(10), share(20), share(70), {}, {}}));
        setStatus(row.status);
        make();
        EXPECT_EQ(view->isLocked(), row.locked);
        const QStringList titles = row.locked ? QStringList{"Carry suggestions", "Mid suggestions"}
                                              : QStringList{"Offlane suggestions", "Mid suggestions"};
        EXPECT_EQ(cardTitles(), titles);
        ASSERT_FALSE(repo->areas.isEmpty());
        EXPECT_EQ(repo->areas.last().roles, (QStringList{"offlane", "mid"}));
        // Also proves that this round sent its own request: the repository is shared by the
        // rounds, and answerAreas() fails when its last call was already answered.
        repo->answerAreas(areasFor({"offlane", "mid"}));
        delete view->parentWidget();
        drainEvents();
    }
}

TEST_F(SuggestedGoalSettingTest, TheSameRolesAreAskedForAgainOnlyWhileTheirAreasAreIncomplete)
{
    const auto stats = statsWith({share(60), share(40), {}, {}, {}});
    performance.setStats(stats);
    make();
    ASSERT_EQ(repo->areas.size(), 1);
    repo->answerMeta("1", metaFor("carry"));
    repo->answerMeta("2", metaFor("mid"));
    // Two roles were asked for and one comes back, so the held areas are incomplete for mid.
    repo->answerAreas(areasFor({"carry"}));
    drainEvents();

    // Setting equal statistics notifies the view again. It repeats the whole areas request with
    // both roles, not just the missing one, but sends no meta request.
    performance.setStats(stats);
    drainEvents();
    ASSERT_EQ(repo->areas.size(), 2) << "mid is missing from the held areas: asked again";
    EXPECT_EQ(repo->areas.last().roles, (QStringList{"carry", "mid"}));
    EXPECT_EQ(repo->meta.size(), 2) << "both positions are held";
    repo->answerAreas(areasFor({"carry", "mid"}));
    drainEvents();

    performance.setStats(stats);
    drainEvents();
    EXPECT_EQ(repo->areas.size(), 2) << "same roles, areas held: nothing sent";
    EXPECT_EQ(repo->meta.size(), 2);

    // Other top roles are asked for although the held areas are complete for the old ones.
    performance.setStats(statsWith({share(60), share(10), share(30), {}, {}}));
    drainEvents();
    ASSERT_EQ(repo->areas.size(), 3);
    EXPECT_EQ(repo->areas.last().roles, (QStringList{"carry", "offlane"}));
    EXPECT_EQ(repo->metaPositions(), (QStringList{"1", "2", "3"}));
}

TEST_F(SuggestedGoalSettingTest, OnlyTheFirstCardCarriesTheComfortHeroesAnchor)
{
    // The label serves as the object name of the anchor widget, which lets findChild() look for it
    // inside a card.
    const QString key = GoalsTour::comfortHeroes().debugLabel();
    performance.setStats(statsWith({share(60, {suggestedHero(1, 30)}), share(40, {suggestedHero(8, 10)}), {}, {}, {}}));
    make();
    const auto cards = view->cards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->options().comfortHeroesKey, key);
    EXPECT_EQ(cards[1]->options().comfortHeroesKey, "");
    QObject *anchor = tour.anchors().element(GoalsTour::comfortHeroes());
    ASSERT_NE(anchor, nullptr);
    EXPECT_TRUE(cards[0]->isAncestorOf(qobject_cast<QWidget *>(anchor)));
    EXPECT_EQ(cards[1]->findChild<QWidget *>(key), nullptr);

    // The first view has to go before the locked one is made, otherwise its anchor would still be
    // registered and the last check would find it.
    delete view->parentWidget();
    performance.setStats(std::nullopt);
    make();
    ASSERT_TRUE(view->isLocked());
    for (const GoalSettingCard *card : view->cards()) {
        EXPECT_EQ(card->options().comfortHeroesKey, "");
        EXPECT_EQ(card->findChild<QWidget *>(key), nullptr);
    }
    EXPECT_EQ(tour.anchors().element(GoalsTour::comfortHeroes()), nullptr);
}

TEST_F(SuggestedGoalSettingTest, TheLockedViewTakesNoClicksOrHover)
{
    // Looks the tile up anew on each call, because every round has another view. The point (-1,
    // -1) reports a missing tile, so the round stops before clicking at a meaningless place.
    auto metaTileCenter = [this]() -> QPoint {
        const GoalHeroTile *tile = view->cards()[0]->metaTiles().value(0);
        return tile ? tile->mapTo(&window, tile->rect().center()) : QPoint(-1, -1);
    };
    struct Row {
        const char *name;
        bool locked;
    };
    // The unlocked round has to come first: status 15 stays set once given and would lock the
    // views after it. The locked round keeps the statistics of the first, so its lock comes from
    // the status alone.
    for (const Row row : {Row{"unlocked", false}, Row{"locked", true}}) {
        SCOPED_TRACE(row.name);
        openedHeroes.clear();
        if (!row.locked)
            performance.setStats(statsWith({share(60), share(40), {}, {}, {}}));
        else
            setStatus(15);
        make();
        ASSERT_EQ(view->isLocked(), row.locked);
        // In the first round this answers carry's request. In the second that call is already
        // answered, and the tiles come from the meta the provider holds.
        if (repo->meta.size() > 0 && repo->meta.first().done)
            repo->answerMeta("1", metaFor("carry"));
        drainEvents();
        const QPoint at = metaTileCenter();
        ASSERT_NE(at, QPoint(-1, -1));
        // Sent to the native window, so Qt looks for the widget under the pointer as it does for a
        // real mouse. Sending the event straight to the tile would bypass the lock under test.
        QTest::mouseMove(window.windowHandle(), at);
        drainEvents();
        EXPECT_EQ(view->cards()[0]->metaTiles()[0]->isHovered(), !row.locked);
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
        drainEvents();
        EXPECT_EQ(openedHeroes.size(), row.locked ? 0 : 1);
        delete view->parentWidget();
        drainEvents();
    }
}

TEST_F(SuggestedGoalSettingTest, CardsSitInARowOnADesktopWideWindowElseStacked)
{
    performance.setStats(statsWith({share(60), share(40), {}, {}, {}}));
    make(1000);
    EXPECT_FALSE(view->isRow());
    const auto cards = view->cards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_LT(cards[0]->geometry().bottom(), cards[1]->geometry().top());
    const int gap = zoomedPx(SuggestedGoalSetting::kCardGap);
    // QRect::bottom() is the last row inside the card, hence the extra 1. A card at top 0 with
    // height 300 has bottom 299; if the next starts at 320, the gap is 320 - 299 - 1 = 20. The
    // right edge below works the same way.
    EXPECT_EQ(cards[1]->geometry().top() - cards[0]->geometry().bottom() - 1, gap);

    window.resize(1300, 900);
    // The wrapper is not in a layout and does not follow the window, so it is resized by hand. The
    // same view then has to change from a stack to a row.
    view->parentWidget()->resize(window.size());
    drainEvents();
    EXPECT_TRUE(view->isRow());
    const auto row = view->cards();
    ASSERT_EQ(row.size(), 2);
    EXPECT_EQ(row[0]->geometry().top(), row[1]->geometry().top());
    EXPECT_EQ(row[1]->geometry().left() - row[0]->geometry().right() - 1, gap);
}

} // namespace
