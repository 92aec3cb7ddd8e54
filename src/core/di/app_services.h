#pragma once

#include "core/network/network_sinks.h"
#include "core/services/analytics_service.h"
#include "core/services/performance/perf_monitor.h"
#include "core/services/sentry_service.h"
#include "core/services/storage_service.h"

#include <memory>

namespace kestrevan {

class HibernationService;
class NetworkFailureReporter;
class NetworkFailureSink;
class StaticSharedData;
class SystemReachabilityChecker;
class StorageServiceStaticDataDiskCache;
class TelemetryService;

// The composition root of the core services. It creates them in one fixed order, hands each its
// collaborators (consent, error sink, store, performance recorder, hibernation question) and
// installs each as the process's instance; it takes them down in the reverse order. Nothing here
// reads a file or the network: the start-up steps (opening the store, reading the consent,
// starting error reports and analytics) run later, in the start-up sequence.
class AppServices {
public:
    // What tests and tools replace; empty members take the real thing.
    struct Options {
        StorageService::Options storage;
        SentryService::Dependencies sentry;
        AnalyticsService::Dependencies analytics;
        PerfMonitor::Options perf;
        QString staticDataIndexUrl; // empty: the static content host's index
    };

    explicit AppServices(Options options = {});
    ~AppServices();
    AppServices(const AppServices &) = delete;
    AppServices &operator=(const AppServices &) = delete;

    TelemetryService &telemetry() const { return *m_telemetry; }
    SentryService &sentry() const { return *m_sentry; }
    StorageService &storage() const { return *m_storage; }
    HibernationService &hibernation() const { return *m_hibernation; }
    PerfMonitor &perf() const { return *m_perf; }
    AnalyticsService &analytics() const { return *m_analytics; }
    NetworkFailureReporter &networkFailures() const { return *m_networkFailures; }
    StaticSharedData &staticSharedData() const { return *m_staticSharedData; }
    // What repositories ask before going remote.
    SystemReachabilityChecker &reachability() const { return *m_reachability; }
    // What every backend client is built with.
    NetworkSinks networkSinks() const;

private:
    void install();
    void uninstall();

    // In creation order; destroyed in reverse.
    std::unique_ptr<TelemetryService> m_telemetry;
    std::unique_ptr<SentryService> m_sentry;
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<HibernationService> m_hibernation;
    std::unique_ptr<PerfMonitor> m_perf;
    std::unique_ptr<AnalyticsService> m_analytics;
    std::unique_ptr<NetworkFailureSink> m_networkSink;
    std::unique_ptr<NetworkFailureReporter> m_networkFailures;
    std::unique_ptr<StorageServiceStaticDataDiskCache> m_staticDataDisk;
    std::unique_ptr<StaticSharedData> m_staticSharedData;
    std::unique_ptr<SystemReachabilityChecker> m_reachability;
};

} // namespace kestrevan
