/*
 * Drives the role picker through clicks, keys, statistics and tour steps, and checks the
 * selection, boxes, cards and data requests that result. The real goals provider sits between the
 * view and a recording repository, which holds meta and areas requests until a test answers them.
 * Box indices and meta positions differ: the boxes run carry, offlane, mid, soft support, hard
 * support, while their positions are 1, 3, 2, 4, 5. Some effects, such as the tour's own
 * selection, come with a later turn of the event loop, so tests drain events before checking them.
 */
#include "presentation/screens/goals/custom_goal_setting.h"

#include "core/theme/color_tokens.h"
#include "core/tour/tour_copy.h"
#include "core/tour/tour_stops.h"
#include "core/utils/responsive_util.h"
#include "data/repositories/goal_settings_repository.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/goals/goal_setting_card.h"

#include "wait.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestrevan;
using kestrevan::test::drainEvents;

namespace {

// Qt 6.4's list comparison reads a null buffer for an emptied list of plain values.
std::vector<int> items(const QList<int> &list)
{
    // The iterators are not ints, so the braces choose the range constructor and not a list of two
    // elements.
    return {list.begin(), list.end()};
}

// Records what the controller asks of the goals data and answers when told.
class RecordingGoalsRepository final : public GoalSettingsRepository {
public:
    // The role arrives as the text of its position, "1" for carry, and is stored as a number so
    // that `answerMeta` can find it.
    void fetchMetaData(bool, std::optional<int> playerRank, const QString &selectedRole, QObject *,
                       Done<GoalSettingsResult> done) override
    {
        metaPositions.append(selectedRole.toInt());
        metaRanks.append(playerRank);
        pendingMeta.append({selectedRole.toInt(), std::move(done)});
    }
    void fetchAreasToFocus(const QStringList &roles, const QString &, QObject *,
                           Done<std::optional<AreasToFocusResponse>> done) override
    {
        areaRequests.append(roles);
        pendingAreas.append(std::move(done));
    }
    // This method and the next ignore the request and do not call back; the tests here need no
    // answer from them.
    void analyzeSession(const QList<std::optional<BenchmarGCSModel>> &, const QList<MatchEndModel> &,
                        QObject *, Done<SessionAnalyticsResult>) override
    {
    }
    void fetchBenchmarkDataV2(qint64, qint64, const QString &, const QString &, QObject *,
                              Done<BenchmarkResult>) override
    {
    }

    // Answers the oldest open request for `position` and fails the test when there is none.
    void answerMeta(int position, const MetaDataModel &model)
    {
        for (qsizetype i = 0; i < pendingMeta.size(); ++i) {
            if (pendingMeta[i].first == position) {
                // Taken out of the list before the call, because `done` may lead to a new request
                // that appends to it. The return right after means the changed list is not walked
                // any further.
                auto done = pendingMeta.takeAt(i).second;
                done(GoalSettingsResult{model, std::nullopt});
                return;
            }
        }
        ADD_FAILURE() << "no meta request for position " << position;
    }
    // Answers the oldest open request whatever its roles, so answers follow the order of the
    // clicks. The assertion leaves just this helper, not the calling test.
    void answerAreas(const AreasToFocusResponse &response)
    {
        ASSERT_FALSE(pendingAreas.isEmpty());
        auto done = pendingAreas.takeFirst();
        done(response);
    }

