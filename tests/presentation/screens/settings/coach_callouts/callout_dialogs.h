#pragma once

#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/dialog_route.h"

#include <QWidget>

namespace kestrevan::test {

// The `Dialog` of the route still open over `window`, if any.
template <class Dialog> Dialog *openDialog(const QWidget &window)
{
    for (DialogRoute *route : window.findChildren<DialogRoute *>())
        if (!route->isClosed())
            if (auto *dialog = route->findChild<Dialog *>())
                return dialog;
    return nullptr;
}

// The button named `name` in a route still open over `window`, the topmost first.
inline CustomButton *openDialogButton(const QWidget &window, const QString &name)
{
    const QList<DialogRoute *> routes = window.findChildren<DialogRoute *>();
    for (auto it = routes.rbegin(); it != routes.rend(); ++it)
        if (!(*it)->isClosed())
            if (auto *button = (*it)->findChild<CustomButton *>(name))
                return button;
    return nullptr;
}

} // namespace kestrevan::test
