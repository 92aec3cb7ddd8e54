/*
 * Builds the whole service root from an Options value and checks it from three sides: the
 * process-wide instances point at its services while it lives and are empty afterwards, the
 * services pass failures, consent and timings to one another, and the host's platform objects
 * reach them. The options replace the boxes, the clock and the process readings, so results do not
 * depend on the machine. Storage has to be initialized before a test uses what is kept in it.
 */
#include "core/di/process_instance.h"
#include "core/network/network_failure_reporter.h"
#include "core/network/static_data/static_shared_data.h"
#include "core/network/transport_error.h"
#include "core/services/hibernation_service.h"
#include "core/services/telemetry_service.h"
#include "core/utils/kestrevan_logger.h"
#include "core/utils/window_foreground_channel.h"
#include "data/datasources/local/secure_credential_store.h"
#include "fake_window_manager.h"
#include "in_memory_key_value_box.h"
#include "in_memory_secure_storage.h"
#include "manual_clock.h"
#include "platform/package_info.h"
#include "platform/standard_directories.h"
#include "root/app_services.h"
#include "temp_dir.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// Version and build number are separate here; the test of the host's services expects them joined
// as "1.2.3+45".
class FixedPackage final : public platform::PackageInfo {
public:
    QString appName() const override { return QStringLiteral("Kestrevan"); }
    QString packageName() const override { return QStringLiteral("kestrevan"); }
    QString version() const override { return QStringLiteral("1.2.3"); }
    QString buildNumber() const override { return QStringLiteral("45"); }
};

// Holds a reference to the TempDir, which must outlive it. The four folders have different names,
// so a path shows which of them a service asked for. The paths are only composed here, not
// created.
class FolderDirectories final : public platform::StandardDirectories {
public:
    explicit FolderDirectories(const TempDir &dir) : m_dir(dir) {}
    QString applicationSupportDirectory() const override { return m_dir.filePath(QStringLiteral("support")); }
    QString cachesDirectory() const override { return m_dir.filePath(QStringLiteral("caches")); }
    QString documentsDirectory() const override { return m_dir.filePath(QStringLiteral("documents")); }
    QString temporaryDirectory() const override { return m_dir.filePath(QStringLiteral("tmp")); }

private:
    const TempDir &m_dir;
};

// A root over memory boxes and the manual clock: nothing touches the real home or /proc.
class AppServicesTest : public ::testing::Test {
protected:
    // Static, so it works only on what it is given. The clock is stored by address and must
    // outlive the AppServices built from these options.
    static AppServices::Options options(TempDir &dir, ManualClock &clock)
    {
        AppServices::Options o;
        o.storage.directory = dir.path();
        // The folder argument is ignored, as the boxes live in memory. Writes to "gsi_box" alone
        // are set to fail, which gives the wiring test a storage error to follow while the other
        // boxes keep working.
        o.storage.openBox = [](const QString &, const QString &name) {
            auto box = std::make_unique<InMemoryKeyValueBox>(name);
            if (name == QLatin1String("gsi_box"))
                box->setFailWrites(true);
            return box;
        };
        o.perf.clock = &clock;
        o.perf.residentMemoryMb = [] { return 100.0; };
        // An empty optional stands for a process table that could not be read, whatever the bool
        // argument asks for.
        o.perf.processTable = [](bool) { return std::optional<QList<ProcessInfoSample>>(); };
        o.perf.supportDirectory = [] { return QString(); };
        o.perf.cores = 2;
        return o;
    }

    ManualClock clock;
    // Must come after clock, which it refers to. Members are destroyed in reverse order, so the
    // override ends while the clock still exists.
    ScopedClockOverride useClock{clock};
    TempDir dir;
};

} // namespace

// The inner block ends the root's life before the second half runs. From there the test uses find,
// which can answer with a null pointer when nothing is installed.
TEST_F(AppServicesTest, InstallsEveryServiceForItsLifetime)
{
    {
        AppServices services(options(dir, clock));
        EXPECT_EQ(&TelemetryService::instance(), &services.telemetry());
        EXPECT_EQ(&SentryService::instance(), &services.sentry());
        // The error sink and the Sentry service are one object installed under two types, so both
        // entries have to be gone after the block.
        EXPECT_EQ(ProcessInstance<ErrorSink>::find(), &services.sentry());
        EXPECT_EQ(&StorageService::instance(), &services.storage());
        EXPECT_EQ(&HibernationService::instance(), &services.hibernation());
        EXPECT_EQ(&PerfMonitor::instance(), &services.perf());
        EXPECT_EQ(&AnalyticsService::instance(), &services.analytics());
        EXPECT_EQ(&StaticSharedData::instance(), &services.staticSharedData());
        EXPECT_EQ(StaticSharedData::instance().indexUrl(), StaticSharedData::defaultIndexUrl());
        EXPECT_EQ(&KestrevanLogger::instance(), &services.logger());
        EXPECT_EQ(&WindowForegroundChannel::instance(), &services.foreground());
    }
    EXPECT_EQ(ProcessInstance<TelemetryService>::find(), nullptr);
    EXPECT_EQ(ProcessInstance<SentryService>::find(), nullptr);
    EXPECT_EQ(ProcessInstance<ErrorSink>::find(), nullptr);
    EXPECT_EQ(ProcessInstance<StorageService>::find(), nullptr);
    EXPECT_EQ(ProcessInstance<HibernationService>::find(), nullptr);
    EXPECT_EQ(ProcessInstance<PerfMonitor>::find(), nullptr);
    EXPECT_EQ(ProcessInstance<AnalyticsService>::find(), nullptr);
    EXPECT_EQ(ProcessInstance<StaticSharedData>::find(), nullptr);
    EXPECT_EQ(ProcessInstance<KestrevanLogger>::find(), nullptr);
    EXPECT_EQ(ProcessInstance<WindowForegroundChannel>::find(), nullptr);
}

