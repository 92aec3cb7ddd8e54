#pragma once

#include <QString>

#include <optional>

namespace kestrevan {

// Where the backend services live: base URLs by role (https, no trailing slash). The hosts are
// deployment settings; the paths under them are fixed.
struct BackendEndpoints {
    QString backendApi;            // the backend API host
    QString secondBackendApi;      // a second backend API host (nothing in this build sends to it)
    QString cloudFunctions;        // the cloud-functions host
    QString goalSettingService;    // the goal-setting service host
    QString sessionSummaryService; // the session-summary service host
    QString publicBucket;          // the public cloud-storage bucket

    QString statsFunction() const { return cloudFunctions + QStringLiteral("/stats-api-dev"); }
    QString metaFunction() const { return cloudFunctions + QStringLiteral("/dota2-meta-dev"); }
    QString benchmarkFunction() const
    {
        return cloudFunctions + QStringLiteral("/stats-api-dev/v1/benchmark");
    }
    QString diagnosticsUpload() const { return backendApi + QStringLiteral("/diagnostics/upload"); }
    QString heroBenchmarks() const
    {
        return publicBucket + QStringLiteral("/benchmarks/hero_specific/current_week");
    }

    // The configured settings, or those a test installed.
    static BackendEndpoints current();
    static BackendEndpoints builtIn();
    // The built-in settings with the hosts the environment moved to this machine (AppConfig).
    static BackendEndpoints configured();
    // Test hook: nullopt restores the built-in settings.
    static void setForTesting(const std::optional<BackendEndpoints> &endpoints);
};

} // namespace kestrevan
