#include "core/services/coach/kestrevan_backend_service.h"

#include "core/di/process_instance.h"
#include "core/utils/secret_redactor.h"

#include <QDebug>

#include <stdexcept>

namespace kestrevan {

QString coachLifecycleName(CoachLifecycle value)
{
    switch (value) {
    case CoachLifecycle::starting:
        return QStringLiteral("starting");
    case CoachLifecycle::ready:
        return QStringLiteral("ready");
    case CoachLifecycle::reconnecting:
        return QStringLiteral("reconnecting");
    case CoachLifecycle::degraded:
        return QStringLiteral("degraded");
    case CoachLifecycle::stopped:
        return QStringLiteral("stopped");
    }
    return QStringLiteral("stopped");
}

KestrevanBackendService &KestrevanBackendService::instance()
{
    return ProcessInstance<KestrevanBackendService>::get();
}

void KestrevanBackendService::setCustomBinaryPath(const QString &path)
{
    m_customBinaryPath = path;
    qInfo().noquote() << SecretRedactor::redact(QStringLiteral("[Kestrevan] Using custom binary: ") + path);
}

void KestrevanBackendService::stopBackend(Done done)
{
    if (done)
        done(nullptr);
}

void KestrevanBackendService::startBackend(Done done)
{
    if (done)
        done(std::make_exception_ptr(std::runtime_error("coach launch is not available in this build")));
}

} // namespace kestrevan
