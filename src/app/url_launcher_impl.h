#pragma once

#include "platform/url_launcher.h"

namespace kestrevan::host {

// The desktop's URL handlers, through QDesktopServices (xdg-open and its portal).
class UrlLauncherImpl final : public platform::UrlLauncher {
public:
    bool openUrl(const QUrl &url) override;
};

} // namespace kestrevan::host
