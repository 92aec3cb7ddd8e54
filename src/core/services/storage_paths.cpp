#include "core/services/storage_paths.h"

#include "platform/platform_registry.h"
#include "platform/standard_directories.h"

#include <QStandardPaths>

namespace kestrevan {

QString applicationSupportDirectory()
{
    using platform::PlatformRegistry;
    using platform::ServiceKind;
    if (const auto *dirs = PlatformRegistry::instance().find<platform::StandardDirectories>(
            ServiceKind::StandardDirectories))
        return dirs->applicationSupportDirectory();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace kestrevan
