/*
 * Drives AuthProvider through Steam and manual sign-in against a fake backend and keychain. A
 * Steam login opens a browser link that carries a one-time nonce; the callback must bring it back
 * as "state" before the provider contacts the backend and saves the session. Rejected callbacks
 * fail at once, while accepted ones finish asynchronously and have to be awaited. The tests also
 * follow the side effects: keychain entries, stored uid, Sentry user, redacted secrets and console
 * lines.
 */
#include "auth_test_fixture.h"

#include "presentation/providers/sign_in_values.h"

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// A custom token whose payload carries `payload` (header and signature are not read).
QString customToken(const QByteArray &payload)
{
    // JWT segments are base64url without padding, which is why both flags are given. The first and
    // last segments are fixed, so two tokens differ in their payload alone.
    return QStringLiteral("eyJhbGciOiJSUzI1NiJ9.") +
           QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
           QStringLiteral(".c2lnbmF0dXJl");
}

const QString kCustomToken = customToken(R"({"uid":"uid-42","claims":{}})");

class AuthSteamSignIn : public AuthFixture {
protected:
    // A complete callback in which only the nonce varies, so a test that uses it with the wrong
    // nonce or at the wrong time fails for that reason alone.
    QUrl goodCallback(const QString &nonce) const
    {
        return callback({{"state", nonce},
                         {"steam_id", kSteamId},
                         {"token", kToken},
                         {"firebase_token", kCustomToken}});
    }
};

TEST_F(AuthSteamSignIn, TheBrowserGetsTheLoginPageWithAFreshNonce)
{
    const QString nonce = startSteamLogin();
    EXPECT_EQ(provider->state(), AuthState::Authenticating);
    EXPECT_TRUE(provider->isLoading());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toString(QUrl::RemoveQuery), backend.baseUrl() + QStringLiteral("/auth/steam/login"));
    // 16 bytes in base64 make 22 characters plus two of padding, 24 in total and ending in "==".
    EXPECT_EQ(nonce.size(), 24);
    EXPECT_TRUE(nonce.endsWith(QLatin1String("==")));
    EXPECT_EQ(provider->pendingNonce(), nonce);
    // The padding travels percent-encoded.
    EXPECT_TRUE(opened[0].toString(QUrl::FullyEncoded).endsWith(QLatin1String("%3D%3D")));
    // A new login while the first is still pending must not reuse its nonce.
    EXPECT_NE(startSteamLogin(), nonce);
}

TEST_F(AuthSteamSignIn, TheRightNonceEndsAuthenticatedWithTheThreeKeychainEntries)
{
    provider->loginWithSteam();
    // The link as the browser hands it over: the nonce's padding percent-encoded.
    const QString nonce = QUrlQuery(opened.last()).queryItemValue("state", QUrl::FullyDecoded);
    provider->handleAuthCallback(goodCallback(nonce), onFinished());
    // The callback is checked inside the call itself; the eligibility check that follows is
    // asynchronous, so this state is visible before awaitFinished().
    EXPECT_EQ(provider->state(), AuthState::CheckingEligibility);
    awaitFinished();

    EXPECT_EQ(authStateName(provider->state()), QStringLiteral("authenticated"));
    EXPECT_FALSE(provider->isLoading());
    EXPECT_EQ(provider->steamId(), QString::fromLatin1(kSteamId));
    EXPECT_EQ(provider->token(), QString::fromLatin1(kToken));
    EXPECT_EQ(provider->firebaseUid(), QStringLiteral("uid-42"));
    const auto entries = keychain.entries();
    EXPECT_EQ(entries.value("steam_id"), QString::fromLatin1(kSteamId));
    EXPECT_EQ(entries.value("api_key"), QString::fromLatin1(kToken));
    EXPECT_EQ(entries.value("firebase_token"), kCustomToken);
    EXPECT_EQ(storage->getAuthFirebaseUid(), QStringLiteral("uid-42"));
    EXPECT_EQ(sentry->userId(), QStringLiteral("uid-42"));
    EXPECT_EQ(backend.requests("POST", "/signup").size(), 1);

    // A second callback changes nothing and asks nothing.
    provider->handleAuthCallback(callback({{"state", nonce}, {"steam_id", "76561198000000002"}, {"token", "other-token-123"}}));
    // The second link carries another token, so accepting it would show in token() and as a second
    // signup request.
    drainEvents();
    EXPECT_EQ(provider->state(), AuthState::Authenticated);
    EXPECT_EQ(provider->token(), QString::fromLatin1(kToken));
    EXPECT_EQ(backend.requests("POST", "/signup").size(), 1);

    // The token, the custom token and the nonce must not appear in the console, in whichever line
    // they might be written.
    for (const QString &line : allConsole()) {
        EXPECT_FALSE(line.contains(QLatin1String(kToken))) << line.toStdString();
        EXPECT_FALSE(line.contains(kCustomToken)) << line.toStdString();
        EXPECT_FALSE(line.contains(nonce)) << line.toStdString();
    }
    // The query is logged by its key names.
    EXPECT_TRUE(console.text().contains(QLatin1String("  - token")));
}

