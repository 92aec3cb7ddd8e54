/*
 * Drives the account session through browser sign-in, manual sign-in, restore at start, sign-out
 * and account deletion. Both sign-ins put the identity in the members, run the signup check and
 * only then save the session, while a restore reads the saved values first and checks them
 * afterwards. Outcomes reach listeners through the state and message members followed by
 * `notify()`; `done` mainly marks the end. Work that finishes later holds a QPointer to the
 * provider and stops, without calling `done`, once the provider is gone. Secrets are registered
 * with the redactor before lines that could contain them are logged.
 */
#include "presentation/providers/auth_provider.h"

#include "core/errors/error_text.h"
#include "core/errors/stack_trace.h"
#include "core/services/analytics_service.h"
#include "core/services/consent/consent_service.h"
#include "core/services/sentry_service.h"
#include "core/services/storage_service.h"
#include "core/services/telemetry_service.h"
#include "core/utils/constant_time.h"
#include "core/utils/secret_redactor.h"
#include "data/datasources/local/auth_local_datasource.h"
#include "data/datasources/local/secure_storage_unavailable_exception.h"
#include "data/datasources/local/signup_completion_store.h"
#include "data/datasources/remote/auth_remote_datasource.h"
#include "data/datasources/remote/consent_api_service.h"
#include "presentation/providers/sign_in_values.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QPointer>
#include <QUrlQuery>

#include <stdexcept>

namespace kestrevan {

namespace {

const QString kBrowserFailed = QStringLiteral(
    "Couldn't open your browser for Steam sign-in. Copy the sign-in link and open it manually to continue.");
const QString kCancelled = QStringLiteral("Sign in was cancelled. Select Sign in with Steam to try again.");
const QString kNotVerified = QStringLiteral("Authentication could not be verified. Please try again.");
const QString kAuthFailed = QStringLiteral("Authentication failed");

// Every line may hold outside text: it passes the redactor (tokens are registered with it).
void authLog(const QString &line)
{
    qDebug().noquote() << SecretRedactor::redact(line);
}

// A failure of the sign-in's own checks; shown as "Exception: " + its text.
class SignInException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Gives the text shown to the user: a failed check reads "Exception: Invalid Steam ID", whatever
// else was thrown gets the wording of `errorText`. `error` must not be null, because rethrowing a
// null exception pointer is undefined.
QString failureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SignInException &e) {
        // The empty catch-all below is needed: it swallows the rethrown exception so that control
        // reaches `errorText`, which gets the same pointer again.
        return QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
    } catch (...) {
    }
    return errorText(error);
}

// An exception pointer can't be asked for its type, so it is rethrown and caught by type; classes
// derived from the storage exception match as well. `error` must not be null here either.
bool isSecureStorageFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SecureStorageUnavailableException &) {
        return true;
    } catch (...) {
    }
    return false;
}

} // namespace

QString authStateName(AuthState state)
{
    // There is no default branch, so a compiler that checks enum switches can point out a state
    // added without a name. The return after the switch covers values outside the enum.
    switch (state) {
    case AuthState::Unauthenticated:
        return QStringLiteral("unauthenticated");
    case AuthState::Authenticating:
        return QStringLiteral("authenticating");
    case AuthState::Authenticated:
        return QStringLiteral("authenticated");
    case AuthState::Error:
        return QStringLiteral("error");
    case AuthState::Initializing:
        return QStringLiteral("initializing");
    case AuthState::CheckingEligibility:
        return QStringLiteral("checkingEligibility");
    case AuthState::Restricted:
        return QStringLiteral("restricted");
    }
    return QStringLiteral("error");
}

AuthProvider::AuthProvider(std::shared_ptr<AuthRemoteDatasourceImpl> remote,
                           std::shared_ptr<AuthLocalDataSource> local, Collaborators collaborators, QObject *parent)
    : AuthSource(parent), m_remote(std::move(remote)), m_local(std::move(local)), m_with(std::move(collaborators))
{
    // A missing opener is replaced by one that throws, so `loginWithSteam` can call it without a
    // test and handles the throw like a browser that failed to start.
    if (!m_with.urlOpener)
        m_with.urlOpener = [](const QUrl &) -> bool {
            throw std::runtime_error("no URL launcher is registered");
        };
    // A store passed in by the caller wins. Without one and without storage the pointer stays
    // null, which is why sign-out and account deletion test it before use.
    if (!m_with.signupCompletion && m_with.storage)
        m_with.signupCompletion = std::make_shared<LocalSignupCompletionStore>(*m_with.storage);
}

