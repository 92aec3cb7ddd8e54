/*
 * Kills processes running a given executable, tests whether the coach's port can be listened on,
 * and polls a path until it answers 200. The poll is a chain of callbacks: an answer either ends
 * it or arms a timer for the next request. The state of one poll sits in a shared HealthProbe that
 * those callbacks keep alive.
 */
#include "core/services/coach_install/coach_bundle_swap_probes.h"

#include "core/services/coach/control/coach_http_client.h"
#include "core/services/coach/exit/coach_exit_guards.h"
#include "core/services/coach/launch/coach_ports.h"
#include "core/services/performance/proc_reader.h"
#include "core/utils/timer.h"

#include <QFileInfo>
#include <QObject>
#include <QPointer>

#include <memory>
#include <system_error>

#include <csignal>
#include <sys/types.h>

namespace kestrevan {

void killCoachByName(const QString &executablePath, const QString &procRoot)
{
    if (!coach_guards::processKillsAllowed())
        return;
    try {
        // Resolved first because the match is against the link target in /proc; a path that goes
        // through a symlink would match no process.
        const QString canonical = QFileInfo(executablePath).canonicalFilePath();
        if (canonical.isEmpty())
            return; // nothing at that path can be running from it
        for (const qint64 pid : processesRunningExecutable(procRoot, canonical)) {
            if (::kill(pid_t(pid), SIGKILL) == 0)
                qInfo().noquote() << QStringLiteral("[Swap] killed coach process %1").arg(pid);
        }
    } catch (...) {
        // Quietly: the caller goes on and the port wait tells whether a coach is still there.
    }
}

bool isCoachPortInUse()
{
    try {
        return !PortAllocator::canListen(CoachPorts::coachHttp());
    } catch (const std::system_error &) {
        // Counts as taken, so a caller never reads a failed test as a free port.
        return true;
    }
}

namespace {

struct HealthProbe : std::enable_shared_from_this<HealthProbe> {
    QString path;
    ControlApiGet get;
    Clock *clock = nullptr;
    QPointer<QObject> context;
    std::function<void(bool)> done;
    Clock::TimePoint deadline;

    void attempt()
    {
        if (!context)
            return;
        // Tested between requests, not during one: a request sent at 359.5 s may still answer 200
        // at 360.3 s and count as success.
        if (clock->now() > deadline)
            return done(false);
        // Without this reference the probe would be destroyed as soon as probeHealth returns.
        auto self = shared_from_this();
        get(path, HealthProbeTiming::kRequestLimit, context, [self](int status) {
            if (status == 200)
                return self->done(true);
            Timer::singleShot(*self->clock, HealthProbeTiming::kPause, self->context, [self] { self->attempt(); });
        });
    }
};

} // namespace

ControlApiGet controlApiGet(CoachHttpClient &client)
{
    // Holds the client by reference, so the client must outlive the returned function.
    return [&client](const QString &path, std::chrono::milliseconds limit, QObject *context,
                     std::function<void(int)> answer) {
        client.get(path, limit, context, [answer = std::move(answer)](const CoachHttpResult &result) {
            answer(result.status());
        });
    };
}

void probeHealth(const QString &path, const ControlApiGet &get, QObject *context, std::function<void(bool)> done,
                 Clock &clock)
{
    auto probe = std::make_shared<HealthProbe>();
    probe->path = path;
    probe->get = get;
    probe->clock = &clock;
    probe->context = context;
    probe->done = std::move(done);
    probe->deadline = clock.now() + HealthProbeTiming::kDeadline;
    probe->attempt();
}

} // namespace kestrevan
