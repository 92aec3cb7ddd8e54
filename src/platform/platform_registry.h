#pragma once

#include "platform/platform_service.h"

#include <memory>
#include <vector>

namespace kestrevan::platform {

// Where the host puts the native services and where the application finds them. Filled once at
// start, before the application's entry runs; read-only afterwards.
class PlatformRegistry {
public:
    static PlatformRegistry &instance();

    // Registers `service` under its kind. A kind registers once; a second registration replaces
    // the first (tests swap services this way).
    void registerService(std::shared_ptr<PlatformService> service);

    // The service of `kind`, or nullptr when none is registered or it is only a placeholder.
    template <class T>
    T *find(ServiceKind kind) const
    {
        PlatformService *service = get(kind);
        return service && service->isAvailable() ? dynamic_cast<T *>(service) : nullptr;
    }
    PlatformService *get(ServiceKind kind) const;

    // Kinds in the order they were first registered.
    std::vector<ServiceKind> registrationOrder() const;

    void clear();

private:
    std::vector<std::shared_ptr<PlatformService>> m_services; // registration order
};

} // namespace kestrevan::platform
