/*
 * Covers signing in by typing a Steam ID and an API token. The validation rules are tested first
 * as plain functions, then through the form, where typed text is validated, trimmed and sent as a
 * sign-up request to the fake backend. The remaining tests follow the provider's state into the
 * restricted notice, the loader and the error toasts. The backend's answer must be set before
 * submitting, and toast timing depends on a clock that the test advances by hand.
 */
#include "sign_in_screen_fixture.h"

#include "presentation/screens/auth/login_screen.h"
#include "presentation/screens/auth/manual_auth_screen.h"
#include "presentation/screens/auth/sign_in_toast.h"
#include "presentation/screens/settings/widget/settings_field.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/display/display_text.h"

#include <QLineEdit>
#include <QTest>

using namespace kestrevan;
using namespace kestrevan::test;
using namespace std::chrono_literals;

namespace {

// The validators judge the text exactly as typed, without trimming. The digits rule comes before
// the length rule: a valid ID with a trailing space has 18 characters, yet it reports the digits
// error. For the token, only an empty text is refused, so a single space passes.
TEST(ManualAuthRules, SteamIdAndTokenAsTyped)
{
    const struct {
        const char *typed;
        std::optional<QString> error;
    } steamIds[] = {
        {"", QStringLiteral("Please enter your Steam ID")},
        {"7656119800000000a", QStringLiteral("Steam ID should contain only digits")},
        {" 76561198000000001", QStringLiteral("Steam ID should contain only digits")},
        {"76561198000000001 ", QStringLiteral("Steam ID should contain only digits")},
        {"7656119800000000", QStringLiteral("Steam ID should be exactly 17 digits")},
        {"765611980000000012", QStringLiteral("Steam ID should be exactly 17 digits")},
        {"76561198000000001", std::nullopt},
    };
    for (const auto &row : steamIds) {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(ManualAuthScreen::validateSteamId(QString::fromLatin1(row.typed)), row.error);
    }
    EXPECT_EQ(ManualAuthScreen::validateToken(QString()), QStringLiteral("Please enter API token"));
    EXPECT_EQ(ManualAuthScreen::validateToken(QStringLiteral(" ")), std::nullopt);
}

class ManualAuthScreenTest : public SignInScreenFixture {
protected:
    ManualAuthScreen *screen = nullptr;

    void build() { screen = show(new ManualAuthScreen(services())); }
    // Sends real key events, so the field validates as it would for a user. The old text is
    // cleared first because keyClicks() adds to what is there.
    void type(SettingsField *field, const QString &text)
    {
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), text);
    }
};

// The token is typed with blanks around it, and the request header must carry it without them. The
// reveal toggle is pressed twice to show that it also masks the token again.
TEST_F(ManualAuthScreenTest, TheTokenIsMaskedUntilRevealedAndTheFormSendsTrimmedValues)
{
    build();
    ASSERT_EQ(screen->view(), ManualAuthScreen::View::Form);
    EXPECT_EQ(screen->tokenField()->lineEdit()->echoMode(), QLineEdit::Password);
    screen->revealToggle()->activate();
    EXPECT_EQ(screen->tokenField()->lineEdit()->echoMode(), QLineEdit::Normal);
    screen->revealToggle()->activate();
    EXPECT_EQ(screen->tokenField()->lineEdit()->echoMode(), QLineEdit::Password);

    type(screen->steamIdField(), QString::fromLatin1(kSteamId));
    type(screen->tokenField(), QStringLiteral("  ") + QString::fromLatin1(kToken) + QStringLiteral(" "));
    screen->submitButton()->activate();
    // Submitting answers later, so the request is inspected once the provider has reached
    // Authenticated.
    ASSERT_TRUE(waitUntil([this] { return provider->state() == AuthState::Authenticated; }));
    const auto signups = backend.requests("POST", "/signup");
    ASSERT_EQ(signups.size(), 1);
    EXPECT_EQ(signups[0].header("X-API-Key"), QByteArray(kToken));
}

// Submitting empty fields marks both at once. Afterwards the token is valid and the ID is not, so
// the second submit shows that one bad field is enough to hold back the request.
TEST_F(ManualAuthScreenTest, InvalidFieldsShowTheirRuleAndSendNothing)
{
    build();
    screen->submitButton()->activate();
    EXPECT_TRUE(screen->steamIdField()->isInError());
    EXPECT_EQ(screen->steamIdField()->options().error, QStringLiteral("Please enter your Steam ID"));
    EXPECT_EQ(screen->tokenField()->options().error, QStringLiteral("Please enter API token"));

    // Typing validates at once; a trailing space fails the digits rule and blocks the submit.
    type(screen->steamIdField(), QString::fromLatin1(kSteamId) + QStringLiteral(" "));
    // No submit has happened since the text changed, so the new message comes from typing alone.
    EXPECT_EQ(screen->steamIdField()->options().error, QStringLiteral("Steam ID should contain only digits"));
    type(screen->tokenField(), QStringLiteral("tok"));
    EXPECT_FALSE(screen->tokenField()->isInError());
    screen->submitButton()->activate();
    drainEvents();
    EXPECT_EQ(provider->state(), AuthState::Unauthenticated);
    EXPECT_TRUE(backend.requests("POST", "/signup").isEmpty());
}

