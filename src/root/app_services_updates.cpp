// The coach's installer and updaters, and the application's own updates.
#include "root/app_services.h"

#include "core/errors/error_logger.h"
#include "core/services/analytics_service.h"
#include "core/services/app_update/app_manifest_fetcher.h"
#include "core/services/app_update/app_update_track.h"
#include "core/services/app_update/binary_downloader.h"
#include "core/services/app_update/binary_update_applier.h"
#include "core/services/app_update/binary_update_blocked_reason.h"
#include "core/services/app_update/binary_update_service.h"
#include "core/services/app_update/binary_update_store.h"
#include "core/services/app_update/code_push_client.h"
#include "core/services/app_update/quit_sequence.h"
#include "core/services/app_update/restart_loop_guard.h"
#include "core/services/app_update/shorebird_update_checker.h"
#include "core/services/app_update/update_service.h"
#include "core/services/coach/control/coach_http_client.h"
#include "core/services/coach/game/game_monitor.h"
#include "core/services/coach/kestrevan_backend_service.h"
#include "core/services/coach/logs/coach_lifecycle_log.h"
#include "core/services/coach/logs/coach_log.h"
#include "core/services/coach/updates/coach_patch_service.h"
#include "core/services/coach/updates/coach_updater_service.h"
#include "core/services/coach_install/coach_bootstrap_install.h"
#include "core/services/coach_install/coach_install_check_service.h"
#include "core/services/coach_install/coach_install_lock.h"
#include "core/services/coach_install/coach_manifest_reports.h"
#include "core/services/coach/exit/coach_exit_guards.h"
#include "core/services/hibernation_service.h"
#include "core/services/hotkey_manager_service.h"
#include "core/startup/after_first_frame.h"
#include "core/startup/coach_updater_wiring.h"
#include "core/utils/process_runner.h"
#include "core/utils/version_helpers.h"
#include "platform/package_info.h"
#include "platform/platform_registry.h"

#include <QCoreApplication>
#include <QPointer>

#include <stdexcept>
#include <utility>

namespace kestrevan {

namespace {

// The package's version and build ("2.3.1+41"). Asked at each use: the host registers the package
// information before the root is made, and tests register their own.
std::optional<QString> packageVersion()
{
    const auto *package = platform::PlatformRegistry::instance().find<platform::PackageInfo>(
        platform::ServiceKind::PackageInfo);
    // Without a registration the answer is empty, and the callers differ in what they make of it:
    // the install check and the first-run install use "unknown", the updaters and the applier an
    // empty string, and UpdateService's callback throws. Keep these apart when changing one of
    // them.
    if (!package)
        return std::nullopt;
    return formatAppVersion(package->version(), package->buildNumber());
}

// Before the store is open its boxes throw, and every caller logs and goes on.
StorageService &openStore(StorageService &storage)
{
    // The test runs at each box access, because the callers wrap this in lambdas. The services can
    // therefore be built before the store opens, and the same callback starts to work once it has.
    if (!storage.isInitialized())
        throw std::runtime_error("the store is not open");
    return storage;
}

// An archive refused for a symlink, an escape or a limit: a warning report.
ZipRefusalReporter zipRefusalReports(SentryService &sentry)
{
    // The service is captured by reference, so a reporter must not outlive it. The nullopt is the
    // fingerprint argument: these warnings name no grouping of their own.
    return [&sentry](const QString &message, const QMap<QString, QString> &tags, const QVariantMap &extras) {
        sentry.captureHandledWarning(message, std::nullopt, tags, extras);
    };
}

using CoachStepDone = std::function<void(const std::exception_ptr &error)>;

// A stop or start of the coach service for the updaters; once the service is gone, an error.
std::function<void(CoachStepDone)> coachStep(QPointer<KestrevanBackendService> coach,
                                             std::function<void(KestrevanBackendService &, CoachStepDone)> step)
{
    // The service is looked up anew at each call, so the returned function may outlive it. In the
    // gone case done runs before the call returns, so a caller must be ready for an answer that
    // arrives at once. A member function such as stopBackend can serve as step directly, the
    // service being its first argument.
    return [coach, step](CoachStepDone done) {
        if (!coach)
            return done(std::make_exception_ptr(std::runtime_error("the coach service is gone")));
        step(*coach, std::move(done));
    };
}

// The updater's first check, held until the coach is wanted: its first start, or the first-run
// install asking for the manifest (which comes before that start), whichever is first. Then it
// waits for the first frame as well.
class HeldFirstCheck {
public:
    // The queue is kept by reference and must outlive this object, which the callbacks holding it
    // share.
    explicit HeldFirstCheck(AfterFirstFrame &afterFirstFrame) : m_afterFirstFrame(afterFirstFrame) {}

