// Kestrevan: the host program. It starts Qt, creates the main window, registers the native
// services and hands over to the application's entry. Its only argument is a "kestrevan:" link,
// which the browser passes when it hands a sign-in back.
#include "app/deep_link_host.h"
#include "app/host.h"
#include "app/kestrevan_application.h"
#include "core/di/process_instance.h"
#include "core/services/deep_links/deep_link_receiver.h"
#include "core/services/deep_links/deep_link_server.h"
#include "core/services/deep_links/deep_link_socket.h"
#include "platform/platform_registry.h"

int main(int argc, char *argv[])
{
    kestrevan::host::KestrevanApplication app(argc, argv);

    // A copy that already runs takes the link, before this one opens a window or the store.
    const QString linkSocket = kestrevan::deep_links::linkSocketPath();
    const auto launch = kestrevan::host::forwardLaunchLink(QCoreApplication::arguments(), linkSocket);
    if (launch.exitCode)
        return *launch.exitCode;

    kestrevan::host::configureApplication(app);
    // The window first, so it maps as fast as a bare one; everything else follows on the event loop.
    auto &window = kestrevan::host::openMainWindow(kestrevan::platform::PlatformRegistry::instance());
    kestrevan::DeepLinkReceiver deepLinks;
    kestrevan::ProcessInstance<kestrevan::DeepLinkReceiver>::Scope deepLinksInstalled(deepLinks);
    std::unique_ptr<kestrevan::DeepLinkServer> deepLinkServer;
    // Once the window is on screen: the link server, then the application.
    kestrevan::host::whenOnScreen(window, [&] {
        deepLinkServer = kestrevan::host::startDeepLinks(deepLinks, launch.link, linkSocket);
        kestrevan::host::runApplication(window);
    });
    return QApplication::exec();
}
