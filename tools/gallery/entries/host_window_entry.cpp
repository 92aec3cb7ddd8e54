// The empty host window, as the application first shows it.
#include "../gallery_registry.h"

#include "app/main_host_window.h"

namespace kestrevan::gallery {
namespace {

const Registration kHostWindow({
    QStringLiteral("host_window"),
    QStringLiteral("The main window before the application draws into it"),
    kWindowSizes,
    [] { return std::make_unique<host::MainHostWindow>(); },
});

} // namespace
} // namespace kestrevan::gallery