// One way for a callback's state to be wrong. The function builds the state from the real nonce; a
// missing function leaves the key out, which is a different case from one that returns an empty
// string. wait is the time that passes before the callback.
struct NonceRow {
    const char *name;
    std::function<QString(const QString &nonce)> state; // none: no "state" key
    std::chrono::minutes wait{0};
};

class RejectedNonces : public AuthSteamSignIn, public ::testing::WithParamInterface<NonceRow> {};

TEST_P(RejectedNonces, EndInErrorWithoutAskingTheBackend)
{
    const NonceRow &row = GetParam();
    const QString nonce = startSteamLogin();
    advanceSettling(clock, row.wait);
    QList<QPair<QString, QString>> items = {{"steam_id", kSteamId}, {"token", kToken}};
    if (row.state)
        items.prepend({"state", row.state(nonce)});
    provider->handleAuthCallback(callback(items));
    // Several rounds, so that a request sent by mistake through queued steps would reach the
    // backend before the count is checked.
    for (int i = 0; i < 5; ++i)
        drainEvents();

    EXPECT_EQ(provider->state(), AuthState::Error);
    EXPECT_EQ(provider->errorMessage(), QStringLiteral("Authentication could not be verified. Please try again."));
    EXPECT_FALSE(provider->isLoading());
    EXPECT_FALSE(provider->pendingNonce().has_value());
    EXPECT_EQ(provider->token(), QString());
    EXPECT_EQ(backend.requestCount(), 0);
    EXPECT_TRUE(keychain.entries().isEmpty());

    // The nonce is spent: even the right one is ignored now.
    provider->handleAuthCallback(goodCallback(nonce));
    drainEvents();
    EXPECT_EQ(provider->state(), AuthState::Error);
    EXPECT_EQ(backend.requestCount(), 0);
}

