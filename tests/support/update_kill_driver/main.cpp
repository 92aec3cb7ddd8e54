// Installs a staged coach bundle the way the coach updater does, and announces each install step
// on stdout as it begins ("STEP <n>"). With a stop step it halts there and waits to be killed, so a
// test can SIGKILL it at every step and check that the next launch still finds a coach that starts.
//
//   coach_update_kill_driver <kestrevan_backend folder> <target version> <stop step, 0: none>

#include "core/services/coach/launch/coach_launch.h"
#include "core/services/coach/updates/coach_updater_service.h"
#include "core/services/coach_install/coach_manifest_reports.h"
#include "in_memory_key_value_box.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

using namespace kestrevan;

namespace {

class NoReports final : public CoachManifestReports {
public:
    void breadcrumb(const QString &, const QString &, const QList<QPair<QString, QString>> &) override {}
    void report(const QString &, RejectionReportLevel, const QStringList &, const QMap<QString, QString> &) override {}
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <bundle root> <version> <stop step>\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString version = QString::fromLocal8Bit(argv[2]);
    const int stopAt = std::atoi(argv[3]);

    test::InMemoryKeyValueBox coachUpdater{QStringLiteral("coach_updater")};
    test::InMemoryKeyValueBox updateSettings{QStringLiteral("update_settings")};
    NoReports reports;
    CoachUpdaterService::Dependencies deps;
    deps.box = [&]() -> KeyValueBox & { return coachUpdater; };
    deps.updateSettingsBox = [&]() -> KeyValueBox & { return updateSettings; };
    deps.bundleRoot = [root] { return root; };
    deps.appVersion = [] { return QStringLiteral("2.3.1+41"); };
    deps.manifestReports = &reports;
    // The coach is the test's to start afterwards: here every probe answers and nothing is killed.
    deps.controlGet = [](const QString &, std::chrono::milliseconds, QObject *, std::function<void(int)> answer) {
        answer(200);
    };
    deps.portInUse = [] { return false; };
    deps.killByName = [](const QString &) {};
    deps.print = [](const QString &line) { std::fprintf(stderr, "%s\n", qPrintable(line)); };
    deps.lifecycleLog = [](const QString &) {};
    deps.logError = [](const std::exception_ptr &, const QString &) {};
    deps.breadcrumb = [](const QString &, const QVariantMap &) {};
    deps.reportInfo = [](const QString &, const QMap<QString, QString> &) {};
    deps.installStepHook = [stopAt](CoachUpdaterService::InstallStep step) {
        const int n = static_cast<int>(step);
        std::printf("STEP %d\n", n);
        std::fflush(stdout);
        if (n == stopAt) {
            for (;;)
                pause(); // until killed; swap steps halt their worker thread here
        }
    };

    deps.stopCoach = [](CoachUpdaterService::Done done) { done(nullptr); };
    deps.startCoach = [](const QString &, CoachUpdaterService::Done done) { done(nullptr); };
    CoachUpdaterService updater(deps);
    CoachPlatformEntry entry;
    entry.version = version;
    const QString staged = coach_bundle::executableIn(updater.swapPaths().staging);
    updater.setStagedForTesting(entry, staged);
    updater.tryAutoInstall(true, [&app](bool installed) {
        std::printf("DONE %d\n", installed ? 1 : 0);
        std::fflush(stdout);
        app.exit(installed ? 0 : 1);
    });
    return app.exec();
}
