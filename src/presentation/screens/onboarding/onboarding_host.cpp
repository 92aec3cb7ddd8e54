/*
 * Finds the root view by walking up a widget's parents, which gives the onboarding screens its
 * router and providers, and hands web links to the registered URL launcher.
 */
#include "presentation/screens/onboarding/onboarding_host.h"

#include "core/navigation/app_router.h"
#include "platform/platform_registry.h"
#include "platform/url_launcher.h"
#include "presentation/screens/root/my_app.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>

namespace kestrevan::onboarding_host {

MyApp *rootOf(const QWidget *widget)
{
    // Starts at the parent, so a widget that is itself a MyApp does not count.
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *root = qobject_cast<MyApp *>(w))
            return root;
    }
    return nullptr;
}

ProviderTree *providersOf(const QWidget *widget)
{
    MyApp *root = rootOf(widget);
    return root ? &root->providers() : nullptr;
}

std::function<void(const QString &location)> routerGo(const QWidget *widget)
{
    // Goes null with the widget; a late call then finds no root and does nothing.
    QPointer<const QWidget> guard(widget);
    return [guard](const QString &location) {
        if (MyApp *root = rootOf(guard))
            root->router().go(location);
    };
}

bool openWebLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // The host test also refuses a link such as "https:page", whose scheme alone would pass.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
        qWarning().noquote() << "[EULA] refused a link that is not http or https";
        return false;
    }
    auto *launcher = platform::PlatformRegistry::instance().find<platform::UrlLauncher>(
        platform::ServiceKind::UrlLauncher);
    return launcher && launcher->openUrl(url);
}

} // namespace kestrevan::onboarding_host
