/*
 * Builds provider trees from getAppProviders and checks which rows they hold, when a row comes
 * into being and how a sign-in change travels through them. A hand-driven sign-in object supplies
 * state, token and id. The repository factories given to the tree write down the token they were
 * called with, so a test sees builds and rebuilds as list entries. Changes go out through the
 * changed signal, and the tests drain the event loop before they compare what the providers hold.
 */
#include "root/app_providers.h"

#include "../core/navigation/navigation_test_support.h"

#include "core/auth/auth_source.h"
#include "presentation/providers/coach_callouts_provider.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/gsi_setup_provider.h"
#include "presentation/providers/lessons_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/providers/tour_provider.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <QPointer>

namespace kestrevan {
namespace {

// The fields are public so that a test can set up a restored session without a signal before the
// tree exists, or change one field and emit changed itself.
class FakeAuth final : public AuthSource {
public:
    AuthState currentState = AuthState::Unauthenticated;
    QString currentToken;
    QString currentSteamId;
    bool newSignup = false;

    AuthState state() const override { return currentState; }
    QString token() const override { return currentToken; }
    QString steamId() const override { return currentSteamId; }
    bool isNewSignup() const override { return newSignup; }

    // The three fields are written before changed is emitted, so a listener that reads them in its
    // slot sees the new token together with the id it belongs to.
    void signIn(const QString &token, const QString &steamId)
    {
        currentState = AuthState::Authenticated;
        currentToken = token;
        currentSteamId = steamId;
        emit changed();
    }
    // The id stays on purpose: after signIn("tok-1", "42") this leaves Unauthenticated, an empty
    // token and "42". That lets a test tell the rows that pass on the held id from the one that
    // blanks it.
    void signOutKeepingId()
    {
        currentState = AuthState::Unauthenticated;
        currentToken.clear();
        emit changed();
    }
};

// The tokens the controller built its goals data for.
struct CoachCalls {
    QStringList repositoryTokens;
};

// The factories capture this and the inputs hold the address of auth, so a tree must end before
// the fixture does. The tests keep their trees in local variables or temporaries, which satisfies
// that.
class AppProvidersTest : public ::testing::Test {
protected:
    // Customize runs after the defaults are in place, so a test can add to them or replace them.
    // Trees made in one test share auth and the token lists, so entries add up across trees.
    std::unique_ptr<ProviderTree> makeTree(std::function<void(AppProviderInputs &)> customize = {})
    {
        AppProviderInputs inputs;
        inputs.restoredAuth = &auth;
        // The token is noted and a null repository returned: the tests need to know when a build
        // was asked for and with which token, not what the repository does.
        inputs.coach.makeRepository = [this](const QString &token) {
            coach.repositoryTokens << token;
            return std::shared_ptr<GoalSettingsRepository>();
        };
        inputs.lessons = [this](const QString &token) {
            lessonTokens << token;
            return std::shared_ptr<LessonsRemoteDataSource>();
        };
        inputs.settings.makeRepository = [this](const QString &token) {
            settingsTokens << token;
            return std::shared_ptr<SettingsRepository>();
        };
        // An empty std::function tests false here; calling it would throw std::bad_function_call.
        if (customize)
            customize(inputs);
        return std::make_unique<ProviderTree>(getAppProviders(std::move(inputs)));
    }

