// Kestrevan: the host program. It starts Qt, creates the main window, registers the native
// services and hands over to the application's entry. It reads no command-line option.
#include "app/host.h"
#include "app/kestrevan_application.h"
#include "platform/platform_registry.h"

int main(int argc, char *argv[])
{
    kestrevan::host::KestrevanApplication app(argc, argv);
    kestrevan::host::configureApplication(app);
    kestrevan::host::startHost(kestrevan::platform::PlatformRegistry::instance());
    return QApplication::exec();
}
