#pragma once

#include "core/auth/auth_source.h"
#include "core/utils/clock.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace kestrevan {

class AnalyticsService;
class AuthLocalDataSource;
class AuthRemoteDatasourceImpl;
class ConsentService;
class SentryService;
class SignupCompletionStore;
class StorageService;
class TelemetryService;
enum class ConsentLookup;
struct ConsentSnapshot;

QString authStateName(AuthState state);

// What the provider works with besides its datasources, as the composition root fills it. A
// missing service is not used; missing signup-completion flags are the store's; without a URL
// opener no browser opens.
struct AuthCollaborators {
    ConsentService *consent = nullptr;
    std::shared_ptr<SignupCompletionStore> signupCompletion;
    std::function<bool(const QUrl &url)> urlOpener; // the system browser; false or a throw: not opened
    SentryService *reports = nullptr;
    AnalyticsService *analytics = nullptr;
    StorageService *storage = nullptr;
    TelemetryService *telemetry = nullptr;
};

// Who is signed in. Runs the Steam sign-in (the system browser, then a deep link back with the
// nonce it sent), the manual sign-in with a Steam ID and an API token, the signup check that ends
// every sign-in, and the reset of the sign-in screens; keeps the error reports' user and the
// secret redactor in step with the identity. Every change notifies through `changed`; nothing
// throws to a caller. All work runs on the UI thread.
class AuthProvider : public AuthSource {
    Q_OBJECT
public:
    using Done = std::function<void(const std::exception_ptr &error)>;
    // Opens a URL in the system browser; false (or a throw) when it could not.
    using UrlOpener = std::function<bool(const QUrl &url)>;

    using Collaborators = AuthCollaborators;

    static constexpr char kRestoreFailureReason[] = "User Action Failure - AuthProvider.restoreManualSession";
    static constexpr char kMigrationFailureReason[] = "AuthProvider._migrateLegacyLocalStoreCredentials";
    // SHA-256 (lowercase hex) of the account uid that early builds shipped to every install; a
    // restored session carrying it gets an id of its own.
    static constexpr char kRetiredUidSha256[] = "4387e0913088f313ae6d312252d2209fd5ea7e16033b0b049121cbc1a18a38ea";
    static constexpr char kDeleteConfirmationPhrase[] = "DELETE MY ACCOUNT";
    static constexpr char kManualFailureReason[] = "User Action Failure - AuthProvider.loginManually";
    static constexpr char kSignupCheckFailureReason[] = "User Action Failure - AuthProvider._runSignupCheck";
    // Each consent lookup of the signup check gets this long.
    static constexpr std::chrono::seconds kConsentBudget{10};

    AuthProvider(std::shared_ptr<AuthRemoteDatasourceImpl> remote, std::shared_ptr<AuthLocalDataSource> local,
                 Collaborators collaborators = {}, QObject *parent = nullptr);
    ~AuthProvider() override;

    // AuthSource
    AuthState state() const override { return m_state; }
    QString token() const override { return m_token.value_or(QString()); }
    QString steamId() const override { return m_steamId.value_or(QString()); }
    bool isNewSignup() const override { return m_signupAccepted; }
    bool needsReconsent() const override { return m_reconsentRequired; }

    std::optional<QString> steamIdValue() const { return m_steamId; }
    std::optional<QString> tokenValue() const { return m_token; }
    std::optional<QString> firebaseToken() const { return m_firebaseToken; }
    std::optional<QString> firebaseUid() const { return m_firebaseUid; }
    std::optional<QString> fallbackUid() const { return m_fallbackUid; }
    QString errorMessage() const { return m_errorMessage.value_or(QString()); }
    std::optional<QString> errorMessageValue() const { return m_errorMessage; }
    bool isLoading() const { return m_loading; }
    std::optional<QString> pendingNonce() const { return m_pendingNonce; }
    std::optional<QString> pendingSignInUrl() const { return m_pendingSignInUrl; }
    bool signupAccepted() const { return m_signupAccepted; }
    bool signupQuotaRefused() const { return m_signupQuotaRefused; }
    bool isReconsentRequired() const { return m_reconsentRequired; }
    std::optional<QString> restoreStepLabel() const { return m_restoreStep; }
    QString deleteConfirmationInput() const { return m_deleteConfirmationInput; }
    bool isDeletingAccount() const { return m_deletingAccount; }
    std::optional<QString> deleteAccountError() const { return m_deleteAccountError; }