    // These three lists keep everything that was asked, while the pending lists shrink as answers
    // go out. Checks on requests therefore still hold after an answer.
    QList<int> metaPositions;
    QList<std::optional<int>> metaRanks;
    QList<QStringList> areaRequests;
    QList<QPair<int, Done<GoalSettingsResult>>> pendingMeta;
    QList<Done<std::optional<AreasToFocusResponse>>> pendingAreas;
};

RoleHeroStatsModel hero(qint64 id, qint64 games, double winRate)
{
    RoleHeroStatsModel h;
    h.heroId = id;
    h.gamesPlayed = games;
    h.winRate = winRate;
    return h;
}

RoleStatsModel roleStats(qint64 games, QList<RoleHeroStatsModel> heroes)
{
    RoleStatsModel stats;
    stats.games = games;
    stats.heroes = std::move(heroes);
    return stats;
}

class CustomGoalSettingTest : public ::testing::Test {
protected:
    CustomGoalSettingTest()
    {
        freshGoals();
        // The responsive size is shared between tests. 1440 by 900 gives the desktop layout, and
        // the destructor restores the initial size so that the narrow test does not affect later
        // ones.
        responsive().init(QSizeF(1440, 900));
        host.resize(1440, 900);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        // Created first and placed above the view, so it is the control that focus goes back to
        // when the grid is left with arrow up.
        before = new QLineEdit(&host);
        layout->addWidget(before);
    }
    ~CustomGoalSettingTest() override
    {
        // The view goes before the shared size changes, so it does not react to the reset.
        // Deleting a null pointer does nothing, which covers tests that built no view or cleared
        // the pointer themselves.
        delete view;
        responsive().init(QSizeF(ResponsiveUtil::kInitialWidth, ResponsiveUtil::kInitialHeight));
    }

    // A signed-in controller over a new recording repository.
    void freshGoals()
    {
        // Replaced before the provider is built, because the factory below returns whatever `repo`
        // holds when it is called. Test and provider then share the same recorder.
        repo = std::make_shared<RecordingGoalsRepository>();
        GoalSettingProvider::CoachControl control;
        control.makeRepository = [this](const QString &) -> std::shared_ptr<GoalSettingsRepository> {
            return repo;
        };
        goals = std::make_unique<GoalSettingProvider>(control);
        goals->updateAuth(QStringLiteral("token"), QStringLiteral("76561198000000001"));
    }

    // With `show` false the host stays hidden and no events are drained, so a test can look at the
    // view before its first deferred step runs.
    CustomGoalSetting &make(bool show = true)
    {
        GoalsContext context;
        context.goals = goals.get();
        context.performance = &performance;
        context.tour = &tour;
        view = new CustomGoalSetting(context, &host);
        CustomGoalSetting::CardHooks hooks;
        hooks.logEvent = [this](const QString &name, const QVariantMap &) { events.append(name); };
        // Answers at once with no file, so the cards do not depend on loading one.
        hooks.tryNextLoader = [](const QString &, QObject *,
                                 std::function<void(std::optional<SimilarHeroesFile>)> done) {
            done(std::nullopt);
        };
        view->setCardHooks(hooks);
        host.layout()->addWidget(view);
        if (show) {
            host.show();
            drainEvents();
        }
        return *view;
    }

    // Finds the box by object name and sends a real mouse click to its centre, so the box's own
    // event handling is tested too.
    void click(int index)
    {
        QWidget *box = view->findChild<QWidget *>(QStringLiteral("goal_role_box_%1").arg(index));
        ASSERT_NE(box, nullptr) << index;
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    }

    void focusGrid()
    {
        // A widget reports focus only while its window is active, so the window is activated and
        // awaited before the grid takes focus.
        host.activateWindow();
        QApplication::setActiveWindow(&host);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        view->roleGrid()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(view->roleGrid()->hasFocus());
    }

    // Sends a key to the grid; true when the grid kept it.
    bool press(int key, bool autoRepeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(view->roleGrid(), &event);
        // Qt passes an ignored key press on to the parent, which may accept it, so acceptance
        // alone does not prove that the grid kept the key. `reachedParent` is not cleared here:
        // after a key that passes on, the test must reset it or the next press also reads as
        // refused.
        return event.isAccepted() && !reachedParent;
    }

