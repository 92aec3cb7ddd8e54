/*
 * Drives the login screen through its own buttons and through states pushed straight into the auth
 * provider, then checks what the user sees and where the screen leads. The fixture stands in for
 * the outside world: flags such as browserOpens and gsiConfigured steer it, and lists such as
 * events, opened and went record the effects. The screen follows the provider's state, swapping
 * its view, error text and buttons. Part of that happens through queued events, so many checks
 * come after drainEvents().
 */
#include "sign_in_screen_fixture.h"

#include "core/config/app_config.h"
#include "presentation/screens/auth/login_screen.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/motion/cross_fade_switcher.h"
#include "presentation/widgets/status/empty_state.h"

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

class LoginScreenTest : public SignInScreenFixture {
protected:
    LoginScreen *screen = nullptr;

    // May be called again within a test; `screen` then points to the newest one.
    void build() { screen = show(new LoginScreen(services())); }
    // The error widget does not exist while there is no error, which reads here as an empty
    // string.
    QString errorShown() const { return screen->errorText() ? screen->errorText()->text() : QString(); }
};

// The pending link lives in the provider and the "copied" confirmation in the screen. That is why
// a fresh screen still offers the copy button but shows no confirmation.
TEST_F(LoginScreenTest, ABrowserThatDoesNotOpenOffersTheLinkAndTheConfirmationOutlivesANewError)
{
    // Has to be set before the sign-in button is pressed, since the failed opening is what brings
    // up the copy button.
    browserOpens = false;
    build();
    EXPECT_EQ(screen->errorText(), nullptr);
    screen->signInButton()->activate();
    drainEvents();
    EXPECT_EQ(events, QStringList{"b_signin"});
    EXPECT_TRUE(errorShown().startsWith("Couldn't open your browser for Steam sign-in."));
    ASSERT_NE(screen->copyLinkButton(), nullptr);
    EXPECT_EQ(screen->linkCopiedText(), nullptr);

    screen->copyLinkButton()->activate();
    EXPECT_EQ(clipboard, provider->pendingSignInUrl().value_or(QString()));
    // Guards the comparison above, which would also hold if there were no pending link and the
    // clipboard were empty.
    EXPECT_TRUE(clipboard.contains("/auth/steam/login?state="));
    EXPECT_TRUE(screen->linkCopied());
    ASSERT_NE(screen->linkCopiedText(), nullptr);
    EXPECT_EQ(screen->linkCopiedText()->text(), LoginScreen::kLinkCopied);

    // Another failed attempt: a new link, the confirmation still beside the button.
    screen->signInButton()->activate();
    drainEvents();
    ASSERT_NE(screen->copyLinkButton(), nullptr);
    EXPECT_NE(screen->linkCopiedText(), nullptr);

    // A screen built from scratch starts without it.
    auto *fresh = show(new LoginScreen(services()));
    EXPECT_FALSE(fresh->linkCopied());
    ASSERT_NE(fresh->copyLinkButton(), nullptr);
    EXPECT_EQ(fresh->linkCopiedText(), nullptr);
}

// Cancelling is reported through the same error text as a failure, but without the copy button
// that a browser failure brings.
TEST_F(LoginScreenTest, SigningInDisablesTheButtonAndCancelShowsTheCancellation)
{
    build();
    EXPECT_TRUE(screen->signInButton()->isEnabled());
    EXPECT_FALSE(screen->cancelButton()->isVisible());
    screen->signInButton()->activate();
    drainEvents();
    // One opened page shows that the attempt is really waiting on the browser, so the disabled
    // button below is not left over from a failure.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_FALSE(screen->signInButton()->isEnabled());
    EXPECT_EQ(screen->signInButton()->text(), QStringLiteral("Signing in…"));
    EXPECT_TRUE(screen->cancelButton()->isVisible());

    screen->cancelButton()->activate();
    drainEvents();
    EXPECT_EQ(errorShown(), QStringLiteral("Sign in was cancelled. Select Sign in with Steam to try again."));
    EXPECT_EQ(screen->copyLinkButton(), nullptr);
    EXPECT_TRUE(screen->signInButton()->isEnabled());
    EXPECT_FALSE(screen->cancelButton()->isVisible());
}

