/*
 * Keeps one process-wide registry, built on first use, and files screen factories under their
 * keys.
 */
#include "presentation/screens/root/screen_registry.h"

namespace kestrevan {

ScreenRegistry &ScreenRegistry::app()
{
    static ScreenRegistry registry;
    return registry;
}

void ScreenRegistry::addScreen(const QString &screen, ScreenFactory factory)
{
    m_screens.insert(screen, std::move(factory));
}

} // namespace kestrevan
