#pragma once

#include "platform/platform_service.h"

#include <QString>

namespace kestrevan::platform {

// The application's own name, version and build number.
class PackageInfo : public PlatformService {
public:
    PackageInfo() : PlatformService(ServiceKind::PackageInfo) {}

    virtual QString appName() const = 0;
    virtual QString packageName() const = 0;
    virtual QString version() const = 0;     // e.g. "1.4.2"
    virtual QString buildNumber() const = 0; // e.g. "57"
};

} // namespace kestrevan::platform
