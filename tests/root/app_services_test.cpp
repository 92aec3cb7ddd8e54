#include "core/di/process_instance.h"
#include "core/network/network_failure_reporter.h"
#include "core/network/static_data/static_shared_data.h"
#include "core/network/transport_error.h"
#include "core/services/hibernation_service.h"
#include "core/services/telemetry_service.h"
#include "fake_window_manager.h"
#include "in_memory_key_value_box.h"
#include "manual_clock.h"
#include "root/app_services.h"
#include "temp_dir.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// A root over memory boxes and the manual clock: nothing touches the real home or /proc.
class AppServicesTest : public ::testing::Test {
protected:
    static AppServices::Options options(TempDir &dir, ManualClock &clock)
    {
        AppServices::Options o;
        o.storage.directory = dir.path();
        o.storage.openBox = [](const QString &, const QString &name) {
            auto box = std::make_unique<InMemoryKeyValueBox>(name);
            if (name == QLatin1String("gsi_box"))
                box->setFailWrites(true);
            return box;
        };
        o.perf.clock = &clock;
        o.perf.residentMemoryMb = [] { return 100.0; };
        o.perf.processTable = [](bool) { return std::optional<QList<ProcessInfoSample>>(); };
        o.perf.supportDirectory = [] { return QString(); };
        o.perf.cores = 2;
        return o;
    }

    ManualClock clock;
    ScopedClockOverride useClock{clock};
    TempDir dir;
};

} // namespace

TEST_F(AppServicesTest, InstallsEveryServiceForItsLifetime)
{
    {
        AppServices services(options(dir, clock));
        EXPECT_EQ(&TelemetryService::instance(), &services.telemetry());
        EXPECT_EQ(&SentryService::instance(), &services.sentry());
        EXPECT_EQ(ProcessInstance<ErrorSink>::find(), &services.sentry());
        EXPECT_EQ(&StorageService::instance(), &services.storage());
        EXPECT_EQ(&HibernationService::instance(), &services.hibernation());
        EXPECT_EQ(&PerfMonitor::instance(), &services.perf());
        EXPECT_EQ(&AnalyticsService::instance(), &services.analytics());
        EXPECT_EQ(&StaticSharedData::instance(), &services.staticSharedData());
        EXPECT_EQ(StaticSharedData::instance().indexUrl(), StaticSharedData::defaultIndexUrl());
    }
    EXPECT_EQ(ProcessInstance<TelemetryService>::find(), nullptr);
    EXPECT_EQ(ProcessInstance<SentryService>::find(), nullptr);
    EXPECT_EQ(ProcessInstance<ErrorSink>::find(), nullptr);
    EXPECT_EQ(ProcessInstance<StorageService>::find(), nullptr);
    EXPECT_EQ(ProcessInstance<HibernationService>::find(), nullptr);
    EXPECT_EQ(ProcessInstance<PerfMonitor>::find(), nullptr);
    EXPECT_EQ(ProcessInstance<AnalyticsService>::find(), nullptr);
    EXPECT_EQ(ProcessInstance<StaticSharedData>::find(), nullptr);
}

TEST_F(AppServicesTest, TheServicesAreWiredToEachOther)
{
    AppServices services(options(dir, clock));
    services.storage().initialize();

    // The store reports its failures to the error reports.
    EXPECT_THROW(services.storage().setAutoHideDuringMatches(false), InjectedFailure);
    ASSERT_EQ(services.sentry().recordedErrors().size(), 1);
    EXPECT_EQ(services.sentry().recordedErrors()[0].reason,
              QStringLiteral("Local Storage Error - StorageService.setAutoHideDuringMatches"));

    // The consent kept in the store becomes the consent every report asks.
    services.storage().setTelemetrySelected(true);
    services.telemetry().initialize(services.storage());
    EXPECT_TRUE(services.telemetry().telemetryConsent());

    // Request timings go to the monitor; retries ask the hibernation state.
    const NetworkSinks sinks = services.networkSinks();
    EXPECT_EQ(sinks.perf, &services.perf());
    ASSERT_TRUE(sinks.isHibernating);
    EXPECT_FALSE(sinks.isHibernating());
    FakeWindowManager window;
    services.hibernation().attachShell({&window, nullptr});
    services.hibernation().hibernate(QStringLiteral("match started")); // the store's setting is on
    EXPECT_TRUE(waitUntil([&] { return sinks.isHibernating(); }));
    EXPECT_TRUE(window.window.minimized);

    // Contract errors of the network layer become error reports.
    TransportError error{TransportErrorKind::BadCertificate, RequestOptions{}, std::nullopt, {}, "bad cert"};
    services.networkFailures().reportNetworkFailure(error, "stack", "/player/1/history", "Player Stats");
    ASSERT_EQ(services.sentry().recordedErrors().size(), 2);
    EXPECT_TRUE(services.sentry().recordedErrors()[1].reason->startsWith("API Error - Player Stats"));

    // Every error report carries the monitor's context.
    EXPECT_FALSE(services.sentry().perfContext().contains(QStringLiteral("error")));
}
