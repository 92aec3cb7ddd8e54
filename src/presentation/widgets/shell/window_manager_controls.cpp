/*
 * Forwards the title bar's requests to the platform window manager. Requests that act on the
 * window go through guarded(), which fetches the manager, does nothing when there is none and
 * turns a std::exception into a log line. isMaximized() asks the manager directly, outside that
 * guard, and toggleMaximized() uses its answer to pick one of two guarded requests.
 */
#include "presentation/widgets/shell/window_manager_controls.h"

#include "core/di/process_instance.h"
#include "platform/window_manager.h"

#include <QDebug>

namespace kestrevan {

WindowManagerControls::WindowManagerControls(platform::WindowManager *window) : m_window(window) {}

WindowManagerControls::~WindowManagerControls() = default;

WindowManagerControls &WindowManagerControls::instance()
{
    return ProcessInstance<WindowManagerControls>::get();
}

platform::WindowManager *WindowManagerControls::windowManager() const
{
    return m_window;
}

template <typename F> void WindowManagerControls::guarded(const char *what, F call)
{
    platform::WindowManager *wm = windowManager();
    // The QPointer reads null once the manager is destroyed, so a late request ends here.
    if (!wm)
        return;
    try {
        call(*wm);
    } catch (const std::exception &error) {
        qInfo().noquote() << QStringLiteral("[TitleBar] %1 failed: %2").arg(QLatin1String(what), QString::fromUtf8(error.what()));
    }
}

QFuture<bool> WindowManagerControls::isMaximized() const
{
    platform::WindowManager *wm = windowManager();
    // The future is already finished, so result() in toggleMaximized() returns without waiting. No
    // manager reads as not maximised.
    return QtFuture::makeReadyFuture(wm && wm->isMaximized());
}

void WindowManagerControls::maximize()
{
    guarded("maximize", [](platform::WindowManager &wm) { wm.maximize(); });
}

void WindowManagerControls::unmaximize()
{
    guarded("unmaximize", [](platform::WindowManager &wm) { wm.unmaximize(); });
}

void WindowManagerControls::toggleMaximized()
{
    if (isMaximized().result())
        unmaximize();
    else
        maximize();
}

void WindowManagerControls::minimize()
{
    guarded("minimize", [](platform::WindowManager &wm) { wm.minimize(); });
}

void WindowManagerControls::startDragging()
{
    guarded("startDragging", [](platform::WindowManager &wm) { wm.startDragging(); });
}

void WindowManagerControls::startResizing(Qt::Edges edges)
{
    guarded("startResizing", [edges](platform::WindowManager &wm) { wm.startResizing(edges); });
}

} // namespace kestrevan
