#pragma once

#include "core/network/network_info.h"
#include "data/models/diagnostics_upload_response.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

namespace kestrevan {

class SettingsRemoteDatasource;

// The settings screen's data: never throws; every outcome is a result, delivered on `context`'s
// thread on a later turn of the event loop, never once it is gone.
class SettingsRepository {
public:
    using UploadDone = std::function<void(const DiagnosticsUploadResult &result)>;

    virtual ~SettingsRepository() = default;

    virtual void uploadDiagnostics(const QString &sessionToken, QObject *context, UploadDone done) = 0;
};

// Offline: a NetworkFailure "No internet connection" and nothing read or sent. An
// UnauthorizedException becomes an UnauthorizedFailure and any other data-layer exception a
// ServerFailure, with its message and code; anything else is reported and becomes an
// UnknownFailure with its text and the code "UNKNOWN".
class SettingsRepositoryImpl final : public SettingsRepository {
public:
    SettingsRepositoryImpl(std::shared_ptr<SettingsRemoteDatasource> remote, NetworkInfo networkInfo);

    void uploadDiagnostics(const QString &sessionToken, QObject *context, UploadDone done) override;

    // The failure an error of the datasource stands for.
    static Failure failureFor(const std::exception_ptr &error);

private:
    std::shared_ptr<SettingsRemoteDatasource> m_remote;
    NetworkInfo m_networkInfo;
};

} // namespace kestrevan