// The restricted state replaces the form with a notice. Going back resets the provider and returns
// an empty form, so neither the refused ID nor its token is offered again.
TEST_F(ManualAuthScreenTest, ARestrictedAnswerShowsTheNoticeAndBackEmptiesTheFields)
{
    backend.reply("POST", "/signup", FakeBackend::json(400, QJsonObject{}));
    build();
    type(screen->steamIdField(), QString::fromLatin1(kSteamId));
    type(screen->tokenField(), QString::fromLatin1(kToken));
    screen->submitButton()->activate();
    // Waits on the view and not on the provider, because the widgets checked next belong to the
    // restricted view.
    ASSERT_TRUE(waitUntil([this] { return screen->view() == ManualAuthScreen::View::Restricted; }));
    ASSERT_NE(screen->restrictedText(), nullptr);
    EXPECT_EQ(screen->restrictedText()->text(), ManualAuthScreen::kRestrictedText);
    screen->backButton()->activate();
    ASSERT_TRUE(waitUntil([this] { return screen->view() == ManualAuthScreen::View::Form; }));
    EXPECT_EQ(provider->state(), AuthState::Unauthenticated);
    EXPECT_EQ(screen->steamIdField()->text(), QString());
    EXPECT_EQ(screen->tokenField()->text(), QString());
}

// The disabled button is visible for just a moment: the provider passes through Authenticating and
// reaches the eligibility check before activate() returns. A listener has to catch it in passing,
// while the stalled sign-up keeps the check from finishing.
TEST_F(ManualAuthScreenTest, SigningInShowsADisabledSpinnerThenTheLoaderWhileTheCheckRuns)
{
    backend.stall("POST", "/signup");
    build();
    type(screen->steamIdField(), QString::fromLatin1(kSteamId));
    type(screen->tokenField(), QString::fromLatin1(kToken));
    // Starts without a value, so the later comparison with false also fails if the Authenticating
    // state was never seen.
    std::optional<bool> enabledWhileSigningIn;
    // Connected after build(), so any slot the screen connected to this signal while being built
    // runs before this one reads the button.
    QObject::connect(provider.get(), &AuthProvider::changed, screen, [&] {
        if (provider->state() == AuthState::Authenticating && screen->submitButton())
            enabledWhileSigningIn = screen->submitButton()->isEnabled();
    });
    screen->submitButton()->activate();
    EXPECT_EQ(enabledWhileSigningIn, false);
    EXPECT_EQ(screen->view(), ManualAuthScreen::View::Loading);
    EXPECT_EQ(provider->state(), AuthState::CheckingEligibility);
}

// The screen remembers the last error text it noted and raises a toast when a different one
// arrives. An error already present on opening is noted without a toast, a repeat is ignored, and
// leaving the error state clears the memory.
TEST_F(ManualAuthScreenTest, ANewErrorRaisesOneToastForThreeSecondsAndAStaleOneNone)
{
    // An error standing when the screen opens (the cancelled Steam sign-in) is already noted.
    provider->loginWithSteam();
    // Comes before build(), so the cancellation is already the current error when the screen
    // opens.
    provider->cancelSteamLogin();
    build();
    EXPECT_EQ(screen->shownError(), QStringLiteral("Sign in was cancelled. Select Sign in with Steam to try again."));
    drainEvents();
    EXPECT_EQ(SignInToast::shownIn(screen), nullptr);

    // A manual sign-in that fails at once: one toast with its text.
    provider->loginManually(QString::fromLatin1(kToken), QStringLiteral("123"));
    drainEvents();
    SignInToast *toast = SignInToast::shownIn(screen);
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->message(), QStringLiteral("Exception: Invalid Steam ID"));
    // The same error again does not raise another.
    provider->setStateForPreview(AuthState::Error, QStringLiteral("Exception: Invalid Steam ID"));
    drainEvents();
    // Comparing the pointer shows that the first toast is still standing, not that an equal one
    // has taken its place.
    EXPECT_EQ(SignInToast::shownIn(screen), toast);

    // Stops one millisecond short of the duration, then steps over it, to pin the moment the toast
    // goes away.
    advanceSettling(clock, SignInToast::kDuration - 1ms);
    EXPECT_EQ(SignInToast::shownIn(screen), toast);
    advanceSettling(clock, 1ms);
    drainEvents();
    EXPECT_EQ(SignInToast::shownIn(screen), nullptr);

    // Leaving the error forgets it: the same text later is new again, and replaces any toast.
    provider->setStateForPreview(AuthState::Unauthenticated);
    provider->setStateForPreview(AuthState::Error, QStringLiteral("Exception: Invalid Steam ID"));
    drainEvents();
    SignInToast *second = SignInToast::shownIn(screen);
    ASSERT_NE(second, nullptr);
    // An error without a message falls back to a different text, so it counts as new even though
    // the provider never left the error state.
    provider->setStateForPreview(AuthState::Error);
    drainEvents();
    ASSERT_NE(SignInToast::shownIn(screen), nullptr);
    EXPECT_EQ(SignInToast::shownIn(screen)->message(), ManualAuthScreen::kFallbackError);
    // Counted across the whole window, so a replaced toast left lying elsewhere would be noticed.
    EXPECT_EQ(window->findChildren<SignInToast *>().size(), 1);
}

// Comparing the whole list means that one press must give exactly one navigation.
TEST_F(ManualAuthScreenTest, TheSteamLinkGoesBackToLogin)
{
    build();
    screen->steamLink()->activate();
    EXPECT_EQ(went, QStringList{"/login"});
}

} // namespace