// "Wrong" keeps 23 of the 24 characters and replaces the last, so the length still fits and only
// the comparison can reject it. "Expired" returns the right nonce, but after the full ten minutes.
INSTANTIATE_TEST_SUITE_P(
    AuthSteamSignIn, RejectedNonces,
    ::testing::Values(NonceRow{"Wrong", [](const QString &n) { return n.left(23) + QStringLiteral("x"); }},
                      NonceRow{"Empty", [](const QString &) { return QString(); }},
                      NonceRow{"Absent", {}},
                      NonceRow{"Expired", [](const QString &n) { return n; }, std::chrono::minutes(10)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AuthSteamSignIn, AStateJustInsideTheLifetimeIsAccepted)
{
    const QString nonce = startSteamLogin();
    // One millisecond short of the ten minutes at which the "Expired" row is refused: the limit
    // itself is already too late.
    advanceSettling(clock, std::chrono::minutes(10) - std::chrono::milliseconds(1));
    deliver(goodCallback(nonce));
    EXPECT_EQ(provider->state(), AuthState::Authenticated);
}

TEST_F(AuthSteamSignIn, ACallbackWithNoSignInInFlightChangesNothing)
{
    // The value has the length and padding of a real nonce, but none is pending. The state stays
    // Unauthenticated: a stray link must not put an error in front of the user.
    provider->handleAuthCallback(goodCallback(QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA==")));
    drainEvents();
    EXPECT_EQ(provider->state(), AuthState::Unauthenticated);
    EXPECT_EQ(backend.requestCount(), 0);
}

TEST_F(AuthSteamSignIn, ErrorCallbacksShowTheirMessageAsPlainCappedText)
{
    struct Row {
        QList<QPair<QString, QString>> extra;
        QString expected;
    };
    const QString longText(500, u'x');
    // Without a message a default text is shown. In the third row the newline and the tab each
    // become a space and U+202E, which reverses text direction, is dropped. The 500 characters of
    // the last row are cut to kMaxCallbackMessage.
    const std::vector<Row> rows = {
        {{{"error", "denied"}}, QStringLiteral("Authentication failed")},
        {{{"error", "denied"}, {"message", "Steam said no"}}, QStringLiteral("Steam said no")},
        {{{"error", "1"}, {"message", "line one\nline\ttwo\u202e"}}, QStringLiteral("line one line two")},
        {{{"error", "1"}, {"message", longText}}, QString(sign_in::kMaxCallbackMessage, u'x')},
    };
    // Each row begins in the Error state left by the one before, so this also shows that a failed
    // sign-in can be started again.
    for (const Row &row : rows) {
        const QString nonce = startSteamLogin();
        QList<QPair<QString, QString>> items = {{"state", nonce}};
        items.append(row.extra);
        provider->handleAuthCallback(callback(items));
        EXPECT_EQ(provider->state(), AuthState::Error);
        EXPECT_EQ(provider->errorMessage(), row.expected);
    }
    EXPECT_EQ(backend.requestCount(), 0);
}

TEST_F(AuthSteamSignIn, ACallbackWithoutTheTokenFailsAsAnInvalidCallback)
{
    const QString nonce = startSteamLogin();
    // The nonce is right, so the missing token alone causes the failure, and it is reported before
    // any request is made.
    provider->handleAuthCallback(callback({{"state", nonce}, {"steam_id", kSteamId}}));
    EXPECT_EQ(provider->state(), AuthState::Error);
    EXPECT_EQ(provider->errorMessage(), QStringLiteral("Exception: Invalid auth callback"));
    EXPECT_EQ(backend.requestCount(), 0);
}

TEST_F(AuthSteamSignIn, AnUndecodableCustomTokenStillSignsInUnderTheFallbackId)
{
    // Two ways to yield no uid: a string that is not a three-part token, and a well-formed token
    // whose payload lacks "uid".
    for (const QString &token : {QStringLiteral("not-a-token"), customToken(R"({"sub":"x"})")}) {
        SCOPED_TRACE(token.toStdString());
        const QString nonce = startSteamLogin();
        deliver(callback({{"state", nonce}, {"steam_id", kSteamId}, {"token", kToken}, {"firebase_token", token}}));
        EXPECT_EQ(provider->state(), AuthState::Authenticated);
        ASSERT_TRUE(provider->firebaseUid().has_value());
        EXPECT_TRUE(provider->firebaseUid()->startsWith(QLatin1String("anon_")));
        // The prefix "anon_" takes 5 characters, which leaves 14 for the id itself.
        EXPECT_EQ(provider->firebaseUid()->size(), 19);
        EXPECT_EQ(storage->getAuthFirebaseUid(), provider->firebaseUid());
    }
}

TEST_F(AuthSteamSignIn, ABrowserThatDoesNotOpenKeepsTheLinkAndNoNonce)
{
    browserOpens = false;
    provider->loginWithSteam();
    EXPECT_EQ(provider->state(), AuthState::Error);
    EXPECT_FALSE(provider->isLoading());
    EXPECT_FALSE(provider->pendingNonce().has_value());
    ASSERT_TRUE(provider->pendingSignInUrl().has_value());
    EXPECT_EQ(QUrl(*provider->pendingSignInUrl()), opened.last());
    EXPECT_EQ(provider->errorMessage(),
              QStringLiteral("Couldn't open your browser for Steam sign-in. Copy the sign-in link and open it "
                             "manually to continue."));
    provider->handleAuthCallback(goodCallback(QUrlQuery(opened.last()).queryItemValue("state", QUrl::FullyDecoded)));
    drainEvents();
    EXPECT_EQ(provider->state(), AuthState::Error);
    EXPECT_EQ(backend.requestCount(), 0);
}

TEST_F(AuthSteamSignIn, ACancelledSignInIgnoresItsLateCallback)
{
    const QString nonce = startSteamLogin();
    provider->cancelSteamLogin();
    EXPECT_EQ(provider->state(), AuthState::Error);
    EXPECT_EQ(provider->errorMessage(), QStringLiteral("Sign in was cancelled. Select Sign in with Steam to try again."));
    // The nonce is the right one, so what makes the provider ignore this callback is the
    // cancellation.
    provider->handleAuthCallback(goodCallback(nonce));
    drainEvents();
    EXPECT_EQ(provider->state(), AuthState::Error);
    EXPECT_EQ(backend.requestCount(), 0);
}

TEST_F(AuthSteamSignIn, AKeychainThatCannotBeWrittenClearsTheIdentity)
{
    // Set before the sign-in, so the callback itself is valid and the failure comes when the
    // session is saved.
    keychain.setFailWrites(true);
    const QString nonce = startSteamLogin();
    deliver(goodCallback(nonce));
    ASSERT_TRUE(waitUntil([this] { return provider->state() == AuthState::Error; }));
    EXPECT_TRUE(provider->errorMessage().startsWith(QLatin1String("Couldn't save your sign-in securely")));
    // By now the sign-in had identity data to undo. A failed save must leave no trace of it in the
    // provider, the consent API, the redactor or Sentry, or the app would be half signed in.
    EXPECT_EQ(provider->token(), QString());
    EXPECT_EQ(provider->steamId(), QString());
    EXPECT_FALSE(provider->firebaseUid().has_value());
    EXPECT_FALSE(consentApi->apiToken().has_value());
    EXPECT_TRUE(SecretRedactor::knownSecrets().isEmpty());
    EXPECT_FALSE(sentry->userId().has_value());
}

using AuthManualSignIn = AuthFixture;

TEST_F(AuthManualSignIn, BadInputFailsAtOnceWithoutARequest)
{
    struct Row {
        QString steamId;
        QString token;
        QString message;
    };
    // A Steam ID has 17 digits; the rows try 16 and 18. The last row has a good ID and an empty
    // token.
    for (const Row &row : {Row{"7656119800000000", kToken, "Exception: Invalid Steam ID"},
                           Row{"765611980000000001", kToken, "Exception: Invalid Steam ID"},
                           Row{kSteamId, "", "Exception: Invalid API token"}}) {
        // loginManually() takes the token first, the reverse of the order in Row. Both are
        // strings, so a swap would compile.
        provider->loginManually(row.token, row.steamId);
        EXPECT_EQ(provider->state(), AuthState::Error);
        EXPECT_EQ(provider->errorMessage(), row.message);
        EXPECT_EQ(sentry->recordedErrors().last().reason,
                  QStringLiteral("User Action Failure - AuthProvider.loginManually"));
    }
    // Lets a request sent by mistake arrive before the count is read.
    drainEvents();
    EXPECT_EQ(backend.requestCount(), 0);
}

TEST_F(AuthManualSignIn, APassedCheckSavesTheSessionWithoutACustomToken)
{
    // A custom token left by an earlier sign-in. Manual sign-in brings none, so the old entry has
    // to go; otherwise a later restore would take its uid from it.
    keychain.set("firebase_token", "left-from-before-123");
    signInManually();
    EXPECT_EQ(provider->state(), AuthState::Authenticated);
    EXPECT_FALSE(keychain.entries().contains("firebase_token"));
    EXPECT_TRUE(provider->firebaseUid()->startsWith(QLatin1String("anon_")));
    for (const QString &line : allConsole())
        EXPECT_FALSE(line.contains(QLatin1String(kToken))) << line.toStdString();
}

TEST_F(AuthManualSignIn, ResetForgetsTheIdentityAndTheSavedSession)
{
    signInManually();
    bool done = false;
    // The callback is called when the reset has ended. Its error argument is ignored here; the
    // checks below judge the result.
    provider->resetStoredAuth([&done](const std::exception_ptr &) { done = true; });
    ASSERT_TRUE(waitUntil([&done] { return done; }));
    EXPECT_EQ(provider->state(), AuthState::Unauthenticated);
    EXPECT_EQ(provider->token(), QString());
    EXPECT_TRUE(keychain.entries().isEmpty());
    EXPECT_FALSE(consentApi->apiToken().has_value());
    EXPECT_TRUE(SecretRedactor::knownSecrets().isEmpty());
}

// A uid needs three segments, a decodable payload and a string under "uid". JSON null counts as
// absent, "a.b" has a segment too few, and "!!!" is not base64; for the last the optional second
// argument receives a reason.
TEST(SignInValues, CustomTokenUid)
{
    EXPECT_EQ(sign_in::extractUidFromCustomToken(customToken(R"({"uid":"abc"})")), QStringLiteral("abc"));
    EXPECT_EQ(sign_in::extractUidFromCustomToken(customToken(R"({"uid":null})")), std::nullopt);
    EXPECT_EQ(sign_in::extractUidFromCustomToken(QStringLiteral("a.b")), std::nullopt);
    QString failure;
    EXPECT_EQ(sign_in::extractUidFromCustomToken(QStringLiteral("a.!!!.c"), &failure), std::nullopt);
    EXPECT_FALSE(failure.isEmpty());
}

} // namespace
