#pragma once

#include "core/di/process_instance.h"
#include "core/services/coach/kestrevan_backend_service.h"
#include "core/services/coach/launch/coach_ports.h"
#include "core/services/coach/logs/coach_log.h"
#include "core/utils/process_runner.h"
#include "core/utils/secret_redactor.h"

#include "fake_coach_bundle.h"
#include "manual_clock.h"
#include "scoped_env.h"
#include "temp_dir.h"
#include "wait.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace kestrevan::test {

using namespace std::chrono_literals;

// The real runner, counting the coaches it starts.
class CountingRunner final : public ProcessRunner {
public:
    void spawn(const ProcessSpec &spec, QObject *context, Spawned spawned) override
    {
        ++spawns;
        ProcessRunner::spawn(spec, context, std::move(spawned));
    }
    void run(const ProcessSpec &spec, QObject *context, Done done) override { real.run(spec, context, std::move(done)); }

    QProcessRunner real;
    int spawns = 0;
};

// One startBackend call's outcome, once it has one.
struct StartResult {
    bool done = false;
    QString error; // empty: success
    CoachLifecycle lifecycleAtDone = CoachLifecycle::stopped;
};

struct Operation {
    QString name;
    double ms = 0;
    bool failed = false;
};

// The coach service over a temporary bundle holding the fake coach, a real child process. Waits of
// the service run on the manual clock; the fake coach runs in real time.
class CoachServiceFixture : public ::testing::Test {
protected:
    // `wallStart`: the manual clock's wall time; tests that compare it with what the coach writes
    // in real time start it from the real one.
    explicit CoachServiceFixture(QDateTime wallStart = ManualClock::defaultWallStart()) : clock(std::move(wallStart))
    {
        env.set("KESTREVAN_RUNTIME_DIR", bundle.runtimeDirectory().toUtf8());
        env.unset("FAKE_COACH_MODE");
        CoachPorts::setWebhook(CoachPorts::kWebhookBase);
        CoachPorts::setCoachHttp(CoachPorts::kCoachHttpBase);
        CoachPorts::setGsi(CoachPorts::kGsiBase);

        auto &hooks = service.hooks();
        hooks.bundleDirectory = [this] { return bundle.bundleDirectory(); };
        hooks.log = [this](const QString &line) {
            logLines.append(line);
            coachLog.write(line);
        };
        hooks.print = [this](const QString &line) { console.append(line); };
        hooks.recordOperation = [this](const QString &name, double ms, bool failed) {
            operations.push_back({name, ms, failed});
        };
        hooks.reportWontLaunch = [this](const QString &, const QString &error) { wontLaunch.append(error); };
    }

    ~CoachServiceFixture() override
    {
        bool stopped = false;
        service.stopBackend([&](const std::exception_ptr &) { stopped = true; });
        drive([&] { return stopped; });
        SecretRedactor::clearSecrets();
    }

    // Runs the event loop and moves the manual clock on by the readiness pause whenever nothing
    // is left to do, until `done` holds. The real-time limit only stops a broken test.
    bool drive(const std::function<bool()> &done, std::chrono::milliseconds limit = 30s)
    {
        QElapsedTimer real;
        real.start();
        while (real.elapsed() < limit.count()) {
            if (test::waitUntil(done, 20ms))
                return true;
            clock.advance(KestrevanBackendService::kReadyPollInterval);
        }
        return done();
    }

    std::shared_ptr<StartResult> start(const QByteArray &mode, KestrevanBackendService::StatusLine onStatusLine = {})
    {
        env.set("FAKE_COACH_MODE", mode);
        auto result = std::make_shared<StartResult>();
        service.startBackend(
            [this, result](const std::exception_ptr &error) {
                result->done = true;
                result->lifecycleAtDone = service.lifecycle();
                if (error) {
                    try {
                        std::rethrow_exception(error);
                    } catch (const std::exception &e) {
                        result->error = QString::fromUtf8(e.what());
                    }
                }
            },
            false, std::move(onStatusLine));
        return result;
    }

    bool startAndWait(const QByteArray &mode = {}, KestrevanBackendService::StatusLine onStatusLine = {})
    {
        const auto result = start(mode, std::move(onStatusLine));
        const bool ready = drive([&] { return result->done; }) && result->error.isEmpty();
        if (!ready) {
            QStringList why; // how the coach ended, and what it said
            for (const QString &line : logLines)
                if (line.startsWith("Backend process") || line.startsWith("Backend stderr") || line.contains("Port conflict"))
                    why << line.left(2000);
            ADD_FAILURE() << "the coach did not become ready: " << qPrintable(result->error) << "\n"
                          << qPrintable(why.join('\n'));
        }
        return ready;
    }

    QString logText() const
    {
        QFile file(coachLog.filePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    test::ScopedEnv env;
    test::TempDir home; // the application-support folder
    FakeCoachBundle bundle{"2.0.0", home.path()};
    test::ManualClock clock;
    test::ScopedClockOverride clockScope{clock};
    CoachLog coachLog{[this] { return home.path(); }};
    ProcessInstance<CoachLog>::Scope logScope{coachLog};
    CountingRunner runner;
    KestrevanBackendService service{clock, &runner};

    QStringList logLines;
    QStringList console;
    QStringList wontLaunch;
    std::vector<Operation> operations;
};

} // namespace kestrevan::test