    // Starts a Steam sign-in: a new nonce, then the login page in the system browser.
    void loginWithSteam();
    // Ends the Steam sign-in in flight; nothing when none is.
    void cancelSteamLogin();
    // The deep link back from the login page. Handled at most once per sign-in: only while one
    // waits, with the nonce it sent (compared in constant time, 10 minutes at most). `done` runs
    // once the sign-in has ended (saved or cleared); it never gets an error.
    void handleAuthCallback(const QUrl &link, Done done = {});
    // Signs in with a session token and a 17-character Steam ID; `done` as above.
    void loginManually(const QString &apiToken, const QString &steamId, Done done = {});
    // Forgets the identity and the saved session; `done` runs once it is cleared.
    void resetStoredAuth(Done done = {});
    void clearReconsentRequired();

    // Restores the stored session and runs the signup check on it (no request for an account
    // whose signup is known complete). Only a definite refusal (400, 401) clears the stored
    // session; a quota refusal, an unreachable backend or a gateway status keeps it for the next
    // start and ends in `error`. An unexpected error is reported and ends in `error`. `isLoading`
    // is true while it runs; at the end the step label is cleared and listeners are notified;
    // `done` then runs (with an error only if reporting one failed).
    void restoreManualSession(Done done);

    // Sign-out: forgets the account's terms acceptance and signup flag, the stored session, the
    // consent token, the report user, the redactor's secrets and the analytics identity.
    void logoutManually(Done done = {});

    // The account-deletion dialog.
    void updateDeleteConfirmationInput(const QString &text);
    bool isDeleteConfirmationValid() const;
    bool canSubmitDeleteMyAccount() const;
    // `done` gets true once the backend accepted the deletion; the caller then signs out.
    void submitDeleteMyAccount(std::function<void(bool accepted)> done);
    void resetDeleteAccountFlow();

    // Shows a state without running a sign-in, for the gallery and view tests: `state` (loading
    // while authenticating), the error message and the kept sign-in link; notifies.
    void setStateForPreview(AuthState state, std::optional<QString> errorMessage = std::nullopt,
                            std::optional<QString> pendingSignInUrl = std::nullopt);

    // The daily-quota refusal text for a retry time (none: later today), against the clock's now.
    static QString quotaRefusalMessage(const std::optional<QDateTime> &retryAt);

private:
    using CheckDone = std::function<void(bool passed)>;

    // Signup check (the eligibility of the signed-in Steam account).
    void runSignupCheck(const QString &token, bool skipIfRegistered, CheckDone done);
    void onSignupStatus(int status, CheckDone done);
    void onSignupPassed(int status, CheckDone done);
    void applyConsentSnapshot(const ConsentSnapshot &snapshot);
    void failSignupCheck(const std::exception_ptr &error, const CheckDone &done);
    void finishSignInBookkeeping(int status);
    void syncPosthogMapping();

    // Identity helpers.
    void setUidFromCustomToken();
    QString effectiveFirebaseUid();
    void syncSentryUserId();
    void failSignInWithoutSecureStorage();
    void clearIdentity();
    void setError(const QString &message);

    // Ends a sign-in after the check: saves the session when it passed, else clears it.
    void persistAfterCheck(bool passed, bool manual, const Done &done);
    void failSignIn(const std::exception_ptr &error, bool manual, const Done &done);

    void setStep(const QString &step);
    void restoreReadSession(const Done &done);
    void restoreSession(const std::optional<QString> &steamId, const std::optional<QString> &apiKey,
                        const std::optional<QString> &firebaseToken, const std::optional<QString> &firebaseUid,
                        const Done &done);
    void retireBakedUidIfPresent(std::function<void()> next);
    void restoreAfterCheck(bool passed, const Done &done);
    void finishRestore(const Done &done);
    void failRestore(const std::exception_ptr &error, const Done &done);

    ConsentService *consent() const;
    void notify() { emit changed(); }

    std::shared_ptr<AuthRemoteDatasourceImpl> m_remote;
    std::shared_ptr<AuthLocalDataSource> m_local;
    Collaborators m_with;

    AuthState m_state = AuthState::Unauthenticated;
    std::optional<QString> m_steamId;
    std::optional<QString> m_token;
    std::optional<QString> m_firebaseToken;
    std::optional<QString> m_firebaseUid;
    std::optional<QString> m_fallbackUid;
    std::optional<QString> m_errorMessage;
    bool m_loading = false;
    std::optional<QString> m_pendingNonce;
    Clock::TimePoint m_nonceIssuedAt{};
    std::optional<QString> m_pendingSignInUrl;
    bool m_signupAccepted = false;
    bool m_signupQuotaRefused = false;
    bool m_reconsentRequired = false;
    std::optional<QString> m_restoreStep;
    // The status the last signup check acted on; none when it failed without one.
    std::optional<int> m_lastSignupStatus;
    QString m_deleteConfirmationInput;
    bool m_deletingAccount = false;
    std::optional<QString> m_deleteAccountError;
};

} // namespace kestrevan
