#pragma once

#include "platform/platform_service.h"

#include <QString>

namespace kestrevan::platform {

// The per-user folders the application keeps its files in. Each call creates nothing; an empty
// result means the system has no such folder.
class StandardDirectories : public PlatformService {
public:
    StandardDirectories() : PlatformService(ServiceKind::StandardDirectories) {}

    virtual QString applicationSupportDirectory() const = 0;
    virtual QString cachesDirectory() const = 0;
    virtual QString documentsDirectory() const = 0;
    virtual QString temporaryDirectory() const = 0;
};

} // namespace kestrevan::platform
