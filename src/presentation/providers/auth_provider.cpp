#include "presentation/providers/auth_provider.h"

#include "core/errors/error_sink.h"
#include "core/errors/error_text.h"
#include "core/errors/stack_trace.h"
#include "data/datasources/local/auth_local_datasource.h"
#include "data/datasources/remote/auth_remote_datasource.h"

#include <QPointer>

namespace kestrevan {

QString authStateName(AuthState state)
{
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
                           std::shared_ptr<AuthLocalDataSource> local, ErrorSink *errors, QObject *parent)
    : AuthSource(parent), m_remote(std::move(remote)), m_local(std::move(local)), m_errors(errors)
{
}

AuthProvider::~AuthProvider() = default;

void AuthProvider::setStep(const QString &step)
{
    m_restoreStep = step;
}

void AuthProvider::restoreManualSession(Done done)
{
    if (!m_local) {
        failRestore(std::make_exception_ptr(std::logic_error("no local sign-in datasource")), done);
        return;
    }
    QPointer<AuthProvider> self(this);
    setStep(QStringLiteral("credential_migration"));
    m_local->migrateLegacyLocalStoreCredentials(this, [self, done](const AuthLocalDataSource::MigrationResult &migration) {
        if (!self)
            return;
        if (migration.error)
            return self->failRestore(migration.error, done);
        self->setStep(QStringLiteral("read_session"));
        self->m_local->getApiKey(self, [self, done](const std::optional<QString> &apiKey) {
            if (!self)
                return;
            self->m_local->getSteamId(self, [self, done, apiKey](const std::optional<QString> &steamId) {
                if (!self)
                    return;
                const bool stored = apiKey && !apiKey->isEmpty() && steamId && !steamId->isEmpty();
                self->m_token = stored ? apiKey : std::nullopt;
                self->m_steamId = stored ? steamId : std::nullopt;
                self->m_state = stored ? AuthState::Authenticated : AuthState::Unauthenticated;
                self->finishRestore(done);
            });
        });
    });
}

void AuthProvider::failRestore(const std::exception_ptr &error, const Done &done)
{
    std::exception_ptr handlingError;
    try {
        const QString text = errorText(error);
        if (m_errors)
            m_errors->recordError(text, currentStackTrace(), QString::fromLatin1(kRestoreFailureReason));
        m_state = AuthState::Error;
        m_errorMessage = text;
    } catch (...) {
        handlingError = std::current_exception();
    }
    m_restoreStep.reset();
    emit changed();
    if (done)
        done(handlingError);
}

void AuthProvider::finishRestore(const Done &done)
{
    m_restoreStep.reset();
    emit changed();
    if (done)
        done(nullptr);
}

} // namespace kestrevan