    FakeAuth auth;
    CoachCalls coach;
    QStringList lessonTokens; // the tokens the lessons provider built its data source for
    QStringList settingsTokens; // the tokens the settings provider built its repository for
};

// The list comparison covers both length and position, so a row that is added, dropped or moved
// fails here. The first four rows go by named keys, the other eleven by their type.
TEST_F(AppProvidersTest, ListsTheFifteenProvidersInTheirOrder)
{
    auto tree = makeTree();
    const QList<QByteArray> expected{provider_keys::kCoachUpdaterService,
                                     provider_keys::kUpdateService,
                                     provider_keys::kBinaryUpdateService,
                                     provider_keys::kCoachPatchService,
                                     ProviderTree::keyOf<AuthSource>(),
                                     ProviderTree::keyOf<GsiSetupProvider>(),
                                     ProviderTree::keyOf<PerformanceProvider>(),
                                     ProviderTree::keyOf<ProfileProvider>(),
                                     ProviderTree::keyOf<GameAnalysisProvider>(),
                                     ProviderTree::keyOf<GoalSettingProvider>(),
                                     ProviderTree::keyOf<SettingsProvider>(),
                                     ProviderTree::keyOf<CoachCalloutsProvider>(),
                                     ProviderTree::keyOf<PGADetailProvider>(),
                                     ProviderTree::keyOf<LessonsProvider>(),
                                     ProviderTree::keyOf<TourProvider>()};
    EXPECT_EQ(tree->keys(), expected);
    // The restored sign-in provider is the one in the tree, and the tree never disposes it.
    EXPECT_EQ(&tree->read<AuthSource>(), &auth);
    // The tree goes first, so the next line uses auth after the tree's end. Ownership stays with
    // the fixture, which holds auth as a plain member.
    tree.reset();
    EXPECT_EQ(auth.state(), AuthState::Unauthenticated);
}

TEST_F(AppProvidersTest, TheTourKeepsItsFlagsInTheGivenStoreAndLogsToTheGivenAnalytics)
{
    // Declared before the tree, and so destroyed after it, because the tree's inputs hold a raw
    // pointer to this storage.
    test::SetupStore store;
    QStringList events;
    auto tree = makeTree([&](AppProviderInputs &inputs) {
        inputs.storage = store.storage.get();
        inputs.logTourEvent = [&events](const QString &name, const QVariantMap &) { events << name; };
    });
    auto &tour = tree->read<TourProvider>();
    ASSERT_TRUE(tour.maybeStart());
    // QStringList::value gives an empty string when nothing was logged, so a missing event shows
    // up as a mismatch and not as an index out of range.
    EXPECT_EQ(events.value(0), "tour_started");
    tour.skip();
    EXPECT_TRUE(tour.hasSeenTour());
    // A tree made later over the same store does not start the tour again.
    EXPECT_FALSE(makeTree([&](AppProviderInputs &inputs) { inputs.storage = store.storage.get(); })
                     ->read<TourProvider>()
                     .maybeStart());
}

// The session is written straight into the fields before the tree is made, with no changed signal.
// The providers must therefore pick it up when they are created, not through an update.
TEST_F(AppProvidersTest, ReadingTheControllerCreatesItsInputsAndStartsTheCoachForARestoredSession)
{
    auth.currentState = AuthState::Authenticated;
    auth.currentToken = "tok-1";
    auth.currentSteamId = "76561198000000001";
    auto tree = makeTree();

    auto &goals = tree->read<GoalSettingProvider>();
    // These checks come before any direct read of the same providers, since a read creates what it
    // returns and would make them pass for the wrong reason. The profile, which nothing has read,
    // shows that rows are created on demand.
    EXPECT_TRUE(tree->isCreated(ProviderTree::keyOf<PerformanceProvider>()));
    EXPECT_TRUE(tree->isCreated(ProviderTree::keyOf<GameAnalysisProvider>()));
    EXPECT_FALSE(tree->isCreated(ProviderTree::keyOf<ProfileProvider>()));
    EXPECT_EQ(goals.performance(), &tree->read<PerformanceProvider>());
    EXPECT_EQ(goals.gameAnalysis(), &tree->read<GameAnalysisProvider>());
    EXPECT_EQ(goals.steamId(), "76561198000000001");
    EXPECT_EQ(coach.repositoryTokens, QStringList{"tok-1"});

    // Reading the profile first creates the performance provider too, and wraps that one.
    auto fresh = makeTree();
    auto &profile = fresh->read<ProfileProvider>();
    EXPECT_EQ(profile.performance(), &fresh->read<PerformanceProvider>());
}

// The providers are read while signed out, so that they exist and can be reached by the change.
// Three notifications follow: a full sign-in, one with nothing changed, and one with only the
// new-signup flag changed.
TEST_F(AppProvidersTest, SignInChangeReachesEveryDependentAndNoChangeReachesNone)
{
    auto tree = makeTree();
    auto &performance = tree->read<PerformanceProvider>();
    auto &profile = tree->read<ProfileProvider>();
    auto &games = tree->read<GameAnalysisProvider>();
    auto &goals = tree->read<GoalSettingProvider>();
    auto &settings = tree->read<SettingsProvider>();
    auto &callouts = tree->read<CoachCalloutsProvider>();
    auto &detail = tree->read<PGADetailProvider>();
    auto &lessons = tree->read<LessonsProvider>();
    // Kept to compare with later: the test asks for a higher number after the change, not for an
    // exact step.
    const int profileGeneration = profile.generation();

    // Set before signIn, so that flag, token and id arrive in one notification. Set afterwards, it
    // would be a separate change, which the last part of this test expects to cost performance
    // another build.
    auth.newSignup = true;
    auth.signIn("tok-1", "42");
    test::drainEvents();
    EXPECT_EQ(performance.token(), "tok-1");
    EXPECT_EQ(performance.steamId(), "42");
    EXPECT_EQ(performance.dataStackBuilds(), 2);
    EXPECT_TRUE(profile.isSignedIn());
    EXPECT_EQ(profile.steamId(), "42");
    EXPECT_EQ(games.dataStackBuilds(), 2);
    EXPECT_EQ(goals.token(), "tok-1");
    // The list holds "tok-1" alone, so the factory was not called with the empty token while
    // signed out. The settings and lessons lists below show the same.
    EXPECT_EQ(coach.repositoryTokens, QStringList{"tok-1"});
    EXPECT_EQ(settings.token(), "tok-1");
    EXPECT_EQ(settingsTokens, QStringList{"tok-1"});
    EXPECT_EQ(callouts.token(), "tok-1");
    EXPECT_EQ(detail.dataStackBuilds(), 1);
    EXPECT_EQ(lessons.steamId(), "42");
    EXPECT_EQ(lessonTokens, QStringList{"tok-1"});
    EXPECT_GT(profile.generation(), profileGeneration);

    // The sign-in provider notifies with nothing changed: every update step runs, none rebuilds.
    const int generation = profile.generation();
    emit auth.changed();
    test::drainEvents();
    EXPECT_EQ(performance.dataStackBuilds(), 2);
    EXPECT_EQ(games.dataStackBuilds(), 2);
    EXPECT_EQ(settingsTokens, QStringList{"tok-1"});
    EXPECT_EQ(callouts.token(), "tok-1");
    EXPECT_EQ(detail.dataStackBuilds(), 1);
    EXPECT_EQ(lessonTokens, QStringList{"tok-1"});
    EXPECT_EQ(profile.generation(), generation);
    EXPECT_EQ(coach.repositoryTokens, QStringList{"tok-1"});

    // Only the new-signup flag changes: the performance provider alone rebuilds.
    auth.newSignup = false;
    emit auth.changed();
    test::drainEvents();
    // Up from 2 to 3 for the flag, while the token and id are the same as before.
    EXPECT_EQ(performance.dataStackBuilds(), 3);
    EXPECT_EQ(games.dataStackBuilds(), 2);
}

TEST_F(AppProvidersTest, SignOutClearsTheProfileWhileOthersKeepTheHeldSteamId)
{
    auth.currentState = AuthState::Authenticated;
    auth.currentToken = "tok-1";
    auth.currentSteamId = "42";
    auto tree = makeTree();
    auto &profile = tree->read<ProfileProvider>();
    auto &games = tree->read<GameAnalysisProvider>();
    // If the profile did not start signed in, finding it signed out later would prove nothing.
    ASSERT_TRUE(profile.isSignedIn());
    const int generation = profile.generation();

    auth.signOutKeepingId();
    test::drainEvents();
    EXPECT_FALSE(profile.isSignedIn());
    EXPECT_EQ(profile.steamId(), "") << "row 8 passes empty credentials whenever not signed in";
    EXPECT_GT(profile.generation(), generation);
    EXPECT_EQ(games.steamId(), "42") << "the other rows pass what the sign-in provider holds";
    EXPECT_FALSE(games.hasRepository()) << "no history is fetched without a session token";
}

// Signing in as "42" and then as "43" without a sign-out between them must give one repository per
// account, in that order.
TEST_F(AppProvidersTest, ControllerOnAnotherAccountForgetsAndClearsTheCoachPlayer)
{
    auto tree = makeTree();
    auto &goals = tree->read<GoalSettingProvider>();
    auth.signIn("tok-1", "42");
    test::drainEvents();
    auth.signIn("tok-2", "43");
    test::drainEvents();
    EXPECT_EQ(goals.steamId(), "43");
    EXPECT_EQ(goals.token(), "tok-2");
    // The inner parentheses keep the comma between the two tokens from splitting the macro's
    // arguments.
    EXPECT_EQ(coach.repositoryTokens, (QStringList{"tok-1", "tok-2"}));

    // A notification of the match history alone re-runs the controller's update with the same pair.
    tree->read<GameAnalysisProvider>().loadGameAnalysis("43");
    test::drainEvents();
    // Still two entries: the re-run saw "tok-2" and "43" again and did not call the factory a
    // third time.
    EXPECT_EQ(coach.repositoryTokens.size(), 2);
    EXPECT_EQ(goals.gameAnalysis(), &tree->read<GameAnalysisProvider>());
}

} // namespace
} // namespace kestrevan
