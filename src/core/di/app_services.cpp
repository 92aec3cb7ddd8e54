#include "core/di/app_services.h"

#include "core/di/process_instance.h"
#include "core/errors/error_sink.h"
#include "core/network/network_failure_reporter.h"
#include "core/network/network_info.h"
#include "core/network/static_data/static_shared_data.h"
#include "core/services/error_reports/sentry_network_sink.h"
#include "core/services/hibernation_service.h"
#include "core/services/telemetry_service.h"

namespace kestrevan {

AppServices::AppServices(Options options)
{
    // Consent first: error reports ask it. Error reports next: the store reports its failures
    // there. Analytics keeps its distinct id in the store.
    m_telemetry = std::make_unique<TelemetryService>();
    m_sentry = std::make_unique<SentryService>(*m_telemetry, std::move(options.sentry));
    m_storage = std::make_unique<StorageService>(*m_sentry, std::move(options.storage));
    m_hibernation = std::make_unique<HibernationService>();
    m_perf = std::make_unique<PerfMonitor>(std::move(options.perf));
    m_analytics = std::make_unique<AnalyticsService>(*m_telemetry, *m_storage, std::move(options.analytics));
    m_networkSink = std::make_unique<SentryNetworkSink>(*m_sentry);
    m_networkFailures = std::make_unique<NetworkFailureReporter>(*m_networkSink);
    m_staticDataDisk = std::make_unique<StorageServiceStaticDataDiskCache>(*m_storage);
    const QString indexUrl =
        options.staticDataIndexUrl.isEmpty() ? StaticSharedData::defaultIndexUrl() : options.staticDataIndexUrl;
    m_staticSharedData = std::make_unique<StaticSharedData>(indexUrl, *m_staticDataDisk, networkSinks());
    m_reachability = std::make_unique<SystemReachabilityChecker>();

    PerfMonitor *perf = m_perf.get();
    m_sentry->setPerfContextProvider([perf] { return perf->sentryContext().toJsonObject(); });
    install();
}

AppServices::~AppServices()
{
    uninstall();
    m_reachability.reset();
    m_staticSharedData.reset();
    m_staticDataDisk.reset();
    m_networkFailures.reset();
    m_networkSink.reset();
    m_analytics.reset();
    m_perf.reset();
    m_hibernation.reset();
    m_storage.reset();
    m_sentry.reset();
    m_telemetry.reset();
}

NetworkSinks AppServices::networkSinks() const
{
    HibernationService *hibernation = m_hibernation.get();
    return NetworkSinks{m_perf.get(), [hibernation] { return hibernation->isHibernating(); }};
}

void AppServices::install()
{
    ProcessInstance<TelemetryService>::install(m_telemetry.get());
    ProcessInstance<SentryService>::install(m_sentry.get());
    ProcessInstance<ErrorSink>::install(m_sentry.get());
    ProcessInstance<StorageService>::install(m_storage.get());
    ProcessInstance<HibernationService>::install(m_hibernation.get());
    ProcessInstance<PerfMonitor>::install(m_perf.get());
    ProcessInstance<AnalyticsService>::install(m_analytics.get());
    ProcessInstance<StaticSharedData>::install(m_staticSharedData.get());
}

void AppServices::uninstall()
{
    ProcessInstance<StaticSharedData>::install(nullptr);
    ProcessInstance<AnalyticsService>::install(nullptr);
    ProcessInstance<PerfMonitor>::install(nullptr);
    ProcessInstance<HibernationService>::install(nullptr);
    ProcessInstance<StorageService>::install(nullptr);
    ProcessInstance<ErrorSink>::install(nullptr);
    ProcessInstance<SentryService>::install(nullptr);
    ProcessInstance<TelemetryService>::install(nullptr);
}

} // namespace kestrevan
