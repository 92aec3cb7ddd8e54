#pragma once

#include "platform/platform_service.h"

#include <QUrl>

namespace kestrevan::platform {

// Opens a URL with the desktop's handler for its scheme (browser, Steam, ...).
class UrlLauncher : public PlatformService {
public:
    UrlLauncher() : PlatformService(ServiceKind::UrlLauncher) {}

    // Hands `url` over and returns without waiting for the handler; false when no handler could be
    // started. Runs on the UI thread.
    virtual bool openUrl(const QUrl &url) = 0;
};

} // namespace kestrevan::platform
