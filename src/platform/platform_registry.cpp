/*
 * Keeps one shared service per kind in a plain vector and finds it by a linear scan on `kind()`.
 * Registration either overwrites the entry of the same kind or appends, so the vector doubles as
 * the record of registration order. Lookups hand out raw pointers while the registry keeps a share
 * in the ownership.
 */
#include "platform/platform_registry.h"

#include <algorithm>

namespace kestrevan::platform {

QString serviceKey(ServiceKind kind)
{
    switch (kind) {
    case ServiceKind::DeepLinks: return QStringLiteral("DeepLinks");
    case ServiceKind::Connectivity: return QStringLiteral("Connectivity");
    case ServiceKind::FilePicker: return QStringLiteral("FilePicker");
    case ServiceKind::WebView: return QStringLiteral("WebView");
    case ServiceKind::SecureStorage: return QStringLiteral("SecureStorage");
    case ServiceKind::Hotkeys: return QStringLiteral("Hotkeys");
    case ServiceKind::PackageInfo: return QStringLiteral("PackageInfo");
    case ServiceKind::StandardDirectories: return QStringLiteral("StandardDirectories");
    case ServiceKind::ScreenInfo: return QStringLiteral("ScreenInfo");
    case ServiceKind::ErrorReports: return QStringLiteral("ErrorReports");
    case ServiceKind::UrlLauncher: return QStringLiteral("UrlLauncher");
    case ServiceKind::WindowManager: return QStringLiteral("WindowManager");
    }
    return QString();
}

PlatformRegistry &PlatformRegistry::instance()
{
    static PlatformRegistry registry;
    return registry;
}

void PlatformRegistry::registerService(std::shared_ptr<PlatformService> service)
{
    Q_ASSERT(service);
    auto same = std::find_if(m_services.begin(), m_services.end(),
                             [&](const auto &s) { return s->kind() == service->kind(); });
    // Overwriting in place keeps the position: after A, B and a new A the order is still A, B. The
    // old service loses the registry's share, so pointers that `get` returned for it may dangle.
    if (same != m_services.end())
        *same = std::move(service);
    else
        m_services.push_back(std::move(service));
}

// Placeholders are returned here too; `find` is what filters them out through `isAvailable()`.
PlatformService *PlatformRegistry::get(ServiceKind kind) const
{
    for (const auto &service : m_services)
        if (service->kind() == kind)
            return service.get();
    return nullptr;
}

std::vector<ServiceKind> PlatformRegistry::registrationOrder() const
{
    std::vector<ServiceKind> order;
    order.reserve(m_services.size());
    for (const auto &service : m_services)
        order.push_back(service->kind());
    return order;
}

void PlatformRegistry::clear()
{
    m_services.clear();
}

} // namespace kestrevan::platform
