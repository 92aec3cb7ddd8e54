#pragma once

#include "platform/platform_service.h"

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace kestrevan::platform {

// The desktop's folder picker.
class FilePicker : public PlatformService {
public:
    using Done = std::function<void(const std::optional<QString> &folder)>;

    FilePicker() : PlatformService(ServiceKind::FilePicker) {}

    // Lets the user choose a folder in the system's picker, with its defaults (no title, no start
    // folder). `done` gets the folder, or none when the user cancelled; it runs on the UI thread
    // after this call has returned, and not at all once `context` is gone.
    virtual void getDirectoryPath(QObject *context, Done done) = 0;
};

} // namespace kestrevan::platform
