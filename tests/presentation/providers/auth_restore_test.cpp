/*
 * Covers what AuthProvider does with a session that already exists: restoring it at start-up,
 * signing out and deleting the account. A restore reads the keychain and the stored metadata, asks
 * "/signup" unless signup is already marked complete, and goes on to the consent check. The tests
 * plant a session, script the backend's answers and then compare memory, keychain and storage,
 * since these can rightly differ: after a temporary failure the saved session stays while the
 * provider holds no token.
 */
#include "auth_test_fixture.h"

#include "core/startup/startup_job.h"
#include "core/startup/startup_sequence.h"

using namespace kestrevan;
using namespace kestrevan::test;
using namespace std::chrono_literals;

namespace {

// A custom token whose payload carries `uid` (header and signature are not read).
QString customTokenFor(const QString &uid)
{
    // Built through QJsonDocument, so a uid with quotes or backslashes is escaped properly.
    const QByteArray payload = QJsonDocument(QJsonObject{{"uid", uid}}).toJson(QJsonDocument::Compact);
    return QStringLiteral("eyJhbGciOiJSUzI1NiJ9.") +
           QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
           QStringLiteral(".c2lnbmF0dXJl");
}

// The uid whose digest the provider carries as the retired one.
const QString kRetiredUid = QStringLiteral("kestrevan-shared-preview-uid");

// An answer with an empty JSON object as its body, for cases where the status code alone decides.
HttpResponse status(int code)
{
    return FakeBackend::json(code, QJsonObject{});
}

class AuthRestore : public AuthFixture {
protected:
    // What an earlier run left: the keychain entries and the auth box's metadata.
    void storeSession(const std::optional<QString> &firebaseToken = std::nullopt,
                      const std::optional<QString> &uid = QStringLiteral("uid-7"))
    {
        // A restore needs both this entry and "api_key"; with one of them missing it ends as if
        // nothing were saved.
        keychain.set("steam_id", kSteamId);
        keychain.set("api_key", kToken);
        if (firebaseToken)
            keychain.set("firebase_token", *firebaseToken);
        // The uid goes to storage and not to the keychain. A restore falls back on it when there
        // is no custom token to take a uid from.
        storage->saveAuthMetadata(uid, QString::fromLatin1(kSteamId));
    }
    // Runs a restore to its end. Tests that look at the state in between call
    // restoreManualSession() themselves.
    void restore()
    {
        provider->restoreManualSession(onFinished());
        awaitFinished();
    }
    bool sessionStored() const
    {
        return keychain.entries().value("api_key") == QLatin1String(kToken) &&
               keychain.entries().value("steam_id") == QLatin1String(kSteamId);
    }
    // The step label is set while a restore is under way, so it must be gone at the end, whatever
    // the outcome. A label left behind would report a step that no longer runs.
    void expectRestoreEnded() const
    {
        EXPECT_FALSE(provider->isLoading());
        EXPECT_FALSE(provider->restoreStepLabel().has_value());
    }
};

// Each row is one answer of "/signup" to a restored session, and what the user starts with.
struct RestoreRow {
    const char *name;
    // Prepares the backend after the session is stored and before the restore starts. It takes the
    // base fixture because RestoreOutcomes is declared further down; the "Offline" row casts to
    // it, which is valid because the rows run as tests of that class.
    std::function<void(AuthRestore &, FakeBackend &)> script;
    AuthState state;
    bool sessionKept;
};

class RestoreOutcomes : public AuthRestore, public ::testing::WithParamInterface<RestoreRow> {
public:
    void useOfflineBackend()
    {
        // Nothing listens on port 1: the connection is refused.
        remote = std::make_shared<AuthRemoteDatasourceImpl>([] { return QStringLiteral("http://127.0.0.1:1"); });
        // The provider is built again so that it uses the data source just put in place.
        makeProvider();
    }
};

// Three groups: 200 and 409 both sign in, as an account that is already registered is no obstacle.
// 400 and 401 are definite refusals and clear the session. 429, the 5xx codes and a refused
// connection say nothing final about the account, so they end in Error with the session kept for
// another try.
std::vector<RestoreRow> restoreRows()
{
    const auto answer = [](int code) {
        return [code](AuthRestore &, FakeBackend &b) { b.reply("POST", "/signup", status(code)); };
    };
    return {
        {"Created200", answer(200), AuthState::Authenticated, true},
        {"Registered409", answer(409), AuthState::Authenticated, true},
        {"Restricted400", answer(400), AuthState::Unauthenticated, false},
        {"Refused401", answer(401), AuthState::Unauthenticated, false},
        {"Quota429", answer(429), AuthState::Error, true},
        {"SteamDown502", answer(502), AuthState::Error, true},
        {"Busy503", answer(503), AuthState::Error, true},
        {"Gateway504", answer(504), AuthState::Error, true},
        {"Offline", [](AuthRestore &f, FakeBackend &) { static_cast<RestoreOutcomes &>(f).useOfflineBackend(); },
         AuthState::Error, true},
    };
}

TEST_P(RestoreOutcomes, OnlyADefiniteRefusalClearsTheStoredSession)
{
    const RestoreRow &row = GetParam();
    storeSession();
    row.script(*this, backend);
    provider->restoreManualSession(onFinished());
    // Loading must be reported as soon as the call returns, before any answer can have arrived.
    EXPECT_TRUE(provider->isLoading());
    awaitFinished();

    // Compared by name so that a failure prints readable states.
    EXPECT_EQ(authStateName(provider->state()), authStateName(row.state));
    EXPECT_EQ(sessionStored(), row.sessionKept);
    expectRestoreEnded();
    if (row.state == AuthState::Authenticated) {
        EXPECT_EQ(provider->steamId(), QString::fromLatin1(kSteamId));
        EXPECT_EQ(provider->token(), QString::fromLatin1(kToken));
        EXPECT_EQ(provider->firebaseUid(), QStringLiteral("uid-7"));
        EXPECT_TRUE(storage->isSignupCompleteForSteamId(QString::fromLatin1(kSteamId)));
    } else {
        // Holds for the Error rows too: the keychain keeps the session, but the provider must not
        // offer a token whose check did not succeed.
        EXPECT_EQ(provider->token(), QString());
        EXPECT_EQ(provider->steamId(), QString());
    }
    if (row.state == AuthState::Error) {
        EXPECT_FALSE(provider->errorMessage().isEmpty());
        EXPECT_FALSE(consentApi->apiToken().has_value());
    }
    // Quota refusals share the Error state with the server failures, so a flag and a log line of
    // their own tell them apart.
    if (std::string_view(row.name) == "Quota429") {
        EXPECT_TRUE(provider->signupQuotaRefused());
        EXPECT_TRUE(console.text().contains("[AuthFlow] restoreManualSession() refused by signup quota - session kept"));
    }
    if (!row.sessionKept) {
        EXPECT_TRUE(console.text().contains("[AuthFlow] restoreManualSession() checks failed - session cleared"));
    }
    for (const QString &line : allConsole())
        EXPECT_FALSE(line.contains(QLatin1String(kToken))) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(AuthRestore, RestoreOutcomes, ::testing::ValuesIn(restoreRows()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AuthRestore, ASteamIdWithoutAnApiKeyRestoresNothingAndAsksNothing)
{
    // Only half of the pair is in the keychain, so the restore must stop before it contacts the
    // backend.
    keychain.set("steam_id", kSteamId);
    storage->saveAuthMetadata(QStringLiteral("uid-7"), QString::fromLatin1(kSteamId));
    restore();
    EXPECT_EQ(provider->state(), AuthState::Unauthenticated);
    EXPECT_EQ(provider->steamId(), QString());
    expectRestoreEnded();
    EXPECT_EQ(backend.requestCount(), 0);
    EXPECT_TRUE(console.text().contains("[AuthFlow] restoreManualSession() no saved credentials"));
    // The auth box is left as it is.
    EXPECT_EQ(storage->getAuthSteamId(), QString::fromLatin1(kSteamId));
    EXPECT_EQ(keychain.entries().value("steam_id"), QString::fromLatin1(kSteamId));
}

TEST_F(AuthRestore, AnUnreadableKeychainCountsAsNoSession)
{
    storeSession();
    // Set after the session is stored: the entries exist but cannot be read. That must end signed
    // out and not in an error.
    keychain.setFailReads(true);
    restore();
    EXPECT_EQ(provider->state(), AuthState::Unauthenticated);
    EXPECT_EQ(backend.requestCount(), 0);
}

TEST_F(AuthRestore, AnAccountWithCompleteSignupIsRestoredWithoutASignupRequest)
{
    storeSession();
    // With this mark the restore can skip "/signup". signupAccepted() stays false below, since no
    // signup was answered in this run.
    storage->markSignupCompleteForSteamId(QString::fromLatin1(kSteamId));
    restore();
    EXPECT_EQ(provider->state(), AuthState::Authenticated);
    EXPECT_FALSE(provider->signupAccepted());
    EXPECT_TRUE(backend.requests("POST", "/signup").isEmpty());
    EXPECT_TRUE(sessionStored());
}

TEST_F(AuthRestore, TheRetiredSharedUidIsReplacedByTheAccountsOwnIdInMemoryAndOnDisk)
{
    // The retired uid sits in both places, the custom token and the stored metadata. Both must be
    // dealt with: a token left in the keychain would bring the old uid back at the next restore.
    storeSession(customTokenFor(kRetiredUid), kRetiredUid);
    restore();
    EXPECT_EQ(provider->state(), AuthState::Authenticated);
    const QString uid = provider->firebaseUid().value_or(QString());
    EXPECT_TRUE(uid.startsWith(QLatin1String("anon_"))) << uid.toStdString();
    EXPECT_FALSE(provider->firebaseToken().has_value());
    EXPECT_EQ(storage->getAuthFirebaseUid(), uid);
    EXPECT_FALSE(keychain.entries().contains("firebase_token"));
    // Only the uid and its token are replaced; the Steam ID and API key remain, so the user stays
    // signed in.
    EXPECT_TRUE(sessionStored());
    EXPECT_EQ(sentry->userId(), uid);
    EXPECT_TRUE(console.text().contains("[AuthFlow] retired the shared baked uid (#418)"));
}

TEST_F(AuthRestore, AnyOtherUidAndItsCustomTokenAreKept)
{
    const QString token = customTokenFor(QStringLiteral("uid-from-token"));
    // The two uids differ on purpose: the one in the token wins over the stored one.
    storeSession(token, QStringLiteral("uid-stored"));
    restore();
    EXPECT_EQ(provider->firebaseUid(), QStringLiteral("uid-from-token"));
    EXPECT_EQ(keychain.entries().value("firebase_token"), token);
}

TEST_F(AuthRestore, ARestoreStalledInAConsentCallReportsItsStepAfterTheStartupBudget)
{
    // Start-up's budget runs on its own clock; the provider's consent budget (on the process
    // clock) is not reached, so the restore stays where the backend left it.
    ManualClock startupClock;
    storeSession();
    // 409 lets the signup step pass, so that the restore reaches the consent lookup, which is
    // stalled.
    backend.reply("POST", "/signup", status(409));
    backend.stall("GET", "/consent/legal-versions");
    std::optional<BudgetOutcome> outcome;
    QObject context;
    runWithBudget(startupClock, &context, StartupSequence::kRestoreBudget,
                  [this](JobDone done) {
                      // Translates between two conventions: the provider reports success as a null
                      // exception_ptr, the job as an empty optional.
                      provider->restoreManualSession([done](const std::exception_ptr &error) {
                          done(error ? std::optional(StartupError::fromException(error)) : std::nullopt);
                      });
                  },
                  [&outcome](const BudgetOutcome &o) { outcome = o; });
    // The restore has to be inside the stalled request before the start-up clock moves, or the
    // label checked below could name an earlier step.
    ASSERT_TRUE(waitUntil([this] { return backend.requests("GET", "/consent/legal-versions").size() == 1; }));
    // Stops one millisecond short of the budget, so the pair of advances pins the exact limit.
    startupClock.advance(StartupSequence::kRestoreBudget - 1ms);
    EXPECT_FALSE(outcome.has_value());
    startupClock.advance(1ms);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->timedOut);
    EXPECT_EQ(provider->restoreStepLabel(), QStringLiteral("reconsent_check"));
    EXPECT_TRUE(provider->isLoading());

    // Not cancelled: once the consent lookup gives up, the restore ends on its own.
    advanceSettling(clock, AuthProvider::kConsentBudget);
    ASSERT_TRUE(waitUntil([this] { return !provider->isLoading(); }));
    // A consent lookup that gives no answer does not stand in the way of signing in.
    EXPECT_EQ(provider->state(), AuthState::Authenticated);
    EXPECT_FALSE(provider->restoreStepLabel().has_value());
}

// --- Sign-out -------------------------------------------------------------------------------------

using AuthLogout = AuthFixture;

TEST_F(AuthLogout, ForgetsTheAccountsFlagsTheSessionAndTheAnalyticsIdentity)
{
    signInManually();
    const QString steamId = QString::fromLatin1(kSteamId);
    // These flags are set first so that the checks after sign-out can see them being cleared.
    storage->acceptEulaForSteamId(steamId);
    storage->setTelemetrySelected(true);
    ASSERT_TRUE(storage->isSignupCompleteForSteamId(steamId));
    // Kept for comparison: sign-out must hand out a new analytics id, so that later events are not
    // tied to this account.
    const std::optional<QString> distinctBefore = analytics->distinctId();

    bool done = false;
    provider->logoutManually([&done](const std::exception_ptr &) { done = true; });
    ASSERT_TRUE(waitUntil([&done] { return done; }));

    EXPECT_EQ(provider->state(), AuthState::Unauthenticated);
    EXPECT_EQ(provider->token(), QString());
    EXPECT_EQ(provider->steamId(), QString());
    EXPECT_FALSE(provider->firebaseUid().has_value());
    EXPECT_FALSE(provider->signupAccepted());
    EXPECT_FALSE(provider->isLoading());
    EXPECT_FALSE(storage->isEulaAcceptedForSteamId(steamId));
    EXPECT_FALSE(storage->isSignupCompleteForSteamId(steamId));
    EXPECT_FALSE(storage->isTelemetrySelected());
    EXPECT_TRUE(keychain.entries().isEmpty());
    EXPECT_FALSE(storage->getAuthSteamId().has_value());
    EXPECT_FALSE(consentApi->apiToken().has_value());
    EXPECT_TRUE(SecretRedactor::knownSecrets().isEmpty());
    EXPECT_FALSE(sentry->userId().has_value());
    EXPECT_NE(analytics->distinctId(), distinctBefore);

    // A second sign-out repeats the clearing without harm.
    done = false;
    provider->logoutManually([&done](const std::exception_ptr &) { done = true; });
    ASSERT_TRUE(waitUntil([&done] { return done; }));
    EXPECT_EQ(provider->state(), AuthState::Unauthenticated);
}

// --- Account deletion -----------------------------------------------------------------------------

class AuthDeleteAccount : public AuthFixture {
protected:
    // Submits and waits for the answer.
    bool submit()
    {
        // The optional tells "not answered yet" from an answer of false.
        std::optional<bool> answer;
        provider->submitDeleteMyAccount([&answer](bool accepted) { answer = accepted; });
        EXPECT_TRUE(waitUntil([&answer] { return answer.has_value(); }));
        // EXPECT_TRUE does not stop the function, so answer may still be empty here after a wait
        // that gave up; that counts as a refusal.
        return answer.value_or(false);
    }
};

TEST_F(AuthDeleteAccount, TheConfirmationPhraseIsExactAfterTrimming)
{
    // Outer spaces and tabs are trimmed and nothing else is forgiven: lower case, a double space
    // inside and a final full stop are all refused.
    const struct {
        const char *typed;
        bool valid;
    } rows[] = {
        {"DELETE MY ACCOUNT", true},
        {"  DELETE MY ACCOUNT \t", true},
        {"delete my account", false},
        {"DELETE MY  ACCOUNT", false},
        {"DELETE MY ACCOUNT.", false},
        {"", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed);
        provider->updateDeleteConfirmationInput(QString::fromLatin1(row.typed));
        EXPECT_EQ(provider->isDeleteConfirmationValid(), row.valid);
        // Nobody is signed in here, yet submitting is allowed: this check looks at the phrase, and
        // a missing token is found when the request is submitted.
        EXPECT_EQ(provider->canSubmitDeleteMyAccount(), row.valid);
    }
}

TEST_F(AuthDeleteAccount, RefusesAWrongPhraseAndAMissingTokenWithoutARequest)
{
    provider->updateDeleteConfirmationInput(QStringLiteral("delete my account"));
    // Both the phrase and the token are wrong at this point; the phrase is checked first and its
    // message is the one shown.
    EXPECT_FALSE(submit());
    EXPECT_EQ(provider->deleteAccountError(), QStringLiteral("Please type DELETE MY ACCOUNT to confirm."));
    // Typing again clears the error.
    provider->updateDeleteConfirmationInput(QStringLiteral("DELETE MY ACCOUNT"));
    EXPECT_FALSE(provider->deleteAccountError().has_value());
    EXPECT_FALSE(submit());
    EXPECT_EQ(provider->deleteAccountError(), QStringLiteral("Missing session token. Please login again."));
    EXPECT_TRUE(backend.requests("POST", "/account/delete").isEmpty());
}

TEST_F(AuthDeleteAccount, AnAcceptedDeletionClearsTheSignupFlagAndTheUploadSetting)
{
    backend.reply("POST", "/account/delete", status(200));
    signInManually();
    // Moves the setting away from its default, so that the reset after the deletion can be seen.
    storage->setMatchLogAutoUpload(false);
    provider->updateDeleteConfirmationInput(QStringLiteral(" DELETE MY ACCOUNT "));
    std::optional<bool> answer;
    // Called directly and not through submit(), which would return only after the answer and hide
    // the state in flight.
    provider->submitDeleteMyAccount([&answer](bool accepted) { answer = accepted; });
    EXPECT_TRUE(provider->isDeletingAccount());
    EXPECT_FALSE(provider->canSubmitDeleteMyAccount()) << "a second request is blocked while one is in flight";
    ASSERT_TRUE(waitUntil([&answer] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    EXPECT_FALSE(provider->isDeletingAccount());
    EXPECT_FALSE(storage->isSignupCompleteForSteamId(QString::fromLatin1(kSteamId)));
    EXPECT_TRUE(storage->matchLogAutoUpload()) << "back to its default";

    const auto requests = backend.requests("POST", "/account/delete");
    ASSERT_EQ(requests.size(), 1);
    // The API key in the header is what identifies the account, as the body is empty.
    EXPECT_EQ(requests[0].header("X-API-Key"), QByteArray(kToken));
    EXPECT_EQ(requests[0].header("accept"), QByteArray("application/json"));
    EXPECT_TRUE(requests[0].body.isEmpty());
    EXPECT_TRUE(console.text().contains("Delete account API response code: 200"));

    // Clears the typed phrase, so a second deletion needs it typed again.
    provider->resetDeleteAccountFlow();
    EXPECT_EQ(provider->deleteConfirmationInput(), QString());
    EXPECT_FALSE(provider->canSubmitDeleteMyAccount());
}

TEST_F(AuthDeleteAccount, ARefusedOrFailedDeletionKeepsTheUserSignedIn)
{
    // The two codes take different paths: 404 is logged as an answer with its code, 500 as a
    // network error. The user sees the same message for both.
    const struct {
        int status;
        const char *logged;
    } rows[] = {
        {404, "Failed to start delete account request (404)"},
        {500, "Delete account network error: "},
    };
    signInManually();
    // Both rows run in one session, so the second also shows that a failed attempt does not block
    // another.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.status);
        backend.reply("POST", "/account/delete", status(row.status));
        provider->updateDeleteConfirmationInput(QStringLiteral("DELETE MY ACCOUNT"));
        EXPECT_FALSE(submit());
        EXPECT_EQ(provider->deleteAccountError(), QStringLiteral("Failed to submit delete account request."));
        EXPECT_FALSE(provider->isDeletingAccount());
        // The phrase stays in place, so the user can try again without typing it anew.
        EXPECT_EQ(provider->deleteConfirmationInput(), QStringLiteral("DELETE MY ACCOUNT"));
        EXPECT_TRUE(console.text().contains(QLatin1String("[DeleteAccountFlow] submitDeleteMyAccount() failed: ") +
                                            QLatin1String(row.logged)));
        EXPECT_EQ(provider->state(), AuthState::Authenticated);
        EXPECT_TRUE(storage->isSignupCompleteForSteamId(QString::fromLatin1(kSteamId)));
        EXPECT_EQ(keychain.entries().value("api_key"), QString::fromLatin1(kToken));
    }
}

} // namespace
