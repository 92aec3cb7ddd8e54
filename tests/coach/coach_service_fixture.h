#pragma once

#include "core/di/process_instance.h"
#include "core/services/coach/forensics/coach_failure_reporter.h"
#include "core/services/coach/kestrevan_backend_service.h"
#include "core/services/coach/launch/coach_launch.h"
#include "core/services/coach/launch/coach_launcher.h"
#include "core/services/coach/launch/coach_ports.h"
#include "core/services/coach/logs/coach_log.h"
#include "core/services/sentry_service.h"
#include "core/utils/process_runner.h"
#include "core/utils/secret_redactor.h"

#include "fake_coach_bundle.h"
#include "fake_services.h"
#include "manual_clock.h"
#include "scoped_env.h"
#include "temp_dir.h"
#include "wait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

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

// The coach log, which keeps every line the runtime wrote across launches (each launch starts the
// file afresh).
class RecordingCoachLog final : public CoachLog {
public:
    using CoachLog::CoachLog;

    void write(const QString &message) override
    {
        lines.append(message);
        CoachLog::write(message);
    }

    QStringList lines;
};

// The failures the runtime reported; the spool and outbox relays go through a real reporter,
// whose error reports never leave the machine (no consent).
class RecordingFailureReports final : public CoachFailureReports {
public:
    explicit RecordingFailureReports(CoachFailureReports &relay) : m_relay(relay) {}

    void reportWontLaunch(const QString &, const QString &error, Done done) override
    {
        wontLaunch.append(error);
        finish(done);
    }
    void reportWontStart(const std::optional<QString> &, const std::optional<QString> &, Done done) override
    {
        finish(done);
    }
    void reportCrashed(int, Done done) override { finish(done); }
    void reportHung(const Hung &, Done done) override { finish(done); }
    void reportSentinelDead(Done done) override { finish(done); }
    void reportObservabilityMisconfig(const QString &, const std::optional<QString> &, const QStringList &,
                                      Done done) override
    {
        finish(done);
    }
    void reportRecovered(int, const QString &, std::chrono::milliseconds, Done done) override { finish(done); }
    void reportRestartPaused(const QString &, const QString &, int, Done done) override { finish(done); }
    void relaySpoolAndForensics(const OutboxSender &outboxSender, Done done) override
    {
        m_relay.relaySpoolAndForensics(outboxSender, std::move(done));
    }

    QStringList wontLaunch; // the error of each

private:
    static void finish(const Done &done)
    {
        if (done)
            done();
    }

    CoachFailureReports &m_relay;
};

// One startBackend call's outcome, once it has one.
struct StartResult {
    bool done = false;
    QString error; // empty: success
    CoachLifecycle lifecycleAtDone = CoachLifecycle::stopped;
};

// The coach service over a temporary bundle holding the fake coach, a real child process. Waits of
// the service run on the manual clock; the fake coach runs in real time.
class CoachServiceFixture : public ::testing::Test {
protected:
    struct Setup {
        // The manual clock's wall time; tests that compare it with what the coach writes in real
        // time start it from the real one.
        QDateTime wallStart = ManualClock::defaultWallStart();
        // The recovery supervisor and the liveness monitors are in charge, as in the application.
        bool supervised = false;
        // Failures go to `failures` (and the spool and outbox through a real reporter); false: the
        // service has no reporter.
        bool reportsFailures = true;
    };

    CoachServiceFixture() : CoachServiceFixture(Setup{}) {}
    explicit CoachServiceFixture(Setup setup) : clock(std::move(setup.wallStart)), service(dependencies(setup))
    {
        env.set("KESTREVAN_RUNTIME_DIR", bundle.runtimeDirectory().toUtf8());
        env.unset("FAKE_COACH_MODE");
        CoachPorts::setWebhook(CoachPorts::kWebhookBase);
        CoachPorts::setCoachHttp(CoachPorts::kCoachHttpBase);
        CoachPorts::setGsi(CoachPorts::kGsiBase);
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
            clock.advance(CoachLauncher::kReadyPollInterval);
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
    RecordingCoachLog coachLog{[this] { return home.path(); }};
    ProcessInstance<CoachLog>::Scope logScope{coachLog}; // for the installer's lines
    FakeConsent consent; // never given
    SentryService sentry{consent};
    CoachFailureReporter reporter{sentry};
    RecordingFailureReports failures{reporter};
    RecordingPerfRecorder perf;
    CountingRunner runner;
    ProcessKiller processKiller = defaultProcessKiller; // how the pre-launch kill signals
    QStringList console;

    // What a launch asks the installer, the store and the game-state service. Tests change them
    // before they start the coach.
    std::function<void(std::function<void(std::optional<QString>)>)> assetBinaryPath =
        [this](std::function<void(std::optional<QString>)> answer) {
            const QString executable = bundle.executable();
            answer(QFileInfo(executable).isFile() ? std::optional(executable) : std::nullopt);
        };
    std::function<void(int port, std::function<void(std::optional<QString>)>)> gsiAuth; // empty: none
    bool botLobbies = false;
    KeyValueBox *calibrationStore = nullptr;
    std::optional<QString> appVersion;

    KestrevanBackendService service;

    QStringList &logLines = coachLog.lines;
    QStringList &wontLaunch = failures.wontLaunch;
    const QList<RecordingPerfRecorder::Operation> &operations = perf.operations;

private:
    KestrevanBackendService::Dependencies dependencies(const Setup &setup)
    {
        KestrevanBackendService::Dependencies d;
        d.clock = &clock;
        d.runner = &runner;
        d.processes.killer = [this](qint64 pid, int signal) { return processKiller(pid, signal); };
        d.log = &coachLog;
        d.print = [this](const QString &line) { console.append(line); };
        d.failures = setup.reportsFailures ? &failures : nullptr;
        d.perf = &perf;
        d.appVersion = [this] { return appVersion; };
        d.calibrationStore = [this] { return calibrationStore; };
        d.coachInBotLobbies = [this] { return botLobbies; };
        d.assetBinaryPath = [this](std::function<void(std::optional<QString>)> answer) {
            assetBinaryPath(std::move(answer));
        };
        d.bundleDirectory = [this] { return bundle.bundleDirectory(); };
        d.gsiAuth = [this](int port, std::function<void(std::optional<QString>)> answer) {
            if (!gsiAuth)
                return answer(std::nullopt);
            gsiAuth(port, std::move(answer));
        };
        d.supervised = setup.supervised;
        d.isHibernating = [] { return false; };
        return d;
    }
};

} // namespace kestrevan::test
