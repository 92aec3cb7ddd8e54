#include "core/network/backend_endpoints.h"

#include "app_config_values.h"
#include "core/config/app_config.h"

#include <mutex>

namespace kestrevan {

namespace {

std::mutex g_mutex;
std::optional<BackendEndpoints> g_override;

QString https(const char *host)
{
    return QStringLiteral("https://") + QString::fromUtf8(host);
}

} // namespace

BackendEndpoints BackendEndpoints::builtIn()
{
    BackendEndpoints endpoints;
    endpoints.backendApi = https(config::kDefaultApiHost);
    endpoints.secondBackendApi = https(config::kDefaultSecondApiHost);
    endpoints.cloudFunctions = https(config::kDefaultFunctionsHost);
    endpoints.goalSettingService = https(config::kDefaultGoalSettingHost);
    endpoints.sessionSummaryService = https(config::kDefaultSessionSummaryHost);
    endpoints.publicBucket = https(config::kDefaultPublicBucket);
    return endpoints;
}

BackendEndpoints BackendEndpoints::configured()
{
    BackendEndpoints endpoints = builtIn();
    const std::pair<const char *, QString BackendEndpoints::*> locals[] = {
        {"KESTREVAN_API_URL", &BackendEndpoints::backendApi},
        {"KESTREVAN_SECOND_API_URL", &BackendEndpoints::secondBackendApi},
        {"KESTREVAN_FUNCTIONS_URL", &BackendEndpoints::cloudFunctions},
        {"KESTREVAN_GOAL_SETTING_URL", &BackendEndpoints::goalSettingService},
        {"KESTREVAN_SESSION_SUMMARY_URL", &BackendEndpoints::sessionSummaryService},
        {"KESTREVAN_PUBLIC_BUCKET_URL", &BackendEndpoints::publicBucket},
    };
    for (const auto &[name, member] : locals) {
        if (auto local = AppConfig::localServiceUrl(name))
            endpoints.*member = *local;
    }
    return endpoints;
}

BackendEndpoints BackendEndpoints::current()
{
    {
        std::lock_guard lock(g_mutex);
        if (g_override)
            return *g_override;
    }
    return configured();
}

void BackendEndpoints::setForTesting(const std::optional<BackendEndpoints> &endpoints)
{
    std::lock_guard lock(g_mutex);
    g_override = endpoints;
}

} // namespace kestrevan
