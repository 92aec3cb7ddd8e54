#pragma once

#include "platform/standard_directories.h"

namespace kestrevan::host {

// The XDG folders: ~/.local/share/Kestrevan, ~/.cache/Kestrevan, ~/Documents, the temp folder.
class StandardDirectoriesImpl final : public platform::StandardDirectories {
public:
    QString applicationSupportDirectory() const override;
    QString cachesDirectory() const override;
    QString documentsDirectory() const override;
    QString temporaryDirectory() const override;
};

} // namespace kestrevan::host
