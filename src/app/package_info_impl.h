#pragma once

#include "platform/package_info.h"

namespace kestrevan::host {

// Name, version and build number compiled in from the CMake project.
class PackageInfoImpl final : public platform::PackageInfo {
public:
    QString appName() const override;
    QString packageName() const override;
    QString version() const override;
    QString buildNumber() const override;
};

} // namespace kestrevan::host
