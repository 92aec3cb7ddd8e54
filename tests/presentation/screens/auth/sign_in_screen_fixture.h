#pragma once

#include "../../providers/auth_test_fixture.h"

#include "presentation/screens/auth/sign_in_services.h"

#include <QWidget>

namespace kestrevan::test {

// A sign-in screen over the real provider and the fake backend, with navigation, the clipboard,
// analytics and the browser recorded.
class SignInScreenFixture : public AuthFixture {
protected:
    SignInServices services()
    {
        SignInServices s;
        s.auth = provider.get();
        s.go = [this](const QString &location) { went.append(location); };
        s.isEulaAccepted = [this](const QString &steamId) { return storage->isEulaAcceptedForSteamId(steamId); };
        s.isGsiConfigured = [this] { return gsiConfigured; };
        s.logEvent = [this](const QString &event) { events.append(event); };
        s.copyToClipboard = [this](const QString &text) { clipboard = text; };
        s.openExternal = [this](const QUrl &url) { external.append(url); };
        return s;
    }

    // Shows `screen` in a window of the design size; the window owns it.
    template <class Screen> Screen *show(Screen *screen)
    {
        window = std::make_unique<QWidget>();
        window->resize(1440, 900);
        screen->setParent(window.get());
        screen->setGeometry(window->rect());
        window->show();
        drainEvents();
        return screen;
    }

    QStringList went;
    QStringList events;
    QString clipboard;
    QList<QUrl> external;
    bool gsiConfigured = false;
    std::unique_ptr<QWidget> window;
};

} // namespace kestrevan::test