AuthProvider::~AuthProvider() = default;

ConsentService *AuthProvider::consent() const
{
    return m_with.consent;
}

QString AuthProvider::quotaRefusalMessage(const std::optional<QDateTime> &retryAt)
{
    // The retry time is a calendar date and time, so it is set against the wall clock and not
    // against the `now()` that ages the sign-in nonce.
    return sign_in::quotaRefusalMessage(retryAt, Clock::instance().wallNow());
}

void AuthProvider::setStateForPreview(AuthState state, std::optional<QString> errorMessage,
                                      std::optional<QString> pendingSignInUrl)
{
    // Sets the members directly, with no request and no stored data involved. Loading is derived
    // from the state: true for Authenticating, false for the others, CheckingEligibility and
    // Initializing included.
    m_state = state;
    m_loading = state == AuthState::Authenticating;
    m_errorMessage = std::move(errorMessage);
    m_pendingSignInUrl = std::move(pendingSignInUrl);
    notify();
}

// Does not notify. Callers finish changing the other members first and then call `notify()` once,
// so listeners don't see a half-updated error.
void AuthProvider::setError(const QString &message)
{
    m_errorMessage = message;
    m_state = AuthState::Error;
}

// Drops the four identity values in memory only. Saved entries, the state and the fallback id stay
// as they are, and callers set the new state and notify themselves.
void AuthProvider::clearIdentity()
{
    m_steamId.reset();
    m_token.reset();
    m_firebaseToken.reset();
    m_firebaseUid.reset();
}

// --- Steam sign-in ------------------------------------------------------------------------------

