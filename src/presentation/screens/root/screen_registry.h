#pragma once

#include "core/navigation/routing_table.h"

#include <QHash>
#include <QString>

#include <functional>

class QWidget;

namespace kestrevan {

// Which widget each route's screen is, by the screen's class name in the route table. Screens
// register themselves as they arrive; a route whose screen is not registered shows the router's
// default page instead.
class ScreenRegistry {
public:
    // A new screen with its arguments; the caller takes it over.
    using ScreenFactory = std::function<QWidget *(const ScreenArguments &arguments)>;
    // The main layout around the shell's nested navigator; the layout takes `child` over.
    using ShellFactory = std::function<QWidget *(QWidget *child)>;

    // The application's registry, filled by `ScreenRegistration`s.
    static ScreenRegistry &app();

    // Replaces any factory registered under `screen`.
    void addScreen(const QString &screen, ScreenFactory factory);
    // Empty when `screen` is not registered.
    ScreenFactory screen(const QString &screen) const { return m_screens.value(screen); }
    bool hasScreen(const QString &screen) const { return m_screens.contains(screen); }

    void setShell(ShellFactory factory) { m_shell = std::move(factory); }
    // Empty while no main layout is registered: the nested navigator then shows on its own.
    ShellFactory shell() const { return m_shell; }

private:
    QHash<QString, ScreenFactory> m_screens;
    ShellFactory m_shell;
};

// Registers a screen in the application's registry from the screen's own file:
//   const ScreenRegistration kRegistration(QStringLiteral("SettingsScreen"), [](const ScreenArguments &)
//   {...});
struct ScreenRegistration {
    ScreenRegistration(const QString &screen, ScreenRegistry::ScreenFactory factory)
    {
        ScreenRegistry::app().addScreen(screen, std::move(factory));
    }
};

} // namespace kestrevan