    // hold and want may come in either order. If want came first, the check is posted straight
    // away; otherwise it is stored until want is called. There is room for one check: a second
    // hold before want replaces the first, which then never runs.
    void hold(std::function<void()> check)
    {
        if (m_wanted)
            return m_afterFirstFrame.post(std::move(check));
        m_check = std::move(check);
    }

    // May be called repeatedly, as the installer does at each wait for the manifest. The flag is
    // never set back, so a check handed over later is posted without waiting again.
    void want()
    {
        m_wanted = true;
        // The exchange empties m_check before the check is posted. With one check held and three
        // calls to want, the first call posts it and the other two find nothing.
        if (auto check = std::exchange(m_check, nullptr))
            m_afterFirstFrame.post(std::move(check));
    }

private:
    AfterFirstFrame &m_afterFirstFrame;
    std::function<void()> m_check;
    bool m_wanted = false;
};

} // namespace

// Needs the coach logs and the Sentry service, whose pointers are taken here. It must itself run
// before makeCoachRuntime and makeCoachUpdates, because both take m_coachInstall's pointer while
// they build their callbacks.
void AppServices::makeCoachInstall()
{
    CoachInstallCheckService::Dependencies install;
    install.appVersion = [] { return packageVersion().value_or(QStringLiteral("unknown")); };
    CoachLog *coachLog = m_coachLog.get();
    install.coachLog = [coachLog](const QString &line) { coachLog->write(line); };
    CoachLifecycleLog *lifecycle = m_coachLifecycleLog.get();
    install.lifecycleLog = [lifecycle](const QString &line) {
        lifecycle->record(line, QStringLiteral("coach"));
    };
    install.extractReport = zipRefusalReports(*m_sentry);
    m_coachInstall = std::make_unique<CoachInstallCheckService>(std::move(install));
}

// Runs after makeCoachInstall and makeCoachRuntime, since it dereferences m_coach and
// m_gameMonitor right away. Inside, the order matters too: the lock and the manifest reports come
// before the updater that points at them, and the updater comes before the first-run installer,
// which takes its manifest source from it.
void AppServices::makeCoachUpdates()
{
    SentryService *sentry = m_sentry.get();
    StorageService *storage = m_storage.get();
    CoachInstallCheckService *install = m_coachInstall.get();
    CoachLifecycleLog *lifecycle = m_coachLifecycleLog.get();
    // The patch service's and the installer's callbacks copy this weak pointer and test it at each
    // use. Once the coach is gone they answer an empty optional, an error or a plain done,
    // according to what the caller can take.
    QPointer<KestrevanBackendService> coach(m_coach.get());

    m_coachManifestReports = std::make_unique<SentryCoachManifestReports>(*sentry);
    // The updater and the first-run install never download and swap at the same time.
    CoachInstallLock::Dependencies installLock;
    // The same directory as the updater's bundleRoot, so the lock sits with the files it protects.
    // Exclusion depends on both sides getting this one lock object: a second installer of coach
    // files would have to be given it as well.
    installLock.directory = [install] { return install->binaryDirectory(); };
    m_coachInstallLock = std::make_unique<CoachInstallLock>(std::move(installLock));
    CoachUpdaterService::Dependencies updater;
    updater.box = [storage]() -> KeyValueBox & { return openStore(*storage).coachUpdaterBox(); };
    updater.updateSettingsBox = [storage]() -> KeyValueBox & {
        return openStore(*storage).updateSettingsBox();
    };
    updater.bundleRoot = [install] { return install->binaryDirectory(); };
    updater.appVersion = [] { return packageVersion().value_or(QString()); };
    updater.manifestReports = m_coachManifestReports.get();
    updater.controlGet = controlApiGet(m_coach->controlClient());
    wireCoachUpdaterCallbacks(updater, *m_coach, *m_gameMonitor);
    updater.lifecycleLog = [lifecycle](const QString &line) {
        lifecycle->record(line, QStringLiteral("coach"));
    };
    updater.logError = [](const std::exception_ptr &error, const QString &context) {
        ErrorLogger::logError(error, context);
    };
    updater.breadcrumb = [sentry](const QString &message, const QVariantMap &data) {
        sentry->breadcrumb(message, QStringLiteral("coach_updater"), data);
    };
    updater.reportInfo = [sentry](const QString &message, const QMap<QString, QString> &tags) {
        sentry->captureMessage(message, QStringLiteral("info"), {}, tags);
    };
    updater.extract.report = zipRefusalReports(*sentry);
    updater.installLock = m_coachInstallLock.get();
    // The first check loads the network and TLS stack (some 4 MiB), and nothing reads its answer
    // before a signed-in player's coach is prepared: the sign-in screen goes without it.
    auto firstCheck = std::make_shared<HeldFirstCheck>(*m_afterFirstFrame);
    // The held check is owned jointly by this callback, the coach's first-start callback and the
    // installer's manifest wait, so it lives until the last of them is dropped.
    updater.deferFirstCheck = [firstCheck](std::function<void()> check) { firstCheck->hold(std::move(check)); };
    // This is registered before the updater exists, so a start may be requested before the updater
    // hands over its check. HeldFirstCheck remembers the request, and the check is then posted as
    // soon as it is held.
    if (coach)
        coach->whenFirstStartRequested([firstCheck] { firstCheck->want(); });
    else
        firstCheck->want();
    m_coachUpdater = std::make_unique<CoachUpdaterService>(std::move(updater));

    CoachPatchService::Dependencies patch;
    // The path is worked out from the bundle directory at each call, so after an install has
    // changed that directory the patch service gets the new path, not a remembered one.
    patch.pluginEnvFile = [install] { return pluginEnvPathFor(install->bundleDirectory()); };
    patch.lifecycle = [coach]() -> std::optional<CoachLifecycle> {
        // The explicit optional gives both branches a common type, and it lets the patch service
        // tell a missing service from any real lifecycle value.
        return coach ? std::optional(coach->lifecycle()) : std::nullopt;
    };
    patch.spawnedAt = [coach]() -> std::optional<Clock::TimePoint> {
        // spawnedAt already returns an optional, so an empty answer has two possible meanings: the
        // service is gone, or it has no spawn time to give.
        return coach ? coach->spawnedAt() : std::nullopt;
    };
    CoachLog *coachLog = m_coachLog.get();
    patch.log = [coachLog](const QString &line) { coachLog->write(line); };
    patch.stopCoach = coachStep(coach, &KestrevanBackendService::stopBackend);
    patch.startCoach = coachStep(coach, [](KestrevanBackendService &service, CoachStepDone done) {
        service.startBackend(std::move(done));
    });
    // The patch service supplies its own fingerprint here, while the archive refusals and the
    // installer's warnings pass none.
    patch.reportWarning = [sentry](const QString &message, const QStringList &fingerprint,
                                   const QMap<QString, QString> &tags, const QVariantMap &extras) {
        sentry->captureHandledWarning(message, fingerprint, tags, extras);
    };
    patch.client = &m_coach->controlClient();
    m_coachPatch = std::make_unique<CoachPatchService>(std::move(patch));

    // The first-run install reads the same manifest cache as the updater.
    CoachBootstrapInstaller::Dependencies bootstrap;
    bootstrap.manifest = CoachBootstrapInstaller::ManifestAccess::from(m_coachUpdater->manifestSource());
    // The installer's wait is wrapped, not replaced. The capture moves the existing function out
    // before the assignment stores the new one, so the wrapper calls the earlier wait and not
    // itself.
    bootstrap.manifest.waitForManifest = [firstCheck, wait = std::move(bootstrap.manifest.waitForManifest)](
                                             QObject *context, CoachBootstrapInstaller::ManifestAccess::Answer answer) {
        // Has to come before the wait. On a first run the coach's start comes after the install,
        // so a check still held for that start would never fetch the manifest this wait needs.
        firstCheck->want();
        wait(context, std::move(answer));
    };
    bootstrap.installCheck = install;
    bootstrap.appVersion = [] { return packageVersion().value_or(QStringLiteral("unknown")); };
    // done carries no error, and a failed kill is dropped: the installer goes on either way and
    // must not take this callback as proof that the old process has ended. With the service gone,
    // done runs at once.
    bootstrap.killCoach = [coach](std::function<void()> done) {
        if (!coach)
            return done();
        coach->killExistingBackendProcess([done](const std::exception_ptr &) { done(); });
    };
    bootstrap.lifecycleLog = [lifecycle](const QString &line) {
        lifecycle->record(line, QStringLiteral("coach"));
    };
    bootstrap.report = [sentry](CoachBootstrapInstaller::ReportLevel level, const QString &message,
                                const QMap<QString, QString> &tags, const QVariantMap &extras) {
        // Only the warning level goes out as a handled warning with its extras kept separate. The
        // other levels fall through to the message report below.
        if (level == CoachBootstrapInstaller::ReportLevel::warning)
            return sentry->captureHandledWarning(message, std::nullopt, tags, extras);
        // A message report carries tags only: the extras (digests, versions) go with them.
        QMap<QString, QString> all = tags;
        // Extras are inserted after the tags, so on a shared key the extra wins: a tag version=1
        // and an extra version=2 are sent as version=2. A value with no text form, such as a map,
        // becomes an empty string.
        for (auto it = extras.begin(); it != extras.end(); ++it)
            all.insert(it.key(), it.value().toString());
        // With warnings already returned, a level other than info is sent as fatal. A new
        // ReportLevel would therefore be reported as fatal until it gets its own case.
        const bool info = level == CoachBootstrapInstaller::ReportLevel::info;
        sentry->captureMessage(message, info ? QStringLiteral("info") : QStringLiteral("fatal"), {}, all);
    };
    bootstrap.extractReport = zipRefusalReports(*sentry);
    bootstrap.installLock = m_coachInstallLock.get();
    m_coachBootstrap = std::make_unique<CoachBootstrapInstaller>(std::move(bootstrap));
}

// UpdateService is made first, then the binary updates, and the restart-loop guard last. The exit
// callbacks built on the way capture this and look the guard up when they run, which is why they
// can be made before it.
void AppServices::makeAppUpdates()
{
    StorageService *storage = m_storage.get();
    CoachLifecycleLog *lifecycle = m_coachLifecycleLog.get();
    CoachLog *coachLog = m_coachLog.get();

    // This platform has no code-push service: the unavailable client makes the build behave as
    // one without code-push.
    auto client = std::make_shared<UnavailableCodePushClient>();
    // One client serves the checker, UpdateService and the guard's patch number, held by
    // shared_ptr, so the three cannot disagree about whether code-push is there.
    ShorebirdUpdateChecker::Dependencies checker;
    checker.client = client;
    auto track = std::make_shared<AppUpdateTrack>(
        [storage]() -> KeyValueBox & { return openStore(*storage).updateSettingsBox(); });
    checker.readTrack = [track] { return track->read(); };
    ProductionQuitParts quit;
    quit.coach = m_coach.get();
    quit.hotkeys = m_hotkeys.get();
    quit.lifecycle = lifecycle;
    quit.coachLog = coachLog;
    quit.markBootStable = [this] { markBootStableQuietly(); };
    quit.startDetached = [](const QString &program, const QStringList &arguments) {
        return ProcessRunner::instance().startDetached(program, arguments);
    };
    // quit is copied into the callback at this point, so its fields must be set above this line; a
    // later change to the local would not reach the relaunch.
    checker.relaunch = [quit] { relaunchAfterExitAndQuit(quit); };
    UpdateService::Dependencies updates;
    updates.client = client;
    updates.checker = std::make_shared<ShorebirdUpdateChecker>(std::move(checker));
    updates.appVersion = [] {
        const std::optional<QString> version = packageVersion();
        if (!version)
            throw std::runtime_error("no package information registered");
        return *version;
    };
    m_updates = std::make_unique<UpdateService>(std::move(updates));
    makeBinaryUpdates();
    SentryService *sentry = m_sentry.get();
    RestartLoopGuard::Dependencies guard;
    guard.report = [sentry](const RestartLoopReport &report) {
        sentry->captureMessageWithContext(report.message, report.level, report.tags, report.contextName,
                                          report.context);
    };
    guard.currentPatch = [client] { return readCurrentPatchNumber(*client); };
    m_restartLoopGuard = std::make_unique<RestartLoopGuard>(std::move(guard));
}

// Called on the two deliberate ways out: the relaunch's quit sequence and the exit that applies a
// binary update. It lets no exception through, so a failure to record the stable boot cannot stop
// either of them.
void AppServices::markBootStableQuietly()
{
    // The guard is made at the end of makeAppUpdates, so an exit asked for before that finds none
    // and has nothing to mark.
    if (!m_restartLoopGuard)
        return;
    try {
        m_restartLoopGuard->markBootStable();
    } catch (...) {
        // the exit goes on: the guard only counts starts
    }
}

void AppServices::makeBinaryUpdates()
{
    StorageService *storage = m_storage.get();
    HibernationService *hibernation = m_hibernation.get();
    GameMonitor *monitor = m_gameMonitor.get();
    HotkeyManagerService *hotkeys = m_hotkeys.get();
    AnalyticsService *analytics = m_analytics.get();
    CoachLifecycleLog *lifecycle = m_coachLifecycleLog.get();
    QPointer<KestrevanBackendService> coach(m_coach.get());
    // Shared by the update store and the track reader, so both work on the same box. It opens
    // nothing now; the store is checked at each access.
    const auto updateSettings = [storage]() -> KeyValueBox & { return openStore(*storage).updateSettingsBox(); };

    // The applier gets the version as it stands now, once, while installedVersion below asks again
    // at each call. The package information must therefore be registered before this runs, or the
    // applier is built with an empty version.
    m_binaryApplier = defaultApplierForPlatform(ProcessRunner::instance(), packageVersion().value_or(QString()));
    m_binaryUpdateStore = std::make_unique<LocalBinaryUpdateStore>(updateSettings);

    BinaryUpdateService::Dependencies binary;
    auto fetcher = std::make_shared<AppManifestFetcher>();
    // The callback's shared_ptr keeps the fetcher alive between fetches and for as long as the
    // update service holds the callback.
    binary.fetchManifest = [fetcher](const QUrl &uri, QObject *context, AppManifestFetcher::Done done) {
        fetcher->fetch(uri, context, std::move(done));
    };
    binary.download = [](const AppPlatformArtifact &artifact, const QString &folder,
                         app_update::BinaryDownloader::Progress onProgress, std::function<void()> onVerifying,
                         const AppVersion &version, QObject *context, app_update::BinaryDownloader::Done done) {
        // The downloader is a temporary that is destroyed when this statement ends, before an
        // answer that comes later. Whatever a running download needs must be kept outside that
        // object.
        app_update::BinaryDownloader().download(artifact, folder, std::move(onProgress), std::move(onVerifying),
                                                version, context, std::move(done));
    };
    binary.applier = m_binaryApplier.get();
    binary.store = m_binaryUpdateStore.get();
    binary.installedVersion = [] { return packageVersion().value_or(QString()); };
    auto track = std::make_shared<AppUpdateTrack>(updateSettings);
    binary.readTrack = [track] { return track->read(); };
    // The hibernation state and the monitor's last polled state answer at once, but the probe
    // answers through a callback, so the reason as a whole comes through done. sources is a local
    // of this callback: work that goes on after the return needs its own copies of the functions.
    binary.blockedReason = [hibernation, monitor](BinaryUpdateService::BlockedReasonDone done) {
        ApplyBlockSources sources;
        sources.isHibernating = [hibernation] { return hibernation->isHibernating(); };
        sources.gameKnownRunning = [monitor] { return monitor->lastRunning(); };
        sources.probeGame = [monitor](std::function<void(bool)> found) { monitor->isDotaRunning(std::move(found)); };
        binaryUpdateApplyBlockedReason(sources, std::move(done));
    };
    binary.stopCoach = coachStep(coach, &KestrevanBackendService::stopBackend);
    binary.startCoach = coachStep(coach, [](KestrevanBackendService &service, CoachStepDone done) {
        service.startBackend(std::move(done));
    });
    binary.unregisterHotkeys = [hotkeys](std::function<void(const std::exception_ptr &)> done) {
        hotkeys->unregisterAll(std::move(done));
    };
    // The quit sequence's bounded flush: the last lines before the exit reach the log.
    binary.flushLog = [lifecycle](std::function<void()> then) {
        // The flush's bool result is ignored, so the exit continues whether or not the lines were
        // written within the 2 seconds.
        lifecycle->flushWithin(std::chrono::seconds(2), qApp, [then](bool) { then(); });
    };
    // An exit on purpose is a clean start for the restart-loop guard, made after this service.
    binary.exit = [this] {
        // Marked before the exit call, because nothing placed after hardExitProcess can be counted
        // on to run.
        markBootStableQuietly();
        hardExitProcess(0);
    };
    binary.analytics = [analytics](const QString &event, const QVariantMap &properties) {
        analytics->logEvent(event, properties);
    };
    m_binaryUpdates = std::make_unique<BinaryUpdateService>(std::move(binary));
}

} // namespace kestrevan
