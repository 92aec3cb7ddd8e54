#pragma once

#include <QString>

namespace kestrevan::platform {

// The native services the host registers, in registration order.
enum class ServiceKind {
    DeepLinks,
    Connectivity,
    FilePicker,
    WebView,
    SecureStorage,
    Hotkeys,
    PackageInfo,
    StandardDirectories,
    ScreenInfo,
    ErrorReports,
    UrlLauncher,
    WindowManager,
};

inline constexpr int kServiceKindCount = int(ServiceKind::WindowManager) + 1;

// The registrar key of a service: distinct, stable, used in logs.
QString serviceKey(ServiceKind kind);

// Base of every native service the host hands to the application.
class PlatformService {
public:
    explicit PlatformService(ServiceKind kind) : m_kind(kind) {}
    virtual ~PlatformService() = default;
    PlatformService(const PlatformService &) = delete;
    PlatformService &operator=(const PlatformService &) = delete;

    ServiceKind kind() const { return m_kind; }
    QString key() const { return serviceKey(m_kind); }
    // False for a placeholder: the service has no implementation on this platform yet.
    virtual bool isAvailable() const { return true; }

private:
    ServiceKind m_kind;
};

// Stands in for a service whose implementation has not landed: it reports "unavailable".
class UnavailableService final : public PlatformService {
public:
    using PlatformService::PlatformService;
    bool isAvailable() const override { return false; }
};

} // namespace kestrevan::platform
