#include "core/startup/coach_updater_wiring.h"

#include "core/services/coach/game/game_monitor.h"
#include "core/services/coach/kestrevan_backend_service.h"
#include "core/services/performance/perf_monitor.h"

#include <QPointer>

namespace kestrevan {

void wireCoachUpdaterCallbacks(CoachUpdaterService::Dependencies &updater, KestrevanBackendService &coach,
                               GameMonitor &game)
{
    QPointer<KestrevanBackendService> service(&coach);
    auto gone = [] { return std::make_exception_ptr(std::runtime_error("the coach service is gone")); };
    updater.stopCoach = [service, gone](CoachUpdaterService::Done done) {
        if (!service)
            return done(gone());
        service->stopBackend(std::move(done));
    };
    updater.startCoach = [service, gone](const QString &path, CoachUpdaterService::Done done) {
        if (!service)
            return done(gone());
        service->setCustomBinaryPath(path);
        service->startBackend(std::move(done));
    };
    QPointer<GameMonitor> monitor(&game);
    updater.isUserBusy = [monitor](std::function<void(bool)> answer) {
        if (!monitor)
            return answer(false);
        monitor->isDotaRunning(std::move(answer));
    };
    updater.isCoachKnownDead = [service] { return service && service->lifecycle() == CoachLifecycle::degraded; };
}

void wireCoachVersion(CoachUpdaterService &updater, PerfMonitor &perf)
{
    QPointer<CoachUpdaterService> source(&updater);
    QPointer<PerfMonitor> monitor(&perf);
    auto update = [source, monitor] {
        if (source && monitor)
            monitor->setCoachVersion(source->installedVersion());
    };
    update();
    QObject::connect(&updater, &CoachUpdaterService::changed, &perf, update);
    updater.retryAutoInstallIfReady();
}

} // namespace kestrevan
