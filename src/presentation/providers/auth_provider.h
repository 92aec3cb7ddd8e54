#pragma once

#include "presentation/providers/auth_source.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class AuthLocalDataSource;
class AuthRemoteDatasourceImpl;
class ErrorSink;

QString authStateName(AuthState state);

// The sign-in state. For now it restores the stored session only: the account subsystem adds the
// sign-in flow, the signup check and sign-out.
class AuthProvider : public AuthSource {
    Q_OBJECT
public:
    using Done = std::function<void(const std::exception_ptr &error)>;

    static constexpr char kRestoreFailureReason[] = "User Action Failure - AuthProvider.restoreManualSession";

    AuthProvider(std::shared_ptr<AuthRemoteDatasourceImpl> remote, std::shared_ptr<AuthLocalDataSource> local,
                 ErrorSink *errors = nullptr, QObject *parent = nullptr);
    ~AuthProvider() override;

    AuthState state() const override { return m_state; }
    QString token() const override { return m_token.value_or(QString()); }
    QString steamId() const override { return m_steamId.value_or(QString()); }
    bool isNewSignup() const override { return m_newSignup; }
    bool needsReconsent() const override { return m_reconsent; }
    std::optional<QString> restoreStepLabel() const { return m_restoreStep; }
    QString errorMessage() const { return m_errorMessage; }

    // Restores the stored session: authenticated when one is stored, else unauthenticated. An
    // error inside is reported and leaves the state `error`. At the end the step label is cleared
    // and listeners are notified; `done` then runs (with an error only if handling it failed).
    void restoreManualSession(Done done);

private:
    void setStep(const QString &step);
    void finishRestore(const Done &done);
    void failRestore(const std::exception_ptr &error, const Done &done);

    std::shared_ptr<AuthRemoteDatasourceImpl> m_remote;
    std::shared_ptr<AuthLocalDataSource> m_local;
    ErrorSink *m_errors;
    AuthState m_state = AuthState::Initializing;
    std::optional<QString> m_token;
    std::optional<QString> m_steamId;
    bool m_newSignup = false;
    bool m_reconsent = false;
    std::optional<QString> m_restoreStep;
    QString m_errorMessage;
};

} // namespace kestrevan
