// The signup check that ends every sign-in, and the bookkeeping after it: AuthProvider's part
// that talks to the signup endpoint and the consent records.

#include "presentation/providers/auth_provider.h"

#include "core/errors/error_text.h"
#include "core/errors/stack_trace.h"
#include "core/services/analytics_service.h"
#include "core/services/consent/consent_service.h"
#include "core/services/sentry_service.h"
#include "core/services/storage_service.h"
#include "core/services/telemetry_service.h"
#include "core/utils/secret_redactor.h"
#include "core/utils/timer.h"
#include "data/datasources/local/signup_completion_store.h"
#include "data/datasources/remote/auth_remote_datasource.h"
#include "data/datasources/remote/consent_api_service.h"

#include <QDebug>
#include <QPointer>

#include <stdexcept>

namespace kestrevan {

namespace {

// The log lines of the signup check go through here, so tokens and IDs the redactor knows are
// masked before they reach the debug output; noquote prints the text without added quotes or
// escapes. Log through this function, not through qDebug directly.
void signupLog(const QString &line)
{
    qDebug().noquote() << SecretRedactor::redact(line);
}

// The range is half open: 200 and 299 count as success, 300 does not. 409 is outside it, so
// callers that treat a known account as passed test for it separately.
bool isSuccess(int status)
{
    return status >= 200 && status < 300;
}

// Runs `start` and hands its answer to `done`, or `fallback` once `budget` passes on the project
// clock, whichever comes first; the other is dropped. Nothing runs once `context` is gone.
template <class T>
void withBudget(QObject *context, std::chrono::milliseconds budget, T fallback, std::function<void()> onTimeout,
                std::function<void(std::function<void(T)>)> start, std::function<void(T)> done)
{
    // Both callbacks share this flag, and whichever exchanges it to true first wins. With a 10
    // second budget, an answer at 3 seconds stops the timer, while one at 12 seconds finds the
    // flag set and is dropped, because `done` already ran with the fallback.
    auto answered = std::make_shared<bool>(false);
    auto *timer = new Timer(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &Timer::timeout, context, [answered, timer, fallback, onTimeout, done] {
        timer->deleteLater();
        if (std::exchange(*answered, true))
            return;
        onTimeout();
        done(fallback);
    });
    // The timer starts before `start` is called, because `start` may answer at once; the answer
    // can then stop a running timer. In the opposite order a timer started after the answer would
    // still run its full time.
    timer->start(budget);
    // The timer is a child of `context` and is also deleted after it fires, so the answer holds it
    // weakly and checks it before use.
    QPointer<Timer> guard(timer);
    start([answered, guard, done](T value) {
        if (std::exchange(*answered, true))
            return;
        if (guard) {
            guard->stop();
            guard->deleteLater();
        }
        done(value);
    });
}

} // namespace

// Resets the results of the previous check, then gets a status from the endpoint or from the local
// completion flag and hands it to onSignupStatus. Exceptions thrown here or while the answer is
// handled become a failed check through failSignupCheck, so a missing consent service or an empty
// Steam ID ends the sign-in instead of passing it.
void AuthProvider::runSignupCheck(const QString &token, bool skipIfRegistered, CheckDone done)
{
    signupLog(QStringLiteral("[AuthFlow] _runSignupCheck() started"));
    m_signupQuotaRefused = false;
    m_lastSignupStatus.reset();
    try {
        ConsentService *service = consent();
        if (!service)
            throw std::logic_error("no consent service");
        // This comes before the shortcut below because the consent lookups follow even when
        // /signup is skipped, and they use this same API object.
        service->api().setApiToken(token);
        const QString steamId = m_steamId.value_or(QString());
        if (steamId.isEmpty())
            throw std::runtime_error("Missing Steam ID for the signup check");
        // The shortcut needs the caller's permission, a store and a completed flag for this very
        // Steam ID. It then acts as if the server had said 409: the check goes on to the consent
        // lookups, and the account does not count as a new signup.
        if (skipIfRegistered && m_with.signupCompletion && m_with.signupCompletion->isComplete(steamId)) {
            signupLog(QStringLiteral("[AuthFlow] Signup already complete for this account - skipping /signup"));
            onSignupStatus(409, std::move(done));
            return;
        }
        m_restoreStep = QStringLiteral("signup_request");
        QPointer<AuthProvider> self(this);
        // The Steam ID is captured by value, so the completion flag is written for the account the
        // request was about, even if m_steamId changes before the answer arrives.
        m_remote->signup(token, steamId, this, [self, steamId, done](int status) {
            if (!self)
                return;
            try {
                signupLog(QStringLiteral("[AuthFlow] Signup check status code: %1").arg(status));
                SignupCompletionStore *store = self->m_with.signupCompletion.get();
                // A created account (2xx) is as registered as a known one (409).
                if ((status == 409 || isSuccess(status)) && store)
                    store->markComplete(steamId);
                // A quota refusal must not lock out an account already known to be registered.
                // With the flag set, 429 becomes 409 and the check passes; without it, 429 goes on
                // unchanged and ends as a quota refusal.
                if (status == 429 && store && store->isComplete(steamId)) {
                    signupLog(QStringLiteral("[AuthFlow] Signup quota refused (429) for a registered account - "
                                       "proceeding as 409"));
                    status = 409;
                }
                self->onSignupStatus(status, done);
            } catch (...) {
                self->failSignupCheck(std::current_exception(), done);
            }
        });
    } catch (...) {
        failSignupCheck(std::current_exception(), done);
    }
}

// Splits the outcome: 409 and 2xx continue in onSignupPassed, which calls `done` later, while
// other statuses set a state or an error, notify and end with false at once. Only 2xx sets
// m_signupAccepted, so 201 marks a new signup and 409 does not.
void AuthProvider::onSignupStatus(int status, CheckDone done)
{
    m_lastSignupStatus = status;
    m_signupAccepted = isSuccess(status);
    if (status == 409 || isSuccess(status))
        return onSignupPassed(status, std::move(done));

    switch (status) {
    // The one refusal that moves to the Restricted state rather than setting an error message.
    case 400:
        m_state = AuthState::Restricted;
        signupLog(QStringLiteral("[AuthFlow] Signup check restricted (status 400)"));
        break;
    case 502:
        setError(QStringLiteral("Steam is temporarily unreachable. Please try again in a moment."));
        signupLog(QStringLiteral("[AuthFlow] Signup blocked by Steam transient failure (502)"));
        break;
    case 503:
        setError(QStringLiteral("Our servers are temporarily busy. Please try again in a moment."));
        signupLog(QStringLiteral("[AuthFlow] Signup blocked by GCS transient failure (503)"));
        break;
    case 429: {
        const std::optional<SignupThrottle> throttle = m_remote->lastThrottle();
        // The retry time is worked out against the wall clock, since it is shown to the user as a
        // time of day. It stays empty when there is no throttle data or the data gives no time.
        const std::optional<QDateTime> retryAt =
            throttle ? throttle->retryAt(Clock::instance().wallNow()) : std::nullopt;
        const QString message = quotaRefusalMessage(retryAt);
        m_signupQuotaRefused = true;
        setError(message);
        signupLog(QStringLiteral("[AuthFlow] Signup refused by quota (429): ") + message);
        if (m_with.reports) {
            const QString scope = throttle && throttle->scope ? *throttle->scope : QStringLiteral("unknown");
            m_with.reports->captureHandledWarning(
                QStringLiteral("Signup refused by quota (429)"),
                QStringList{QStringLiteral("auth"), QStringLiteral("signup_quota_429")},
                {{QStringLiteral("signup_quota_scope"), scope},
                 {QStringLiteral("signup_quota_reset_known"),
                  retryAt ? QStringLiteral("true") : QStringLiteral("false")}});
        }
        break;
    }
    // Statuses without a case of their own land here, 401 among them; the number appears in the
    // message.
    default:
        setError(QStringLiteral("Unexpected server response (%1)").arg(status));
        signupLog(QStringLiteral("[AuthFlow] Signup check unexpected status: %1").arg(status));
        break;
    }
    notify();
    done(false);
}

// Runs two lookups in turn, first whether new legal versions need consent, then the stored
// consent. Each has its own 10 second budget and a harmless fallback, so with both unanswered the
// sign-in still passes after about 20 seconds.
void AuthProvider::onSignupPassed(int status, CheckDone done)
{
    signupLog(QStringLiteral("[AuthFlow] Signup check passed. Authenticating user"));
    m_reconsentRequired = false;
    const QString steamId = m_steamId.value_or(QString());
    ConsentService *service = consent();
    QPointer<AuthProvider> self(this);

    auto afterReconsent = [self, status, steamId, service, done](bool required) {
        if (!self)
            return;
        self->m_reconsentRequired = required;
        signupLog(QStringLiteral("[AuthFlow] Re-consent flag after legal version check: isReconsentRequired=%1")
                .arg(required ? QStringLiteral("true") : QStringLiteral("false")));
        // The check passes here as well, but the snapshot and the bookkeeping are skipped, so the
        // local EULA and telemetry state stays untouched while the new consent is outstanding.
        if (required) {
            signupLog(QStringLiteral("[AuthFlow] Legal versions mismatch detected. Re-consent required."));
            self->m_state = AuthState::Authenticated;
            self->notify();
            return done(true);
        }
        // The state changes now, but listeners are told only after the snapshot has been applied
        // or has timed out.
        self->m_state = AuthState::Authenticated;
        signupLog(QStringLiteral("[AuthFlow] Login flow completed successfully"));
        self->m_restoreStep = QStringLiteral("consent_snapshot");
        // The fallback is `unavailable`, not `noConsent`: a slow backend must not wipe an
        // acceptance stored on this machine.
        withBudget<ConsentSnapshot>(
            self, kConsentBudget, ConsentSnapshot{ConsentLookup::unavailable, std::nullopt},
            [] {
                signupLog(QStringLiteral("[AuthFlow] consent snapshot exceeded its budget — keeping local EULA/telemetry "
                                   "state as-is"));
            },
            [self, service, steamId](std::function<void(ConsentSnapshot)> answer) {
                service->getConsentSnapshot(steamId, self, answer);
            },
            [self, status, done](ConsentSnapshot snapshot) {
                if (!self)
                    return;
                // An exception while storing the snapshot turns the passed check into a failed
                // one, with `done` getting false.
                try {
                    self->applyConsentSnapshot(snapshot);
                } catch (...) {
                    return self->failSignupCheck(std::current_exception(), done);
                }
                // Starts requests whose answers are not awaited; `done` follows straight away, and
                // their failures are only logged.
                self->finishSignInBookkeeping(status);
                self->notify();
                done(true);
            });
    };

    // Without a Steam ID there is nothing to look up, so the flow continues as if no re-consent
    // were needed.
    if (steamId.isEmpty())
        return afterReconsent(false);
    m_restoreStep = QStringLiteral("reconsent_check");
    withBudget<bool>(
        this, kConsentBudget, false,
        [] {
            signupLog(QStringLiteral("[AuthFlow] reconsent check exceeded its budget — treating as no re-consent needed"));
        },
        [self, service, steamId](std::function<void(bool)> answer) {
            service->needsReconsentForSteamId(steamId, self, answer);
        },
        afterReconsent);
}

// Copies the backend's answer into local storage and the telemetry switch. Storage and telemetry
// are optional, hence the separate null checks.
void AuthProvider::applyConsentSnapshot(const ConsentSnapshot &snapshot)
{
    const QString steamId = m_steamId.value_or(QString());
    StorageService *storage = m_with.storage;
    TelemetryService *telemetry = m_with.telemetry;
    switch (snapshot.lookup) {
    case ConsentLookup::hasConsent:
        if (storage)
            storage->acceptEulaForSteamId(steamId);
        // A stored choice and a missing one differ. A value of false is saved as the user's
        // selection; no value clears the selection, so the question counts as unanswered.
        // Telemetry ends up off in both cases.
        if (snapshot.telemetryConsent) {
            if (storage)
                storage->setTelemetrySelected(*snapshot.telemetryConsent);
            if (telemetry)
                telemetry->setEnabled(*snapshot.telemetryConsent);
        } else {
            if (storage)
                storage->clearTelemetrySelected();
            if (telemetry)
                telemetry->setEnabled(false);
        }
        break;
    // A definite answer that no consent exists, so local acceptance is withdrawn, unlike a lookup
    // that could not be made.
    case ConsentLookup::noConsent:
        if (storage) {
            storage->resetEulaForSteamId(steamId);
            storage->clearTelemetrySelected();
        }
        if (telemetry)
            telemetry->setEnabled(false);
        break;
    case ConsentLookup::unavailable:
        signupLog(QStringLiteral("[AuthFlow] Consent lookup unavailable - keeping local EULA/telemetry state as-is"));
        break;
    }
}

// The common end for exceptions during the check. It leaves m_lastSignupStatus as it was: empty if
// the failure came before a status was acted on, otherwise that status.
void AuthProvider::failSignupCheck(const std::exception_ptr &error, const CheckDone &done)
{
    const QString text = errorText(error);
    signupLog(QStringLiteral("[AuthFlow] _runSignupCheck() failed: ") + text);
    // signupLog redacts for itself, but the report takes its own path, so its text is redacted
    // here.
    if (m_with.reports)
        m_with.reports->recordError(SecretRedactor::redact(text), currentStackTrace(),
                                    QString::fromLatin1(kSignupCheckFailureReason));
    setError(text);
    notify();
    done(false);
}

// --- Bookkeeping after a passed check; it never changes the outcome ------------------------------

void AuthProvider::finishSignInBookkeeping(int status)
{
    const QString steamId = m_steamId.value_or(QString());
    // Analytics has its own try block so that a failure there is logged and the consent milestones
    // below still run.
    try {
        if (m_with.analytics) {
            if (!steamId.isEmpty())
                m_with.analytics->identify(steamId);
            m_with.analytics->syncUserAnalyticsContext();
        }
        syncPosthogMapping();
    } catch (...) {
        signupLog(QStringLiteral("[AuthFlow] analytics identity sync failed: ") + errorText(std::current_exception()));
    }
    ConsentService *service = consent();
    if (steamId.isEmpty() || !service)
        return;
    QPointer<AuthProvider> self(this);
    // 409 counts as created too, so a known account whose milestone is still pending gets its
    // event; the pending check below keeps a completed one from logging it again.
    const bool created = status == 409 || isSuccess(status);
    // Three requests run in sequence: fill in the milestone fields, read the pending flag, mark it
    // completed. An error in the first is logged without stopping the chain, whereas a failed read
    // ends it, since without the flag the event might be a duplicate.
    service->ensureMilestoneFieldsOnLatestConsent(steamId, this, [self, service, created](const std::exception_ptr &error) {
        if (!self)
            return;
        if (error)
            signupLog(QStringLiteral("[AuthFlow] ensureMilestoneFieldsOnLatestConsent failed: ") + errorText(error));
        if (!created)
            return;
        const QString field = QString::fromLatin1(ConsentService::kMilestoneAccountCreated);
        service->isMilestonePending(field, self, [self, service, field](bool pending, const std::exception_ptr &readError) {
            if (!self)
                return;
            if (readError) {
                signupLog(QStringLiteral("[AuthFlow] accountCreated milestone check/update failed: ") + errorText(readError));
                return;
            }
            if (!pending)
                return;
            if (self->m_with.analytics)
                self->m_with.analytics->logEvent(QStringLiteral("mls_accountcreated"));
            service->markMilestoneCompleted(field, self, [](const std::exception_ptr &markError) {
                if (markError)
                    signupLog(QStringLiteral("[AuthFlow] accountCreated milestone check/update failed: ") +
                        errorText(markError));
            });
        });
    });
}

// Ties the analytics ID to the account on the backend. An account without a Firebase uid takes on
// the effective one first, and keeps it even when the request is then skipped for want of a Steam
// ID or a consent service.
void AuthProvider::syncPosthogMapping()
{
    const QString uid = effectiveFirebaseUid();
    if (!m_firebaseUid)
        m_firebaseUid = uid;
    const std::optional<QString> distinctId = m_with.analytics ? m_with.analytics->distinctId() : std::nullopt;
    signupLog(QStringLiteral("[AuthFlow] _syncPosthogMapping called with firebaseUid=%1 distinctId=%2")
            .arg(uid, distinctId.value_or(QStringLiteral("null"))));
    ConsentService *service = consent();
    if (m_steamId.value_or(QString()).isEmpty() || !service) {
        signupLog(QStringLiteral("[AuthFlow] _syncPosthogMapping skipped: missing firebaseUid or steamId"));
        return;
    }
    signupLog(QStringLiteral("[AuthFlow] Posting post_hog mapping to backend..."));
    // A missing analytics ID is sent as an empty string. The callback only logs and touches no
    // member, so it captures the uid alone and needs no guard on the provider.
    service->api().savePosthogMapping(distinctId.value_or(QString()), this, [uid](const std::exception_ptr &error) {
        if (error)
            signupLog(QStringLiteral("[AuthFlow] Failed to sync post_hog mapping: ") + errorText(error));
        else
            signupLog(QStringLiteral("[AuthFlow] post_hog mapping synced for uid=") + uid);
    });
}

} // namespace kestrevan
