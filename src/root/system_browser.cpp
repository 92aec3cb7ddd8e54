/*
 * Looks up the host's URL launcher in the platform registry on each call, and keeps a missing
 * launcher apart from a failed opening.
 */
#include "root/system_browser.h"

#include "platform/platform_registry.h"
#include "platform/url_launcher.h"

#include <QUrl>

#include <stdexcept>

namespace kestrevan {

bool openInSystemBrowser(const QUrl &url)
{
    auto *launcher = platform::PlatformRegistry::instance().find<platform::UrlLauncher>(
        platform::ServiceKind::UrlLauncher);
    if (!launcher)
        throw std::runtime_error("no URL launcher is registered");
    return launcher->openUrl(url);
}

} // namespace kestrevan