// Leaving the error state removes the error widget. While eligibility is being checked this screen
// keeps its normal form, whereas the manual screen switches to a loader in the same state.
TEST_F(LoginScreenTest, AnErrorWithoutAMessageShowsTheFallbackAndOtherStatesShowNone)
{
    build();
    provider->setStateForPreview(AuthState::Error);
    EXPECT_EQ(errorShown(), LoginScreen::kFallbackError);
    provider->setStateForPreview(AuthState::CheckingEligibility);
    EXPECT_EQ(screen->errorText(), nullptr);
    EXPECT_TRUE(screen->signInButton()->isEnabled()) << "the normal button while the check runs";
    EXPECT_EQ(screen->view(), LoginScreen::View::SignIn);
}

// Nothing is drained before the checks, so the cancellation and the navigation must both happen
// within activate(). The cancelled attempt leaves the provider in its error state, no longer
// loading.
TEST_F(LoginScreenTest, TheManualLinkCancelsASignInInFlightFirst)
{
    build();
    screen->signInButton()->activate();
    screen->manualAuthLink()->activate();
    EXPECT_EQ(provider->state(), AuthState::Error);
    EXPECT_FALSE(provider->isLoading());
    EXPECT_EQ(went, QStringList{"/manual-auth"});
}

TEST_F(LoginScreenTest, CreateASteamAccountOpensTheConfiguredPage)
{
    build();
    screen->createAccountButton()->activate();
    EXPECT_EQ(external, QList<QUrl>{QUrl(AppConfig::steamJoinUrl())});
}

TEST_F(LoginScreenTest, ARestrictedAccountSeesTheNoticeAndGoesBackToSignIn)
{
    // A 400 answer to the sign-up is what makes the account restricted; it must be in place before
    // signInManually() sends the request.
    backend.reply("POST", "/signup", FakeBackend::json(400, QJsonObject{}));
    build();
    signInManually();
    ASSERT_EQ(screen->view(), LoginScreen::View::Restricted);
    ASSERT_NE(screen->restrictedView(), nullptr);
    EXPECT_EQ(screen->restrictedView()->title()->text(), LoginScreen::kRestrictedTitle);
    EXPECT_EQ(screen->restrictedView()->message()->text(), LoginScreen::kRestrictedBody);
    ASSERT_NE(screen->restrictedView()->actionButton(), nullptr);
    screen->restrictedView()->actionButton()->activate();
    // Going back finishes asynchronously. The provider resets first, and the drain then lets the
    // screen return to its sign-in view.
    ASSERT_TRUE(waitUntil([this] { return provider->state() == AuthState::Unauthenticated; }));
    drainEvents();
    EXPECT_EQ(screen->view(), LoginScreen::View::SignIn);
}

// Unaccepted terms lead to the licence page, accepted terms without the game set-up lead to that
// set-up, and with both done the user reaches the profile.
TEST_F(LoginScreenTest, ASignedInUserMovesOnToTheTermsTheSetUpOrTheProfile)
{
    const struct {
        bool eula;
        bool gsi;
        const char *destination;
    } rows[] = {
        {false, true, "/end-user-license-agreement"},
        {true, false, "/gsi-setup"},
        {true, true, "/performance-profile"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.destination);
        went.clear();
        provider->setStateForPreview(AuthState::Unauthenticated);
        build();
        signInManually();
        // The acceptance is stored per Steam ID and outlasts a row, so it is reset explicitly
        // where the row needs it missing.
        if (row.eula)
            storage->acceptEulaForSteamId(QString::fromLatin1(kSteamId));
        else
            storage->resetEulaForSteamId(QString::fromLatin1(kSteamId));
        gsiConfigured = row.gsi;
        provider->setStateForPreview(AuthState::Authenticated);
        // The view is already empty before the queued navigation has run.
        EXPECT_EQ(screen->view(), LoginScreen::View::Empty);
        drainEvents();
        ASSERT_FALSE(went.isEmpty());
        // `went` can already hold a route from signInManually(), which ran before this row's flags
        // were set, so the last entry is the one that counts.
        EXPECT_EQ(went.last(), QString::fromLatin1(row.destination));
    }
    // A screen no longer shown goes nowhere.
    went.clear();
    // The flags of the last row still stand and would lead to the profile, so an empty list shows
    // that hiding the screen is what stops the navigation.
    screen->hide();
    provider->setStateForPreview(AuthState::Authenticated);
    drainEvents();
    EXPECT_TRUE(went.isEmpty());
}

} // namespace