void AuthProvider::loginWithSteam()
{
    m_errorMessage.reset();
    m_pendingSignInUrl.reset();
    m_state = AuthState::Authenticating;
    // Marks a browser sign-in as open: `handleAuthCallback` ignores links and `cancelSteamLogin`
    // does nothing while this is false.
    m_loading = true;
    // One nonce is held at a time. If sign-in is started twice, nonce A is replaced by B; a
    // callback carrying A then fails the comparison, uses up B and ends the sign-in.
    m_pendingNonce = sign_in::generateNonce();
    m_nonceIssuedAt = Clock::instance().now();
    SecretRedactor::registerSecret(m_pendingNonce);
    notify();

    QString url;
    QString failure;
    // A failed URL request, a URL that does not parse, an opener that throws and one that returns
    // false all end up as text in `failure`, so a single block below handles them. That text is
    // only logged; the user sees the fixed message.
    try {
        url = m_remote->getSteamLoginUrl(*m_pendingNonce);
        // Strict parsing reports a malformed address as invalid, where Qt's default tolerant mode
        // would try to repair it.
        const QUrl parsed(url, QUrl::StrictMode);
        if (!parsed.isValid())
            throw std::runtime_error(("invalid sign-in URL: " + parsed.errorString()).toStdString());
        if (!m_with.urlOpener(parsed))
            failure = QStringLiteral("launchUrl returned false");
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (failure.isEmpty())
        return; // the callback (or a cancel) ends the sign-in
    m_loading = false;
    m_pendingNonce.reset();
    m_pendingSignInUrl = url;
    setError(kBrowserFailed);
    authLog(QStringLiteral("[AuthFlow] Steam login could not open a browser: ") + failure);
    notify();
}

void AuthProvider::cancelSteamLogin()
{
    // Without an open sign-in there is nothing to cancel, and an error left by an earlier attempt
    // keeps its text. After a cancel, a late callback finds loading false and is ignored.
    if (!m_loading)
        return;
    m_loading = false;
    setError(kCancelled);
    authLog(QStringLiteral("[AuthFlow] cancelSteamLogin(): ") + kCancelled);
    notify();
}

void AuthProvider::handleAuthCallback(const QUrl &link, Done done)
{
    // Copies `done`, so the lambda stays valid on its own. It reports no error even for a rejected
    // callback: the refusal is visible in the state and the message.
    const auto finished = [done] {
        if (done)
            done(nullptr);
    };
    authLog(QStringLiteral("[AuthFlow] handleAuthCallback() started"));
    // Comes before the nonce is taken, so a stray link that arrives while nothing is in progress
    // changes no member.
    if (!m_loading) {
        authLog(QStringLiteral("[AuthFlow] Ignoring callback - no login in progress"));
        return finished();
    }
    // The nonce is consumed whatever follows.
    const std::optional<QString> nonce = std::exchange(m_pendingNonce, std::nullopt);
    // The limit itself already counts as expired: a callback exactly `kPendingLifetime` after the
    // start is refused, one just before it is accepted.
    const bool expired = Clock::instance().now() - m_nonceIssuedAt >= sign_in::kPendingLifetime;
    const QUrlQuery query(link);
    const QString stateKey = QStringLiteral("state");
    // The order of the tests matters, as `*nonce` may only be read once the nonce is known to
    // exist. The value is compared fully decoded, so a nonce character sent percent-encoded still
    // matches.
    const bool verified = nonce && !expired && query.hasQueryItem(stateKey) &&
                          constantTimeEquals(query.queryItemValue(stateKey, QUrl::FullyDecoded), *nonce);
    m_loading = false;
    if (!verified) {
        setError(kNotVerified);
        authLog(QStringLiteral("[AuthFlow] Rejecting callback — state nonce mismatch"));
        notify();
        return finished();
    }
    // Looked at only after the nonce matched, so an error text from a link that does not belong to
    // this sign-in is not shown. A link with an error ends here even if it carries a token too.
    if (query.hasQueryItem(QStringLiteral("error"))) {
        const QString message = query.hasQueryItem(QStringLiteral("message"))
                                    ? sign_in::plainCallbackMessage(
                                          query.queryItemValue(QStringLiteral("message"), QUrl::FullyDecoded))
                                    : kAuthFailed;
        setError(message);
        authLog(QStringLiteral("[AuthFlow] Callback returned auth error: ") + message);
        notify();
        return finished();
    }

    // Key names only: the values hold the session token and whatever else the page sent.
    const auto items = query.queryItems(QUrl::FullyDecoded);
    // Parameter names also come from the link, so they pass through `plainCallbackMessage` before
    // they go into the multi-line log entry.
    if (items.isEmpty()) {
        authLog(QStringLiteral("[AuthFlow] handleAuthCallback queryParameters: <empty>"));
    } else {
        QString lines = QStringLiteral("[AuthFlow] handleAuthCallback queryParameters:");
        for (const auto &item : items)
            lines += QStringLiteral("\n  - ") + sign_in::plainCallbackMessage(item.first);
        authLog(lines);
    }

    try {
        const QString steamIdKey = QStringLiteral("steam_id");
        const QString tokenKey = QStringLiteral("token");
        const QString firebaseKey = QStringLiteral("firebase_token");
        // Tests presence only: `steam_id=` with nothing after it passes this point as an empty
        // text. A missing parameter throws before either identity member is changed.
        if (!query.hasQueryItem(steamIdKey) || !query.hasQueryItem(tokenKey))
            throw SignInException("Invalid auth callback");
        // Full decoding turns "a%2Bb" into "a+b". QUrlQuery does not read a plain "+" as a space,
        // so tokens containing one arrive unchanged.
        m_steamId = query.queryItemValue(steamIdKey, QUrl::FullyDecoded);
        m_token = query.queryItemValue(tokenKey, QUrl::FullyDecoded);
        SecretRedactor::registerSecret(m_token);
        authLog(QStringLiteral("[AuthFlow] Callback parsed steam_id/token successfully"));
        // Assigned in both cases, so a link without this parameter also removes the token of an
        // earlier sign-in.
        m_firebaseToken = query.hasQueryItem(firebaseKey)
                              ? std::optional(query.queryItemValue(firebaseKey, QUrl::FullyDecoded))
                              : std::nullopt;
        if (m_firebaseToken && !m_firebaseToken->isEmpty())
            setUidFromCustomToken();
        // Needed even though `setUidFromCustomToken` syncs as well: without a Firebase token that
        // call is skipped, and this one gives the reports a user id.
        syncSentryUserId();
        m_state = AuthState::CheckingEligibility;
        notify();
    } catch (...) {
        // Nothing asynchronous has been started yet, so `failSignIn` can finish the attempt and
        // call `done`, and returning here keeps the signup check from running.
        failSignIn(std::current_exception(), false, done);
        return;
    }

    // The check may answer after the provider was destroyed. The guarded pointer is null by then,
    // and both the saving step and `done` are skipped.
    QPointer<AuthProvider> self(this);
    runSignupCheck(*m_token, false, [self, done](bool passed) {
        if (self)
            self->persistAfterCheck(passed, false, done);
    });
}

// --- Manual sign-in -----------------------------------------------------------------------------

void AuthProvider::loginManually(const QString &apiToken, const QString &steamId, Done done)
{
    authLog(QStringLiteral("[AuthFlow] loginManually() started. Input: steam_id=%1, apiKey=***, firebaseToken=null")
            .arg(steamId));
    m_errorMessage.reset();
    m_state = AuthState::Authenticating;
    notify();
    try {
        // Counts characters and does not look at them, so 16 or 18 are refused and 17 letters
        // pass. Both checks come before the assignments, so refused input leaves the identity held
        // so far in place.
        if (steamId.size() != 17)
            throw SignInException("Invalid Steam ID");
        if (apiToken.isEmpty())
            throw SignInException("Invalid API token");
        m_steamId = steamId;
        m_token = apiToken;
        // Manual sign-in has no Firebase token; one left from a browser sign-in would otherwise be
        // registered and kept beside the new API token.
        m_firebaseToken.reset();
        syncSentryUserId();
        m_state = AuthState::CheckingEligibility;
        notify();
    } catch (...) {
        failSignIn(std::current_exception(), true, done);
        return;
    }
    QPointer<AuthProvider> self(this);
    runSignupCheck(apiToken, false, [self, done](bool passed) {
        if (self)
            self->persistAfterCheck(passed, true, done);
    });
}

// Second half of both sign-ins, run with the signup check's answer. It sets no state on success or
// refusal, so listeners see what the check left; only a failed save changes it, through
// `failSignIn`.
void AuthProvider::persistAfterCheck(bool passed, bool manual, const Done &done)
{
    QPointer<AuthProvider> self(this);
    if (!passed) {
        // Only the browser sign-in drops the consent service's token here; a refused manual
        // sign-in leaves that token alone.
        if (auto *service = consent(); service && !manual)
            service->api().clearApiToken();
        // Removes what an earlier session saved, so a refused account is not restored at the next
        // start. If clearing fails the error is logged and the sign-in still ends normally.
        m_local->clear(this, [self, manual, done](const std::exception_ptr &error) {
            if (!self)
                return;
            if (error)
                authLog(QStringLiteral("[AuthFlow] clearing the saved session failed: ") + errorText(error));
            if (manual)
                authLog(QStringLiteral("[AuthFlow] Manual login checks failed - session cleared"));
            self->notify();
            if (done)
                done(nullptr);
        });
        return;
    }
    const QString steamId = m_steamId.value_or(QString());
    // The manual path saves no Firebase token, whatever the member holds. The uid is saved in both
    // cases and may be the generated fallback id that `syncSentryUserId` put there.
    const std::optional<QString> firebaseToken = manual ? std::nullopt : m_firebaseToken;
    m_local->saveSession(m_token.value_or(QString()), firebaseToken, m_firebaseUid, steamId, this,
                         [self, manual, done](const std::exception_ptr &error) {
                             if (!self)
                                 return;
                             // The account has passed the check by now, but a session that cannot
                             // be saved still counts as a failed sign-in.
                             if (error)
                                 return self->failSignIn(error, manual, done);
                             if (manual)
                                 authLog(QStringLiteral("[AuthFlow] Manual session persisted to secure storage after "
                                                    "successful checks"));
                             self->notify();
                             if (done)
                                 done(nullptr);
                         });
}

// Common end of failed sign-ins. `done` gets no error, as the failure is told through the state
// and message. Unavailable secure storage is handled apart because it also wipes the identity;
// other errors leave the identity members alone, and only the manual path reports them.
void AuthProvider::failSignIn(const std::exception_ptr &error, bool manual, const Done &done)
{
    // Holds `done` by reference, which works because it is called before this method returns; it
    // must not be handed to something that runs later.
    const auto finished = [&done] {
        if (done)
            done(nullptr);
    };
    const QString operation = manual ? QStringLiteral("loginManually()") : QStringLiteral("handleAuthCallback()");
    if (isSecureStorageFailure(error)) {
        authLog(QStringLiteral("[AuthFlow] %1 secure storage failed").arg(operation));
        failSignInWithoutSecureStorage();
        notify();
        return finished();
    }
    const QString text = failureText(error);
    authLog(QStringLiteral("[AuthFlow] %1 failed: %2").arg(operation, text));
    if (manual) {
        m_signupAccepted = false;
        if (m_with.reports)
            m_with.reports->recordError(SecretRedactor::redact(text), currentStackTrace(),
                                        QString::fromLatin1(kManualFailureReason));
    }
    setError(text);
    notify();
    finished();
}

// Forgets the session everywhere in memory: consent token, report user, redactor and identity.
// Saved entries are not touched, and `failSignIn` sends the notification afterwards.
void AuthProvider::failSignInWithoutSecureStorage()
{
    if (auto *service = consent())
        service->api().clearApiToken();
    if (m_with.reports)
        m_with.reports->clearUser();
    SecretRedactor::clearSecrets();
    clearIdentity();
    m_signupAccepted = false;
    setError(SecureStorageUnavailableException::message());
}

// --- Reset ----------------------------------------------------------------------------------------

void AuthProvider::resetStoredAuth(Done done)
{
    QPointer<AuthProvider> self(this);
    // Memory is wiped in the callback whether or not the saved entries could be removed, so the
    // user ends up signed out either way. `done` receives the storage error, if there was one.
    m_local->clear(this, [self, done](const std::exception_ptr &error) {
        if (!self)
            return;
        // Logged before `clearSecrets()` below, while the redactor still knows the tokens that the
        // error text might contain.
        if (error)
            authLog(QStringLiteral("[AuthFlow] resetStoredAuth could not clear the saved session: ") + errorText(error));
        if (auto *service = self->consent())
            service->api().clearApiToken();
        if (self->m_with.reports)
            self->m_with.reports->clearUser();
        SecretRedactor::clearSecrets();
        self->clearIdentity();
        self->m_errorMessage.reset();
        self->m_state = AuthState::Unauthenticated;
        self->notify();
        if (done)
            done(error);
    });
}

void AuthProvider::clearReconsentRequired()
{
    m_reconsentRequired = false;
    notify();
}

// --- Identity -------------------------------------------------------------------------------------

void AuthProvider::setUidFromCustomToken()
{
    QString failure;
    const std::optional<QString> uid = sign_in::extractUidFromCustomToken(m_firebaseToken.value_or(QString()), &failure);
    if (!failure.isEmpty())
        authLog(QStringLiteral("[AuthFlow] Failed to extract uid from custom token: ") + failure);
    if (uid && !uid->isEmpty()) {
        m_firebaseUid = uid;
        authLog(QStringLiteral("[AuthFlow] uid decoded from custom token: ") + *uid);
    } else {
        m_firebaseUid.reset();
        authLog(QStringLiteral("[AuthFlow] Could not decode uid from custom token"));
    }
    syncSentryUserId();
}

// Returns the known uid, else a generated one. The generated id is made on first need and then
// reused, so repeated calls name the same user.
QString AuthProvider::effectiveFirebaseUid()
{
    if (m_firebaseUid && !m_firebaseUid->isEmpty())
        return *m_firebaseUid;
    if (!m_fallbackUid)
        m_fallbackUid = sign_in::generateFallbackUid();
    return *m_fallbackUid;
}

// Must run after identity members change. Example: with no uid the fallback F is generated, stored
// as the uid and reported. When a token later yields U, U is reported, F is passed on as the
// pre-login id so the two can be linked, and F is dropped.
void AuthProvider::syncSentryUserId()
{
    // Registered first, so that the reports and log lines that follow cannot show the tokens in
    // plain text.
    SecretRedactor::registerSecret(m_token);
    SecretRedactor::registerSecret(m_firebaseToken);
    const QString uid = effectiveFirebaseUid();
    if (!m_firebaseUid)
        m_firebaseUid = uid;
    if (m_with.reports)
        m_with.reports->setUserId(uid);
    // False while the fallback itself is in use, so F stays cached until a different uid takes
    // over.
    if (m_fallbackUid && *m_fallbackUid != uid) {
        if (m_with.reports)
            m_with.reports->setPreloginId(*m_fallbackUid);
        m_fallbackUid.reset();
    }
    authLog(QStringLiteral("[AuthFlow] Sentry user id set from decoded uid"));
}

// --- Session restore ------------------------------------------------------------------------------

void AuthProvider::setStep(const QString &step)
{
    m_restoreStep = step;
}

// Starts the chain that runs once the application opens: move old credentials, read the four
// entries, replace a retired uid, run the signup check. Each step starts the next from its
// callback, and the chain ends in `finishRestore` or `failRestore`, which both clear the loading
// flag.
void AuthProvider::restoreManualSession(Done done)
{
    authLog(QStringLiteral("[AuthFlow] restoreManualSession() started"));
    m_loading = true;
    notify();
    // A missing datasource ends as a failed restore with a message; without this test the next
    // step would dereference null.
    if (!m_local) {
        failRestore(std::make_exception_ptr(std::logic_error("no local sign-in datasource")), done);
        return;
    }
    QPointer<AuthProvider> self(this);
    setStep(QStringLiteral("credential_migration"));
    m_local->migrateLegacyLocalStoreCredentials(this, [self, done](const AuthLocalDataSource::MigrationResult &migration) {
        if (!self)
            return;
        // A failed move of legacy secrets costs at most the old session; the restore goes on.
        if (migration.error) {
            const QString text = errorText(migration.error);
            authLog(QStringLiteral("[AuthFlow] legacy credential migration threw: ") + text);
            if (self->m_with.reports)
                self->m_with.reports->recordError(SecretRedactor::redact(text), currentStackTrace(),
                                                  QString::fromLatin1(kMigrationFailureReason));
        }
        self->restoreReadSession(done);
    });
}

// Reads one entry after another and carries the earlier answers along as copies in the captures.
// The provider may disappear between two reads, so each callback tests the pointer before it goes
// on.
void AuthProvider::restoreReadSession(const Done &done)
{
    setStep(QStringLiteral("read_session"));
    QPointer<AuthProvider> self(this);
    // Each read answers none for an absent or unreadable entry.
    m_local->getSteamId(this, [self, done](const std::optional<QString> &steamId) {
        if (!self)
            return;
        self->m_local->getApiKey(self, [self, done, steamId](const std::optional<QString> &apiKey) {
            if (!self)
                return;
            self->m_local->getFirebaseToken(self, [self, done, steamId, apiKey](const std::optional<QString> &firebaseToken) {
                if (!self)
                    return;
                self->m_local->getFirebaseUidFromLocalStore(
                    self, [self, done, steamId, apiKey, firebaseToken](const std::optional<QString> &uid) {
                        if (self)
                            self->restoreSession(steamId, apiKey, firebaseToken, uid, done);
                    });
            });
        });
    });
}

void AuthProvider::restoreSession(const std::optional<QString> &steamId, const std::optional<QString> &apiKey,
                                  const std::optional<QString> &firebaseToken, const std::optional<QString> &firebaseUid,
                                  const Done &done)
{
    try {
        // Comes before the log line below and covers the tokens for later lines too, since this is
        // the first place where a restored session's secrets are known.
        SecretRedactor::registerSecret(apiKey);
        SecretRedactor::registerSecret(firebaseToken);
        // Tells only whether an entry exists: an empty one also prints as "***", an absent one as
        // "null".
        const auto masked = [](const std::optional<QString> &value) {
            return value ? QStringLiteral("***") : QStringLiteral("null");
        };
        authLog(QStringLiteral("[AuthFlow] Restored session: steam_id=%1, apiKey=%2, firebaseToken=%3")
                .arg(steamId.value_or(QStringLiteral("null")), masked(apiKey), masked(firebaseToken)));
        // Steam id and API key are both required. With one missing or empty, for instance after a
        // sign-out, the start ends as signed out and not as an error, and no signup check is made.
        if (!steamId || steamId->isEmpty() || !apiKey || apiKey->isEmpty()) {
            authLog(QStringLiteral("[AuthFlow] restoreManualSession() no saved credentials"));
            clearIdentity();
            m_state = AuthState::Unauthenticated;
            return finishRestore(done);
        }
        m_steamId = steamId;
        m_token = apiKey;
        m_firebaseToken = firebaseToken;
        // Empty becomes none on purpose: `syncSentryUserId` fills the uid only when the optional
        // has no value, so an empty text would stay and be saved again.
        m_firebaseUid = firebaseUid && !firebaseUid->isEmpty() ? firebaseUid : std::nullopt;
        setStep(QStringLiteral("sentry_user_id"));
        syncSentryUserId();
        // A decodable custom token names the account better than the stored uid.
        if (m_firebaseToken && !m_firebaseToken->isEmpty())
            setUidFromCustomToken();
    } catch (...) {
        return failRestore(std::current_exception(), done);
    }

    QPointer<AuthProvider> self(this);
    setStep(QStringLiteral("retire_baked_uid"));
    // Comes before the check so that the check runs with the final identity, after a retired uid
    // has been replaced.
    retireBakedUidIfPresent([self, done] {
        if (!self)
            return;
        // The outer try block does not cover this code, which may run later from a storage
        // callback, so it needs its own route to `failRestore`.
        try {
            self->m_state = AuthState::CheckingEligibility;
            self->notify();
            self->setStep(QStringLiteral("signup_check"));
            // The second argument is true for a restore; both sign-ins pass false.
            self->runSignupCheck(self->m_token.value_or(QString()), true, [self, done](bool passed) {
                if (self)
                    self->restoreAfterCheck(passed, done);
            });
        } catch (...) {
            self->failRestore(std::current_exception(), done);
        }
    });
}

// Swaps one particular stored uid for a generated one and calls `next` in each case, at once when
// there is nothing to swap or nothing to save with, otherwise after the save. If the provider is
// destroyed during the save, `next` is not called.
void AuthProvider::retireBakedUidIfPresent(std::function<void()> next)
{
    if (!m_firebaseUid || m_firebaseUid->isEmpty())
        return next();
    // `toHex()` writes lowercase digits and the comparison is exact, so the constant must be
    // lowercase hex as well.
    const QByteArray digest =
        QCryptographicHash::hash(m_firebaseUid->toUtf8(), QCryptographicHash::Sha256).toHex();
    if (digest != QByteArray(kRetiredUidSha256))
        return next();
    // Both go, because a token left in place could be decoded again and bring the old uid back.
    // With the uid empty, the sync below fills in the fallback id.
    m_firebaseToken.reset();
    m_firebaseUid.reset();
    syncSentryUserId(); // the account's own "anon_" id
    if (!m_steamId || !m_token)
        return next();
    QPointer<AuthProvider> self(this);
    // Writes the new uid with no Firebase token, so the next start does not find the retired one.
    // A failed write is only logged: this run already uses the new id, and the swap is tried again
    // next time.
    m_local->saveSession(*m_token, std::nullopt, m_firebaseUid, *m_steamId, this,
                         [self, next](const std::exception_ptr &error) {
                             if (!self)
                                 return;
                             if (error)
                                 authLog(QStringLiteral("[AuthFlow] could not persist the retired uid: ") + errorText(error));
                             else
                                 authLog(QStringLiteral("[AuthFlow] retired the shared baked uid (#418)"));
                             next();
                         });
}

void AuthProvider::restoreAfterCheck(bool passed, const Done &done)
{
    if (passed)
        return finishRestore(done);
    // Only a definite refusal of the account clears what is stored; a refusal by quota, an
    // unreachable backend or a gateway status would otherwise sign the user out on every start
    // without a network.
    const bool refused = m_lastSignupStatus && (*m_lastSignupStatus == 400 || *m_lastSignupStatus == 401);
    // Status 401 goes on to the clearing below. Status 503, or no status at all, ends here: memory
    // is emptied and the state is Error, but the saved entries remain for the next start to read.
    if (!refused) {
        if (auto *service = consent())
            service->api().clearApiToken();
        clearIdentity();
        m_state = AuthState::Error;
        if (m_signupQuotaRefused)
            authLog(QStringLiteral("[AuthFlow] restoreManualSession() refused by signup quota - session kept"));
        else
            authLog(QStringLiteral("[AuthFlow] restoreManualSession() signup check unavailable (%1) - session kept")
                    .arg(m_lastSignupStatus ? QString::number(*m_lastSignupStatus) : QStringLiteral("no status")));
        return finishRestore(done);
    }
    QPointer<AuthProvider> self(this);
    m_local->clear(this, [self, done](const std::exception_ptr &error) {
        if (!self)
            return;
        if (error)
            authLog(QStringLiteral("[AuthFlow] clearing the saved session failed: ") + errorText(error));
        self->clearIdentity();
        self->m_state = AuthState::Unauthenticated;
        authLog(QStringLiteral("[AuthFlow] restoreManualSession() checks failed - session cleared"));
        self->finishRestore(done);
    });
}

// Keeps two errors apart: `error` becomes the message and the report, while `done` gets only an
// exception thrown during that handling, and null otherwise. The cleanup stands after the catch
// block so that loading ends in both cases.
void AuthProvider::failRestore(const std::exception_ptr &error, const Done &done)
{
    std::exception_ptr handlingError;
    try {
        const QString text = errorText(error);
        m_state = AuthState::Error;
        m_errorMessage = text;
        if (m_with.reports)
            m_with.reports->recordError(SecretRedactor::redact(text), currentStackTrace(),
                                        QString::fromLatin1(kRestoreFailureReason));
    } catch (...) {
        handlingError = std::current_exception();
    }
    m_restoreStep.reset();
    m_loading = false;
    notify();
    if (done)
        done(handlingError);
}

// Sets no state, so callers decide it beforehand. Listeners are notified before `done` runs, so
// both see the finished state.
void AuthProvider::finishRestore(const Done &done)
{
    m_restoreStep.reset();
    m_loading = false;
    notify();
    if (done)
        done(nullptr);
}

// --- Sign-out -------------------------------------------------------------------------------------

void AuthProvider::logoutManually(Done done)
{
    // Read first, because the callback below clears the identity and these per-account records are
    // found by Steam id. They are removed even if clearing the saved session fails later.
    const QString steamId = m_steamId.value_or(QString());
    if (!steamId.isEmpty()) {
        if (m_with.storage)
            m_with.storage->resetEulaForSteamId(steamId);
        if (m_with.signupCompletion)
            m_with.signupCompletion->clear(steamId);
    }
    QPointer<AuthProvider> self(this);
    m_local->clear(this, [self, done](const std::exception_ptr &error) {
        if (!self)
            return;
        // As in `resetStoredAuth`, the error is logged while the redactor still holds the secrets,
        // and the sign-out in memory goes ahead regardless. `done` then receives the storage
        // error.
        if (error)
            authLog(QStringLiteral("[AuthFlow] logoutManually could not clear the saved session: ") + errorText(error));
        if (auto *service = self->consent())
            service->api().clearApiToken();
        if (self->m_with.reports)
            self->m_with.reports->clearUser();
        SecretRedactor::clearSecrets();
        if (self->m_with.analytics)
            self->m_with.analytics->reset();
        self->clearIdentity();
        self->m_signupAccepted = false;
        self->m_loading = false;
        self->m_state = AuthState::Unauthenticated;
        self->notify();
        if (done)
            done(error);
    });
}

// --- Account deletion -------------------------------------------------------------------------------

void AuthProvider::updateDeleteConfirmationInput(const QString &text)
{
    // Spaces around the phrase are dropped, so a pasted copy with a trailing blank still counts.
    // New input also removes the error of the previous attempt.
    m_deleteConfirmationInput = text.trimmed();
    m_deleteAccountError.reset();
    notify();
}

bool AuthProvider::isDeleteConfirmationValid() const
{
    // An exact comparison in which case and inner spacing matter.
    return m_deleteConfirmationInput == QLatin1String(kDeleteConfirmationPhrase);
}

bool AuthProvider::canSubmitDeleteMyAccount() const
{
    // The second condition keeps another request from starting while one is still running.
    return isDeleteConfirmationValid() && !m_deletingAccount;
}

void AuthProvider::resetDeleteAccountFlow()
{
    m_deleteConfirmationInput.clear();
    m_deleteAccountError.reset();
    m_deletingAccount = false;
    notify();
}

void AuthProvider::submitDeleteMyAccount(std::function<void(bool accepted)> done)
{
    // Refers to the `done` parameter itself, so it serves only the refusals that return at once.
    // The network callback outlives this call and captures its own copy.
    const auto answer = [&done](bool accepted) {
        if (done)
            done(accepted);
    };
    if (!canSubmitDeleteMyAccount()) {
        m_deleteAccountError = QStringLiteral("Please type DELETE MY ACCOUNT to confirm.");
        notify();
        return answer(false);
    }
    if (!m_token || m_token->isEmpty()) {
        m_deleteAccountError = QStringLiteral("Missing session token. Please login again.");
        notify();
        return answer(false);
    }
    m_deletingAccount = true;
    m_deleteAccountError.reset();
    notify();
    authLog(QStringLiteral("[DeleteAccountFlow] submitDeleteMyAccount() started"));
    QPointer<AuthProvider> self(this);
    m_remote->deleteMyAccount(*m_token, this, [self, done](bool accepted, const QString &error) {
        if (!self)
            return;
        // The server's error goes to the log and the user sees a fixed text. The typed phrase is
        // kept and the running flag falls, so the request can be sent again without retyping.
        if (!accepted) {
            authLog(QStringLiteral("[DeleteAccountFlow] submitDeleteMyAccount() failed: ") + error);
            self->m_deleteAccountError = QStringLiteral("Failed to submit delete account request.");
            self->m_deletingAccount = false;
            self->notify();
            if (done)
                done(false);
            return;
        }
        authLog(QStringLiteral("[DeleteAccountFlow] deleteMyAccount success: true"));
        // Taken from the member when the answer arrives. Only per-user settings are reset here:
        // token, state and saved session stay until a sign-out or reset.
        const QString steamId = self->m_steamId.value_or(QString());
        if (!steamId.isEmpty() && self->m_with.signupCompletion)
            self->m_with.signupCompletion->clear(steamId);
        // The match-log upload setting returns to its default for whoever signs in next.
        if (self->m_with.storage)
            self->m_with.storage->clearMatchLogAutoUpload();
        self->m_deletingAccount = false;
        self->notify();
        if (done)
            done(true);
    });
}

} // namespace kestrevan
