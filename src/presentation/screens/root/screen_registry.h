#pragma once

#include "core/navigation/routing_table.h"
#include "core/navigation/screen_key.h"

#include <QMap>

#include <functional>

class QWidget;

namespace kestrevan {

// Which widget each route's screen is, by the screen's key in the route table. The composition
// root registers the application's screens; a route whose screen is not registered shows the
// router's default page instead.
class ScreenRegistry {
public:
    // A new screen with its arguments; the caller takes it over. It may answer none while what
    // the screen needs is missing: the default page shows then.
    using ScreenFactory = std::function<QWidget *(const ScreenArguments &arguments)>;
    // The main layout around the shell's nested navigator; the layout takes `child` over.
    using ShellFactory = std::function<QWidget *(QWidget *child)>;

    // Replaces any factory registered under `screen`.
    void addScreen(ScreenKey screen, ScreenFactory factory) { m_screens.insert(screen, std::move(factory)); }
    // Empty when `screen` is not registered.
    ScreenFactory screen(ScreenKey screen) const { return m_screens.value(screen); }
    bool hasScreen(ScreenKey screen) const { return m_screens.contains(screen); }

    void setShell(ShellFactory factory) { m_shell = std::move(factory); }
    // Empty while no main layout is registered: the nested navigator then shows on its own.
    ShellFactory shell() const { return m_shell; }

private:
    QMap<ScreenKey, ScreenFactory> m_screens;
    ShellFactory m_shell;
};

} // namespace kestrevan
