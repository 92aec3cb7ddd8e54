#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace kestrevan {

class AppRouter;
class MyApp;
class ProviderTree;

// What the onboarding screens reach of the application above them: the root view they show in,
// with its router and providers. Asked when needed, since a screen is made before it is placed.
namespace onboarding_host {

// The root view that `widget` shows in, or nullptr.
MyApp *rootOf(const QWidget *widget);
ProviderTree *providersOf(const QWidget *widget);
// A navigation through the root view's router, looked up at each call; nothing without one.
std::function<void(const QString &location)> routerGo(const QWidget *widget);
// Opens an http or https link with the host's URL launcher; any other link, or no handler, false.
bool openWebLink(const QUrl &url);

} // namespace onboarding_host

} // namespace kestrevan
