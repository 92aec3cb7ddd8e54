// The router's default page, as a location that matches no route shows it.
#include "../gallery_registry.h"

#include "core/navigation/app_router.h"
#include "presentation/screens/root/router_view.h"
#include "presentation/screens/root/screen_registry.h"
#include "root/router_config.h"

#include <QVBoxLayout>

namespace kestrevan::gallery {
namespace {

// Holds the router and the registry for as long as the view is shown.
class DefaultPageHost final : public QWidget {
public:
    DefaultPageHost()
    {
        AppRouter::Config config;
        config.routes = RouterConfig::routes();
        config.initialLocation = QStringLiteral("/matches/8123456789/replay?from=history");
        auto *router = new AppRouter(std::move(config), this);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new RouterView(*router, m_screens, this));
    }

private:
    ScreenRegistry m_screens;
};

const Registration kRouterDefaultPage({
    QStringLiteral("router_default_page"),
    QStringLiteral("The router's default page for a location that matches no route"),
    kWindowSizes,
    [] { return std::make_unique<DefaultPageHost>(); },
});

} // namespace
} // namespace kestrevan::gallery
