/*
 * Walks the GSI set-up screen through its dialogs as a user would: press a button, let the
 * provider work, then check which dialog, loader label and navigation follow. The fixture supplies
 * the provider, its storage and a folder tree; the class here adds a window, a folder picker with
 * scripted answers and a list of recorded navigations. A test calls open() first and then
 * alternates press() with showsDialog(), because the provider's steps finish only while the clock
 * is run. The cases cover an install found by the search, one picked by hand, a cancelled picker,
 * a failed store and a screen deleted in mid-search.
 */
#include "presentation/screens/onboarding/gsi_setup_screen.h"

#include "core/navigation/app_route_paths.h"
#include "core/services/coach/gsi/gsi_constants.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/custom_dialog.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/display/mark_loader.h"

#include "../../providers/gsi_setup_fixture.h"
#include "fake_file_picker.h"

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;
using Dialog = GsiSetupDialog;

namespace {

// The set-up screen in a window of its own over the provider fixture, with a folder picker the
// test answers and the navigations recorded.
class GsiSetupScreenTest : public GsiSetupFixture {
protected:
    // Builds the screen inside the window and returns once its first dialog is up. The ASSERT
    // leaves only this function, so a test that calls it goes on even when no dialog came.
    void open()
    {
        GsiSetupScreenServices services;
        services.provider = provider.get();
        services.picker = &picker;
        services.go = [this](const QString &location) { navigations.append(location); };
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        screen = new GsiSetupScreen(services, window.get());
        screen->resize(window->size());
        window->show();
        ASSERT_TRUE(waitUntil([&] { return screen->openDialog().has_value(); }));
    }

    // Waits (running the clock) until the screen shows `dialog`.
    bool showsDialog(Dialog dialog)
    {
        // Asks for both the screen's own record and an unclosed route, so that dialogTitle() and
        // press() can use route() as soon as this returns true.
        return runUntil([&] { return screen->openDialog() == dialog && route(); });
    }
    // The open dialog route (a closed one may linger until it is deleted).
    DialogRoute *route() const
    {
        for (DialogRoute *r : window->findChildren<DialogRoute *>())
            if (!r->isClosed())
                return r;
        return nullptr;
    }
    QString dialogTitle() const
    {
        // Needs an open route, so a test waits for a dialog before it asks for the title. A dialog
        // of another type gives an empty string.
        auto *frame = qobject_cast<NonDismissibleDialog *>(route()->dialog());
        return frame ? frame->body()->titleText()->text() : QString();
    }
    // Presses the button of the open dialog that reads `text`.
    void press(const QString &text)
    {
        DialogRoute *open = route();
        ASSERT_NE(open, nullptr);
        for (CustomButton *button : open->findChildren<CustomButton *>()) {
            if (button->text() == text) {
                button->activate();
                // Compares with the route held from before the press: null or the route of a
                // following dialog both count as gone. A button that leaves its dialog open fails
                // here.
                EXPECT_TRUE(waitUntil([&] { return route() != open; }));
                return;
            }
        }
        FAIL() << "no button " << qPrintable(text);
    }
    std::optional<QString> loaderLabel() const
    {
        // A missing loader and a loader without a label both give nullopt.
        return screen->loader() ? screen->loader()->label() : std::nullopt;
    }

