#include "app/url_launcher_impl.h"

#include <QDebug>
#include <QDesktopServices>

namespace kestrevan::host {

bool UrlLauncherImpl::openUrl(const QUrl &url)
{
    if (!url.isValid() || url.scheme().isEmpty()) {
        qWarning().noquote() << "[UrlLauncher] refused a URL without a valid scheme";
        return false;
    }
    // Starts the handler detached (or asks the portal) and returns at once: nothing to wait for.
    const bool opened = QDesktopServices::openUrl(url);
    if (!opened)
        qWarning().noquote() << "[UrlLauncher] no handler could open a" << url.scheme() << "URL";
    return opened;
}

} // namespace kestrevan::host