    std::shared_ptr<RecordingGoalsRepository> repo;
    std::unique_ptr<GoalSettingProvider> goals;
    PerformanceProvider performance;
    TourProvider tour{nullptr, [](const QString &, const QVariantMap &) {}};
    QWidget host;
    QLineEdit *before = nullptr;
    CustomGoalSetting *view = nullptr;
    bool reachedParent = false;
    QStringList events;
};

TEST(CustomRoleModel, TheFiveRolesKeepTheGridOrderAndRoundTheHeroesMeanWinRate)
{
    RoleDistributionModel distribution;
    distribution.mid = roleStats(12, {hero(1, 6, 50), hero(2, 6, 55)}); // 52.5 -> 53
    // A mean of 52.4 rounds down to 52. Offlane below has three games but no heroes, so its mean
    // over nothing must read as 0%.
    distribution.hardSupport = roleStats(4, {hero(3, 4, 52.4)});
    distribution.offlane = roleStats(3, {});

    const QList<RoleModel> roles = buildRoleListFromDistribution(distribution);
    ASSERT_EQ(roles.size(), 5);
    // The grid order differs from the order in which the fields are filled above, and it puts
    // offlane before mid.
    const QStringList keys{"carry", "offlane", "mid", "soft_support", "hard_support"};
    const QStringList names{"Carry", "Offlane", "Mid", "Soft support", "Hard support"};
    const QStringList stats{"0G  0%", "3G  0%", "12G  53%", "0G  0%", "4G  52%"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(roles[i].key, keys[i]);
        EXPECT_EQ(roles[i].displayName(), names[i]);
        EXPECT_EQ(roles[i].statLine(), stats[i]) << qPrintable(keys[i]);
        EXPECT_TRUE(SvgIcon::exists(roles[i].iconPath)) << qPrintable(roles[i].iconPath);
    }
    EXPECT_EQ(roles[2].heroes.size(), 2);

    // Having no distribution at all must read the same as having roles without games.
    for (const RoleModel &role : buildRoleListFromDistribution(std::nullopt)) {
        EXPECT_EQ(role.statLine(), "0G  0%");
        EXPECT_TRUE(role.heroes.isEmpty());
    }
}

TEST_F(CustomGoalSettingTest, TheHeaderAndThePlaceholderSayWhatToDo)
{
    make();
    QStringList texts;
    for (const DisplayText *t : view->findChildren<DisplayText *>())
        texts.append(t->text());
    EXPECT_TRUE(texts.contains("Select roles"));
    EXPECT_TRUE(texts.contains("Pick up to two and we'll build your strategy around them."));
    EXPECT_TRUE(texts.contains(CustomGoalSetting::kDescription));
    // The placeholder exists only while nothing is selected, and the checks below dereference it.
    ASSERT_NE(view->placeholder(), nullptr);
    EXPECT_EQ(view->placeholder()->height(), 500);
    EXPECT_EQ(view->placeholder()->width(), view->width());
    EXPECT_EQ(view->placeholder()->findChild<DisplayText *>()->text(), "Select a role to see your strategy.");
    EXPECT_TRUE(view->cards().isEmpty());
}

TEST_F(CustomGoalSettingTest, TapsFollowTheSelectionRuleAndAskForMetaAndAreas)
{
    struct Row {
        const char *name;
        QList<int> taps;
        QList<int> selection;
        QList<int> metaPositions;        // all meta requests, in order
        QList<QStringList> areaRequests; // all areas requests, in order
    };
    // In the first row, box 1 is tapped while 0 and 2 are selected, so 0, the oldest, drops out
    // and {2, 1} stays. Each pick asks meta for that role's position, here 1, 2 and 3, and a
    // removal asks for none. Areas are asked after each change for the whole selection in pick
    // order, unless it is empty.
    const Row rows[] = {
        {"third pick drops the oldest",
         {0, 2, 1},
         {2, 1},
         {1, 2, 3},
         {{"carry"}, {"carry", "mid"}, {"mid", "offlane"}}},
        {"removal asks areas for the rest, no meta",
         {0, 2, 0},
         {2},
         {1, 2},
         {{"carry"}, {"carry", "mid"}, {"mid"}}},
        // The emptied selection's request has no roles, which the controller drops.
        {"emptied", {3, 3}, {}, {4}, {{"soft_support"}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The old view points at the provider that `freshGoals` replaces, so it has to go first.
        delete view;
        freshGoals();
        make();
        for (int tap : row.taps)
            click(tap);
        EXPECT_EQ(items(view->selectedRoles()), items(row.selection));
        EXPECT_EQ(items(repo->metaPositions), items(row.metaPositions));
        EXPECT_EQ(repo->areaRequests, row.areaRequests);
        EXPECT_EQ(view->cards().size(), row.selection.size());
        EXPECT_EQ(view->placeholder() != nullptr, row.selection.isEmpty());
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(view->roleBox(i)->isSelected(), row.selection.contains(i)) << i;
    }
}

TEST_F(CustomGoalSettingTest, MetaIsAskedWithThePlayersRank)
{
    PlayerStatsResponseModel stats;
    stats.rankInfo = 54;
    performance.setStats(stats);
    make();
    click(4);
    ASSERT_EQ(repo->metaRanks.size(), 1);
    EXPECT_EQ(repo->metaRanks[0], 54);
    EXPECT_EQ(items(repo->metaPositions), std::vector<int>{5});

    // The rank is read for each request, so once the statistics are gone the next pick asks
    // without one.
    performance.setStats(std::nullopt);
    click(2);
    EXPECT_EQ(repo->metaRanks.value(1), std::nullopt);
}

TEST_F(CustomGoalSettingTest, ABoxOutsideTheGridIsRefused)
{
    make();
    // 5 is the first index past the last box and -1 the one before the first. The refusal must
    // come before the selection changes or a request is made.
    EXPECT_THROW(view->onRoleTap(5), std::invalid_argument);
    EXPECT_THROW(view->onRoleTap(-1), std::invalid_argument);
    EXPECT_TRUE(view->selectedRoles().isEmpty());
    EXPECT_TRUE(repo->areaRequests.isEmpty());
}

TEST_F(CustomGoalSettingTest, ArrowKeysWrapEnterAndSpaceToggleAndOtherKeysPassOn)
{
    make();
    // Sits on the view, an ancestor of the grid, so a key press seen here is one the grid passed
    // on. Returning false lets the event continue on its way.
    struct Spy final : QObject {
        bool *flag;
        explicit Spy(bool *f) : flag(f) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress)
                *flag = true;
            return false;
        }
    } spy(&reachedParent);
    view->installEventFilter(&spy);
    focusGrid();

    EXPECT_EQ(view->focusedIndex(), 0);
    EXPECT_TRUE(press(Qt::Key_Left));
    EXPECT_EQ(view->focusedIndex(), 4) << "left from carry wraps to hard support";
    EXPECT_TRUE(press(Qt::Key_Right));
    EXPECT_EQ(view->focusedIndex(), 0) << "right from hard support wraps to carry";

    EXPECT_TRUE(press(Qt::Key_Right));
    // Repeats of a held key are passed on without moving the cursor. The flag is cleared between
    // the two presses so that each one is judged by itself.
    EXPECT_FALSE(press(Qt::Key_Right, true));
    reachedParent = false;
    EXPECT_FALSE(press(Qt::Key_Right, true));
    reachedParent = false;
    EXPECT_EQ(view->focusedIndex(), 1) << "holding the key moves one box";

    EXPECT_TRUE(press(Qt::Key_Space));
    EXPECT_EQ(items(view->selectedRoles()), std::vector<int>{1});
    EXPECT_TRUE(press(Qt::Key_Space));
    EXPECT_TRUE(view->selectedRoles().isEmpty()) << "space on a selected box deselects it";
    EXPECT_TRUE(press(Qt::Key_Return));
    EXPECT_EQ(items(view->selectedRoles()), std::vector<int>{1});
    // Qt reports the keypad key as `Key_Enter` and the main one as `Key_Return`; only the latter
    // toggles a box.
    EXPECT_FALSE(press(Qt::Key_Enter)) << "the keypad Enter is not the main Enter";
    reachedParent = false;
    EXPECT_EQ(items(view->selectedRoles()), std::vector<int>{1});

    EXPECT_FALSE(press(Qt::Key_Down));
    EXPECT_TRUE(reachedParent) << "arrow down passes on";
    reachedParent = false;
    EXPECT_EQ(view->focusedIndex(), 1);
    EXPECT_TRUE(view->roleGrid()->hasFocus());

    // Unlike arrow down, this key is kept by the grid, which moves the focus itself.
    EXPECT_TRUE(press(Qt::Key_Up));
    EXPECT_TRUE(before->hasFocus()) << "arrow up moves focus to the control before the grid";
    // The spy lives on this stack frame, while the view lasts until the fixture is destroyed.
    view->removeEventFilter(&spy);
}

TEST_F(CustomGoalSettingTest, BoxStatesShowSelectionAndTheCursorOnlyWhileTheGridHasFocus)
{
    make();
    focusGrid();
    // The cursor goes from 0 to 1 by key, to 3 by the click that also selects it, and to 2 by
    // arrow left. Box 2 then has just the cursor and box 3 just the selection.
    press(Qt::Key_Right);
    click(3); // a click moves the cursor to the box it selects
    EXPECT_EQ(view->focusedIndex(), 3);
    press(Qt::Key_Left);

    struct Row {
        int index;
        QRgb fill;
        QRgb border;
    };
    // Cursor and selection share the accent border, so the fill is what tells them apart.
    const Row focused[] = {
        {2, tokens::surfaceRaised, tokens::accent},     // cursor
        {3, tokens::surfaceAccentTint, tokens::accent}, // selected
        {0, tokens::surfaceRaised, tokens::border},     // neither
    };
    for (const Row &row : focused) {
        EXPECT_EQ(view->roleBox(row.index)->fillColor(), row.fill) << row.index;
        EXPECT_EQ(view->roleBox(row.index)->borderColor(), row.border) << row.index;
    }
    // Once focus leaves the grid, the cursor's border goes and the selection's border stays.
    before->setFocus();
    EXPECT_FALSE(view->roleBox(2)->isHighlighted());
    EXPECT_EQ(view->roleBox(2)->borderColor(), tokens::border) << "no cursor without focus";
    EXPECT_EQ(view->roleBox(3)->borderColor(), tokens::accent);
}

TEST_F(CustomGoalSettingTest, StatLinesFollowTheStatistics)
{
    make();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(view->roleBox(i)->statLine(), "0G  0%") << "no statistics";

    PlayerStatsResponseModel stats;
    RoleDistributionModel distribution;
    distribution.carry = roleStats(20, {hero(1, 20, 61)});
    stats.roleDistribution = distribution;
    stats.totalMatchesAvailable = 40;
    performance.setStats(stats);
    // Checked right after `setStats` without draining events, so the boxes must follow the change
    // at once.
    EXPECT_EQ(view->roleBox(0)->statLine(), "20G  61%");
    EXPECT_EQ(view->roleBox(0)->name(), "Carry");
    EXPECT_EQ(view->roleBox(3)->name(), "Soft support");
    EXPECT_EQ(view->roleBox(3)->statLine(), "0G  0%");
}

TEST_F(CustomGoalSettingTest, ARoleWithoutGamesShowsTheComfortFallbackWhenItsMetaArrives)
{
    make();
    click(0);
    ASSERT_EQ(view->cards().size(), 1);
    GoalSettingCard *card = view->cards().first();
    EXPECT_EQ(view->roleBox(0)->statLine(), "0G  0%");
    EXPECT_TRUE(card->metaTiles().isEmpty());

    MetaDataModel meta;
    // Four hero ids under the carry key must become four tiles. The answer below goes to position
    // 1, which is carry.
    meta.metaHeroes.insert(QStringLiteral("carry"), {"1", "8", "6", "44"});
    repo->answerMeta(1, meta);
    drainEvents();
    ASSERT_EQ(view->cards().size(), 1);
    EXPECT_EQ(view->cards().first(), card) << "the meta answer needs no new card";
    EXPECT_EQ(card->metaTiles().size(), 4);
    EXPECT_EQ(card->options().totalMatchesAvailable, 0);
    EXPECT_NE(card->comfortSection(), nullptr);
}

TEST_F(CustomGoalSettingTest, CardsShowTheAreasOfTheirRoleAndLoadingWhileAsked)
{
    make();
    click(0);
    click(2);
    ASSERT_EQ(view->cards().size(), 2);
    EXPECT_TRUE(view->cards()[0]->options().isLoadingAreas);

    AreasToFocusResponse response;
    response.goals.insert(QStringLiteral("carry"), RoleGoals{{"Farm faster."}, 10, true});
    response.success = true;
    // The two clicks left two requests open, and both are answered so that none remains to keep
    // the cards loading.
    repo->answerAreas(response); // the first request (carry)
    repo->answerAreas(response); // the second (carry, mid)
    drainEvents();
    ASSERT_EQ(view->cards().size(), 2);
    EXPECT_FALSE(view->cards()[0]->options().isLoadingAreas);
    EXPECT_EQ(view->cards()[0]->options().focusAreas, QStringList{"Farm faster."});
    EXPECT_TRUE(view->cards()[1]->options().focusAreas.isEmpty()) << "no entry for mid";
    EXPECT_EQ(view->cards()[1]->options().role, "mid");
}

TEST_F(CustomGoalSettingTest, TourStopElevenSelectsCarryAfterTheNextFrame)
{
    // The copy may already be loaded in this process. `answered` turns true when loading ends,
    // whether or not it brought an error.
    if (!TourCopy::isLoaded()) {
        bool answered = false;
        TourCopy::load(nullptr, [&](const std::exception_ptr &) { answered = true; });
        ASSERT_TRUE(kestrevan::test::waitUntil([&] { return answered; }));
    }
    // Ties the constant to the tour itself: the stop that the view reacts to must be the one
    // anchored on the carry box.
    ASSERT_TRUE(kTourStops()
                    .at(CustomGoalSetting::kCarrySelectorStop)
                    .anchorKeys()
                    .contains(GoalsTour::customCarrySelector()));
    make();
    EXPECT_EQ(tour.anchors().element(GoalsTour::customCarrySelector()), view->roleBox(0));
    // Mid and then offlane fill both places, so when the tour picks carry it has to drop mid: {2,
    // 1} becomes {1, 0}.
    click(2);
    click(1);
    ASSERT_TRUE(tour.maybeStart());
    while (tour.stopIndex() < CustomGoalSetting::kCarrySelectorStop - 1)
        tour.next();
    drainEvents();
    EXPECT_EQ(items(view->selectedRoles()), (std::vector<int>{2, 1})) << "nothing before stop 11";

    // The pick is put off to a later turn of the event loop, so the selection is checked both
    // before and after the drain.
    tour.next();
    ASSERT_EQ(tour.stopIndex(), 11);
    EXPECT_EQ(items(view->selectedRoles()), (std::vector<int>{2, 1})) << "not before the next frame";
    drainEvents();
    EXPECT_EQ(items(view->selectedRoles()), (std::vector<int>{1, 0}));
    EXPECT_EQ(repo->metaPositions.last(), 1);
    EXPECT_EQ(repo->areaRequests.last(), (QStringList{"offlane", "carry"}));

    ASSERT_EQ(view->cards().size(), 2);
    GoalSettingCard *first = view->cards().first();
    EXPECT_EQ(first->options().role, "offlane");
    // Mid is gone, so offlane's card is now the first and must hold the anchors for both keys. The
    // second card must have neither.
    for (const TourAnchorKey &key : {GoalsTour::metaPicks(), GoalsTour::areasToFocus()}) {
        auto *element = qobject_cast<QWidget *>(tour.anchors().element(key));
        ASSERT_NE(element, nullptr) << key.debugLabel().toStdString();
        EXPECT_TRUE(first->isAncestorOf(element)) << key.debugLabel().toStdString();
        EXPECT_EQ(view->cards()[1]->findChild<QWidget *>(key.debugLabel()), nullptr) << "first card only";
    }
    EXPECT_TRUE(view->cards()[1]->options().metaPicksKey.isEmpty());
    EXPECT_TRUE(first->options().comfortHeroesKey.isEmpty());

    // Carry already picked: the stop changes nothing.
    const auto requests = repo->areaRequests.size();
    // Going back and forward enters the stop again. An ordinary tap would now deselect carry, so
    // the view has to see that it is already picked and make no request.
    tour.back();
    tour.next();
    drainEvents();
    EXPECT_EQ(items(view->selectedRoles()), (std::vector<int>{1, 0}));
    EXPECT_EQ(repo->areaRequests.size(), requests);
}

TEST_F(CustomGoalSettingTest, AViewGoneBeforeTheNextFrameIsLeftAlone)
{
    make();
    ASSERT_TRUE(tour.maybeStart());
    // Ends on the carry stop with events not yet drained, so the view's selection is still waiting
    // to run.
    while (tour.stopIndex() < CustomGoalSetting::kCarrySelectorStop)
        tour.next();
    // The waiting step must not touch the deleted view when events are drained. Clearing the
    // pointer keeps the destructor from deleting the view a second time.
    delete view;
    view = nullptr;
    drainEvents();
    EXPECT_TRUE(repo->areaRequests.isEmpty());
}

TEST_F(CustomGoalSettingTest, TheCarrySelectionWaitsForAViewBuiltDuringStopEleven)
{
    ASSERT_TRUE(tour.maybeStart());
    while (tour.stopIndex() < CustomGoalSetting::kCarrySelectorStop)
        tour.next();
    // The tour is already on the carry stop, so a new view has to check the current stop and not
    // just later changes. Not draining events here lets the test see the empty selection first.
    make(false);
    EXPECT_TRUE(view->selectedRoles().isEmpty());
    drainEvents();
    EXPECT_EQ(items(view->selectedRoles()), std::vector<int>{0});
}

TEST_F(CustomGoalSettingTest, DesktopCardsTakeFortyPercentAloneAndHalfTheRowTogether)
{
    make();
    click(0);
    drainEvents();
    ASSERT_EQ(view->cards().size(), 1);
    EXPECT_EQ(view->cards()[0]->width(), 576) << "40 % of a 1440-wide window";

    click(2);
    drainEvents();
    ASSERT_EQ(view->cards().size(), 2);
    const QWidget *a = view->cards()[0];
    const QWidget *b = view->cards()[1];
    EXPECT_NEAR(a->width(), b->width(), 1);
    EXPECT_EQ(a->y(), b->y());
    // The gap is 24, so two cards on a 1440-wide row get (1440 - 24) / 2 = 708 each. The widths
    // may be off by one pixel, the gap may not.
    EXPECT_EQ(b->x() - (a->x() + a->width()), 24);
    EXPECT_NEAR(a->width() + b->width() + 24, view->width(), 1);
}

TEST_F(CustomGoalSettingTest, NarrowLayoutsStackTheCardsAndCloseTheGrid)
{
    // Set before the view is built, so the view starts out in the narrow layout.
    responsive().init(QSizeF(900, 900));
    host.resize(900, 900);
    make();
    EXPECT_FALSE(view->isDesktopLayout());
    click(0);
    click(2);
    drainEvents();
    ASSERT_EQ(view->cards().size(), 2);
    const QWidget *a = view->cards()[0];
    const QWidget *b = view->cards()[1];
    EXPECT_EQ(a->x(), b->x());
    EXPECT_EQ(a->width(), view->width());
    // The gap of 24 between cards stays but now runs vertically, while the gap between role boxes
    // is 8 instead of the desktop's 16.
    EXPECT_EQ(b->y() - (a->y() + a->height()), 24);
    EXPECT_EQ(view->roleBox(1)->x() - (view->roleBox(0)->x() + view->roleBox(0)->width()), 8);
}

TEST_F(CustomGoalSettingTest, DesktopGridBoxesAreEqualAndSixteenApart)
{
    make();
    const int width = view->roleBox(0)->width();
    for (int i = 1; i < 5; ++i) {
        // A row does not always divide into five equal whole-pixel widths, hence the tolerance of
        // one; the gaps must match exactly.
        EXPECT_NEAR(view->roleBox(i)->width(), width, 1) << i;
        EXPECT_EQ(view->roleBox(i)->x() - (view->roleBox(i - 1)->x() + view->roleBox(i - 1)->width()), 16)
            << i;
    }
}

TEST_F(CustomGoalSettingTest, TheSelectionLastsWhileTheViewIsHidden)
{
    make();
    click(0);
    view->hide();
    // Called directly, because a hidden view gets no clicks. The pick must count at once, and its
    // card must be visible when the view returns.
    view->onRoleTap(4);
    view->show();
    drainEvents();
    EXPECT_EQ(items(view->selectedRoles()), (std::vector<int>{0, 4}));
    ASSERT_EQ(view->cards().size(), 2);
    EXPECT_TRUE(view->cards()[1]->isVisible());
}

} // namespace
