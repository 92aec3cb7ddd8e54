/*
 * Takes the game-state set-up through its states, once by searching for the game and once with a
 * folder chosen by hand. The search goes from Searching through CreatingConfig and Verifying to
 * Success, while a chosen folder starts at CreatingConfig; either can end in Error. Nothing is
 * recorded until confirmSuccess() is called in Success, which stores the result and resets the
 * provider. Provider calls report back through callbacks after pauses on a manual clock, so the
 * helpers run the clock and event loop until the callback comes.
 */
#include "gsi_setup_fixture.h"

#include "core/services/coach/gsi/gsi_constants.h"

#include <QDir>

using namespace kestrevan;
using namespace kestrevan::test;
using State = GsiSetupState;

namespace {

class GsiSetupProviderTest : public GsiSetupFixture {
protected:
    void grant()
    {
        bool done = false;
        provider->onPermissionGranted([&] { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
    }
    bool valid(const QString &folder)
    {
        // Empty until the callback runs, so an answer that never comes fails the test rather than
        // passing for a plain false.
        std::optional<bool> answer;
        provider->validateManualPath(folder, [&](bool value) { answer = value; });
        EXPECT_TRUE(runUntil([&] { return answer.has_value(); }));
        return answer.value_or(false);
    }
    void setupWith(const QString &folder)
    {
        bool done = false;
        provider->setupWithManualPath(folder, [&] { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
    }
};

TEST_F(GsiSetupProviderTest, FindsTheGameInASecondLibraryAndShowsEachStepForItsPause)
{
    const QString install = installInSecondLibrary();
    provider->startSetup();
    EXPECT_EQ(provider->state(), State::PermissionRequired);
    // Drops the PermissionRequired step, so that Searching becomes step 0 and the times below
    // count from it.
    steps.clear();

    grant();

    EXPECT_EQ(stepStates(), (QList<State>{State::Searching, State::CreatingConfig, State::Verifying, State::Success}));
    // The search shows for 500 ms, then writing and verifying for 300 ms each: 500, 800, 1100.
    EXPECT_EQ(msAt(1), 500);
    EXPECT_EQ(msAt(2), 800);
    EXPECT_EQ(msAt(3), 1100);
    EXPECT_EQ(provider->dotaPath(), install);
    EXPECT_EQ(provider->configPath(), GsiConstants::configFileFor(install));
    EXPECT_TRUE(QFile::exists(GsiConstants::configFileFor(install)));
    EXPECT_FALSE(storage->isGsiConfigured()); // recorded only by confirmSuccess
}

TEST_F(GsiSetupProviderTest, WithoutTheGameTheSearchEndsInErrorAfterItsPause)
{
    // No Steam folder was made in the temporary home, so there is nothing to find. Searching still
    // stays on show for its full pause before the error.
    grant();
    EXPECT_EQ(stepStates(), (QList<State>{State::Searching, State::Error}));
    EXPECT_EQ(msAt(1), 500);
    EXPECT_EQ(provider->dotaPath(), std::nullopt);

    // Trying again runs the same search.
    steps.clear();
    grant();
    EXPECT_EQ(stepStates(), (QList<State>{State::Searching, State::Error}));
}

TEST_F(GsiSetupProviderTest, OnlyTheInstallFolderItselfPassesTheCheck)
{
    const QString install = installInSecondLibrary();
    // The parent and the sub-folder are real folders around a valid install, so a check that
    // searched upwards or downwards would wrongly accept them.
    const struct {
        const char *name;
        QString folder;
        bool valid;
    } cases[] = {
        {"the install folder", install, true},
        {"its parent", QFileInfo(install).path(), false},
        {"its game sub-folder", install + QStringLiteral("/game"), false},
        {"a folder that does not exist", tree.path(QStringLiteral("nowhere")), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(valid(c.folder), c.valid) << c.name;
}

TEST_F(GsiSetupProviderTest, AChosenFolderIsKeptOnlyWhenItsConfigWasWritten)
{
    const QString install = installInSecondLibrary();
    // The game's cfg folder cannot be made: a file stands where it would go.
    const QString blocked = tree.makeDota(QStringLiteral("blocked/dota 2 beta"));
    tree.write(QStringLiteral("blocked/dota 2 beta/game/dota/cfg"), "not a folder");

    // The folder holds a game, so the failure comes from writing the config, after the 300 ms
    // pause. Neither path may be kept, or a later step could take a failed choice for a finished
    // one.
    setupWith(blocked);
    EXPECT_EQ(stepStates(), (QList<State>{State::CreatingConfig, State::Error}));
    EXPECT_EQ(msAt(1), 300);
    EXPECT_EQ(provider->dotaPath(), std::nullopt);
    EXPECT_EQ(provider->configPath(), std::nullopt);

    // The earlier error must not stop a second choice from running through to Success.
    steps.clear();
    setupWith(install);
    EXPECT_EQ(stepStates(), (QList<State>{State::CreatingConfig, State::Verifying, State::Success}));
    EXPECT_EQ(msAt(1), 300);
    EXPECT_EQ(msAt(2), 600);
    EXPECT_EQ(provider->dotaPath(), install);
    EXPECT_EQ(provider->configPath(), GsiConstants::configFileFor(install));
}

TEST_F(GsiSetupProviderTest, ConfirmSuccessStoresTheFourKeysInOrderThenResets)
{
    const QString install = installInSecondLibrary();
    EXPECT_FALSE(provider->confirmSuccess()); // nothing set up yet
    grant();
    ASSERT_EQ(provider->state(), State::Success);
    // Clears anything stored during the set-up, so the list below holds just what confirmSuccess()
    // writes.
    writes.clear();

    EXPECT_TRUE(provider->confirmSuccess());

    EXPECT_EQ(writes, (QStringList{"gsi_box:gsi_configured", "gsi_box:dota_install_path", "gsi_box:gsi_config_path",
                                   "gsi_box:gsi_setup_date"}));
    EXPECT_TRUE(storage->isGsiConfigured());
    EXPECT_EQ(storage->dotaInstallPath(), install);
    EXPECT_EQ(storage->gsiConfigPath(), GsiConstants::configFileFor(install));
    ASSERT_TRUE(storage->getGsiSetupDate().has_value());
    EXPECT_TRUE(QDateTime::fromString(*storage->getGsiSetupDate(), Qt::ISODateWithMs).isValid())
        << qPrintable(*storage->getGsiSetupDate());
    // The reset clears the provider's own copies of the paths; the stored ones, checked above,
    // remain.
    EXPECT_EQ(provider->state(), State::Initial);
    EXPECT_EQ(provider->dotaPath(), std::nullopt);
    EXPECT_EQ(provider->configPath(), std::nullopt);

    // Deleting the file undoes the set-up for the router.
    QFile::remove(GsiConstants::configFileFor(install));
    // The answer depends on the config file being there, not on the stored keys alone.
    EXPECT_FALSE(storage->isGsiConfigured());
}

TEST_F(GsiSetupProviderTest, ConfirmSuccessRefusesAnyOtherStateAndTurnsAStoreFailureIntoError)
{
    installInSecondLibrary();
    // setState() puts the provider in each state without running the steps before it. A refused
    // confirmation must leave that state alone and store nothing.
    for (State state : {State::Initial, State::PermissionRequired, State::Verifying, State::Error}) {
        provider->setState(state);
        EXPECT_FALSE(provider->confirmSuccess()) << qPrintable(gsiSetupStateName(state));
        EXPECT_EQ(provider->state(), state);
    }
    EXPECT_TRUE(writes.isEmpty());

    grant();
    ASSERT_EQ(provider->state(), State::Success);
    // Writes start to fail after Success is reached, so the failure falls on the recording and not
    // on the set-up.
    boxes.at(QStringLiteral("gsi_box"))->setFailWrites(true);
    steps.clear();
    EXPECT_FALSE(provider->confirmSuccess());
    EXPECT_EQ(stepStates(), QList<State>{State::Error});
    ASSERT_FALSE(errors.errors.isEmpty());
    EXPECT_EQ(errors.errors.last().reason, QStringLiteral("Local Storage Error - StorageService.markGsiConfigured"));
    EXPECT_FALSE(storage->isGsiConfigured());
}

TEST_F(GsiSetupProviderTest, ResetAndStartSetupAlwaysNotify)
{
    provider->startSetup();
    provider->startSetup();
    provider->reset();
    // The second startSetup() changes no state yet still notifies, hence PermissionRequired twice.
    EXPECT_EQ(stepStates(), (QList<State>{State::PermissionRequired, State::PermissionRequired, State::Initial}));
}

} // namespace

TEST(GsiSetupProviderAlone, WithoutAGameStateServiceEveryStepEndsInErrorAndNothingIsRecorded)
{
    ManualClock clock;
    GsiSetupProvider provider(GsiSetupProvider::Dependencies{nullptr, nullptr, &clock});
    bool granted = false;
    provider.onPermissionGranted([&] { granted = true; });
    // No event loop is needed here: moving the clock past the pause is enough to bring the
    // callback, which must come even though the step fails.
    clock.advance(GsiSetupProvider::kSearchPause);
    EXPECT_TRUE(granted);
    EXPECT_EQ(provider.state(), State::Error);

    std::optional<bool> valid;
    provider.validateManualPath(QStringLiteral("/games/dota 2 beta"), [&](bool answer) { valid = answer; });
    // Without a service the answer is false and comes before the call returns, with no move of the
    // clock.
    EXPECT_EQ(valid, false);

    bool written = false;
    provider.setupWithManualPath(QStringLiteral("/games/dota 2 beta"), [&] { written = true; });
    clock.advance(GsiSetupProvider::kWritePause);
    EXPECT_TRUE(written);
    EXPECT_EQ(provider.state(), State::Error);
    // Even when forced into Success, there is no finished set-up and no storage to record it in,
    // so confirming is refused.
    provider.setState(State::Success);
    EXPECT_FALSE(provider.confirmSuccess());
}