    // Declared before the window and so destroyed after it: the screen holds a pointer to the
    // picker and its callback appends to navigations.
    FakeFilePicker picker;
    QStringList navigations;
    std::unique_ptr<QWidget> window;
    // The window owns the screen and one test deletes it early; a QPointer turns null then instead
    // of dangling.
    QPointer<GsiSetupScreen> screen;
};

TEST_F(GsiSetupScreenTest, AllowFindsTheGameInASecondLibraryAndFinishesOnTheProfile)
{
    const QString install = installInSecondLibrary();
    provider->setState(GsiSetupState::Success); // a later visit starts by asking again
    open();
    EXPECT_EQ(screen->openDialog(), Dialog::Permission);
    EXPECT_EQ(dialogTitle(), QStringLiteral("Allow file access"));
    EXPECT_EQ(provider->state(), GsiSetupState::PermissionRequired);
    EXPECT_EQ(route()->options().dismissible, false);

    press(QStringLiteral("Allow"));
    EXPECT_EQ(loaderLabel(), QStringLiteral("Looking for Dota 2"));
    // Stops the clock at one provider state so that the label of that step can be read; the next
    // run carries on from there.
    runUntil([&] { return provider->state() == GsiSetupState::CreatingConfig; });
    EXPECT_EQ(loaderLabel(), QStringLiteral("Writing the configuration file"));
    runUntil([&] { return provider->state() == GsiSetupState::Verifying; });
    EXPECT_EQ(loaderLabel(), QStringLiteral("Checking the setup"));
    ASSERT_TRUE(showsDialog(Dialog::Connected));
    EXPECT_EQ(loaderLabel(), std::nullopt);
    EXPECT_EQ(picker.requests(), 0); // found without asking
    EXPECT_NE(route()->findChild<GsiNotePanel *>(), nullptr);

    press(QStringLiteral("I understand"));
    EXPECT_EQ(navigations, QStringList{routes::performanceProfile});
    EXPECT_TRUE(storage->isGsiConfigured());
    EXPECT_EQ(storage->dotaInstallPath(), install);
    EXPECT_EQ(storage->gsiConfigPath(), GsiConstants::configFileFor(install));
    // Finishing puts the provider back to its first state, while the paths checked above stay in
    // storage.
    EXPECT_EQ(provider->state(), GsiSetupState::Initial);
}

// Two wrong folders come before the right one: the parent of the install, then the game folder
// inside it. Both lead to the same dialog, from which another pick is possible.
TEST_F(GsiSetupScreenTest, APickedParentFolderIsNotADotaFolderAndThePickedInstallConnects)
{
    open();
    press(QStringLiteral("Allow"));
    ASSERT_TRUE(showsDialog(Dialog::NotFound));
    EXPECT_EQ(dialogTitle(), QStringLiteral("Dota 2 not found"));
    // "Try again" runs the same search.
    press(QStringLiteral("Try again"));
    ASSERT_TRUE(showsDialog(Dialog::NotFound));

    // The game lies outside every Steam library, so it has to be picked.
    const QString install = QFileInfo(tree.makeDota(QStringLiteral("elsewhere/dota 2 beta"))).canonicalFilePath();
    // One level up: for ".../elsewhere/dota 2 beta" the picker answers ".../elsewhere".
    picker.answer(QFileInfo(install).path());
    press(QStringLiteral("Select folder"));
    ASSERT_TRUE(showsDialog(Dialog::NotADotaFolder));
    EXPECT_EQ(dialogTitle(), QStringLiteral("Not a Dota 2 folder"));
    EXPECT_FALSE(QFile::exists(GsiConstants::configFileFor(install)));

    // One level too deep this time, so being inside an install is not enough.
    picker.answer(install + QStringLiteral("/game"));
    press(QStringLiteral("Select again"));
    ASSERT_TRUE(showsDialog(Dialog::NotADotaFolder));

    picker.answer(install);
    press(QStringLiteral("Select again"));
    ASSERT_TRUE(showsDialog(Dialog::Connected));
    EXPECT_EQ(provider->dotaPath(), install);
    EXPECT_TRUE(QFile::exists(GsiConstants::configFileFor(install)));
    // One request for each of the three picks; "Allow" and "Try again" ask for no folder.
    EXPECT_EQ(picker.requests(), 3);
}

TEST_F(GsiSetupScreenTest, ACancelledPickerLeadsBackToNotFound)
{
    open();
    press(QStringLiteral("Allow"));
    ASSERT_TRUE(showsDialog(Dialog::NotFound));
    // nullopt is the answer of a picker closed without a choice.
    picker.answer(std::nullopt);
    press(QStringLiteral("Select folder"));
    ASSERT_TRUE(showsDialog(Dialog::NotFound));
    EXPECT_EQ(picker.requests(), 1);
}

TEST_F(GsiSetupScreenTest, AStoreFailureOnFinishShowsNotFoundAndStaysHere)
{
    installInSecondLibrary();
    open();
    press(QStringLiteral("Allow"));
    ASSERT_TRUE(showsDialog(Dialog::Connected));
    // Writes fail only from here on, so the set-up itself reaches Connected and the failure falls
    // on the button that finishes it.
    boxes.at(QStringLiteral("gsi_box"))->setFailWrites(true);
    press(QStringLiteral("I understand"));
    ASSERT_TRUE(showsDialog(Dialog::NotFound));
    EXPECT_TRUE(navigations.isEmpty());
    EXPECT_EQ(provider->state(), GsiSetupState::Error);
}

TEST_F(GsiSetupScreenTest, LeavingTheScreenDuringAStepOpensNoDialogLater)
{
    installInSecondLibrary();
    open();
    press(QStringLiteral("Allow"));
    // Makes sure that the search is still running when the screen goes away; after Success there
    // would be no step left to interrupt.
    ASSERT_EQ(provider->state(), GsiSetupState::Searching);
    delete screen.data();
    // The provider belongs to the fixture, not to the screen, so its work runs on to the end.
    ASSERT_TRUE(runUntil([&] { return provider->state() == GsiSetupState::Success; }));
    // Lets queued events run first, so that the null route below also rules out a dialog that was
    // about to open.
    drainEvents();
    EXPECT_EQ(route(), nullptr);
    EXPECT_TRUE(navigations.isEmpty());
}

} // namespace