// One root is carried through the whole test, so the error reports add up: the storage failure is
// entry 0 and the network failure is entry 1.
TEST_F(AppServicesTest, TheServicesAreWiredToEachOther)
{
    AppServices services(options(dir, clock));
    // Opens the boxes; the settings written and read below need them.
    services.storage().initialize();

    // The store reports its failures to the error reports.
    EXPECT_THROW(services.storage().setAutoHideDuringMatches(false), InjectedFailure);
    // Stops the test when the count is wrong, because the next line indexes the list.
    ASSERT_EQ(services.sentry().recordedErrors().size(), 1);
    EXPECT_EQ(services.sentry().recordedErrors()[0].reason,
              QStringLiteral("Local Storage Error - StorageService.setAutoHideDuringMatches"));

    // The consent kept in the store becomes the consent every report asks.
    services.storage().setTelemetrySelected(true);
    // Comes after the choice was stored, because the consent is taken from the store handed in
    // here.
    services.telemetry().initialize(services.storage());
    EXPECT_TRUE(services.telemetry().telemetryConsent());

    // Request timings go to the monitor; retries ask the hibernation state.
    const NetworkSinks sinks = services.networkSinks();
    EXPECT_EQ(sinks.perf, &services.perf());
    // An empty std::function would throw when called on the next line, so the test stops here if
    // none was set.
    ASSERT_TRUE(sinks.isHibernating);
    EXPECT_FALSE(sinks.isHibernating());
    FakeWindowManager window;
    // The window is attached before hibernation is asked for, so the service has something to
    // minimize.
    services.hibernation().attachShell({&window, nullptr});
    services.hibernation().hibernate(QStringLiteral("match started")); // the store's setting is on
    // The sinks were taken before hibernation began, and the same copy now has to answer true. The
    // callback must therefore ask the live state and not hold a value from the time it was made.
    EXPECT_TRUE(waitUntil([&] { return sinks.isHibernating(); }));
    EXPECT_TRUE(window.window.minimized);
    // Set by any snapshot entry named "hibernate"; the or keeps an earlier hit when later entries
    // have other names.
    bool timed = false; // the sequence is timed in the monitor
    for (const OperationSnapshot &operation : services.perf().snapshot().operations)
        timed = timed || operation.name == QStringLiteral("hibernate");
    EXPECT_TRUE(timed);

    // Contract errors of the network layer become error reports.
    TransportError error{TransportErrorKind::BadCertificate, RequestOptions{}, std::nullopt, {}, "bad cert"};
    services.networkFailures().reportNetworkFailure(error, "stack", "/player/1/history", "Player Stats");
    ASSERT_EQ(services.sentry().recordedErrors().size(), 2);
    EXPECT_TRUE(services.sentry().recordedErrors()[1].reason->startsWith("API Error - Player Stats"));

    // Every error report carries the monitor's context.
    EXPECT_FALSE(services.sentry().perfContext().contains(QStringLiteral("error")));
}

// The four host objects are declared before the services, which get their raw addresses, so they
// are destroyed after them. The key is placed in the keychain before the root is built.
TEST_F(AppServicesTest, TheHostsServicesReachTheCore)
{
    FixedPackage package;
    FolderDirectories directories(dir);
    InMemorySecureStorage keychain;
    keychain.set(QStringLiteral("api_key"), QStringLiteral("key-1"));
    AppServices::Options o = options(dir, clock);
    // The shared options name a storage folder. Clearing it leaves the host's application support
    // folder as the place the storage has to choose.
    o.storage.directory.clear();
    o.platform = {&package, &directories, nullptr, &keychain};
    AppServices services(std::move(o));

    services.storage().initialize();
    EXPECT_EQ(services.storage().directory(), directories.applicationSupportDirectory());
    EXPECT_EQ(services.sentry().appVersion(), QStringLiteral("1.2.3+45"));
    services.logger().initialize();
    // The path is optional, and the next line dereferences it.
    ASSERT_TRUE(services.logger().getLogFilePath());
    EXPECT_TRUE(services.logger().getLogFilePath()->startsWith(directories.documentsDirectory() + u'/'));

    QObject context;
    std::optional<QString> read;
    services.credentials()->read(QStringLiteral("api_key"), &context,
                                 [&](const platform::SecureStorageResult &result) { read = result.value; });
    // The result comes through a callback that may run after read has returned, so the test waits
    // for it. The lambda writes to a local by reference, which is fine as the wait happens in the
    // same scope.
    EXPECT_TRUE(waitUntil([&] { return read.has_value(); }));
    EXPECT_EQ(read, QStringLiteral("key-1"));
}
