/*
 * Drives the main window for the application through a pointer that turns null when the window is
 * deleted. Calls go straight to the widget, and its signals are passed on as the manager's own,
 * with state changes split into minimized, restored, maximized and unmaximized. Once the window
 * has gone, queries answer false or an invalid size; focus, minimize, restore and setAlwaysOnTop
 * throw, while the other actions do nothing. waitUntilReadyToShow prepares the window and leaves
 * showing it to the ready callback.
 */
#include "app/window_manager_impl.h"

#include "app/main_host_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace kestrevan::host {

namespace {

[[noreturn]] void windowGone()
{
    throw platform::WindowManagerError("the main window is gone");
}

} // namespace

WindowManagerImpl::WindowManagerImpl(MainHostWindow &window) : m_window(&window)
{
    connect(&window, &MainHostWindow::closeRequested, this, &WindowManager::closeRequested);
    connect(&window, &MainHostWindow::activeChanged, this, &WindowManager::focusChanged);
    connect(&window, &MainHostWindow::resized, this, &WindowManager::resized);
    // Compares the state before and after, so a signal goes out only when its flag really changed.
    // When a maximized window is minimized and keeps its Maximized flag, minimized goes out and
    // unmaximized does not. Going straight from minimized to maximized sends restored, then
    // maximized.
    connect(&window, &MainHostWindow::windowStateChangedTo, this,
            [this](Qt::WindowStates now, Qt::WindowStates before) {
                if (now.testFlag(Qt::WindowMinimized) && !before.testFlag(Qt::WindowMinimized))
                    emit minimized();
                if (!now.testFlag(Qt::WindowMinimized) && before.testFlag(Qt::WindowMinimized))
                    emit restored();
                if (now.testFlag(Qt::WindowMaximized) && !before.testFlag(Qt::WindowMaximized))
                    emit maximized();
                if (!now.testFlag(Qt::WindowMaximized) && before.testFlag(Qt::WindowMaximized))
                    emit unmaximized();
            });
}

// Nothing to set up: the constructor was handed a finished window.
void WindowManagerImpl::ensureInitialized() {}

void WindowManagerImpl::waitUntilReadyToShow(const platform::WindowOptions &options,
                                             std::function<void()> ready)
{
    // Full screen, maximized and minimized are left first, since those states decide the size on
    // screen in place of the one set below.
    if (m_window) {
        setTitleBarStyle(options.titleBarStyle);
        setFullScreen(false);
        unmaximize();
        setState(Qt::WindowMinimized, false);
        if (options.size.isValid())
            setSize(options.size);
        // Centring follows the resize, because it works from the frame's current width and height.
        if (options.center)
            center();
        if (options.minimumSize.isValid())
            setMinimumSize(options.minimumSize);
        setBackgroundColor(options.backgroundArgb);
    }
    // Queued even when the window is gone, so ready runs from the event loop after this call has
    // returned. This manager is the context: if it is deleted first, ready is dropped.
    QMetaObject::invokeMethod(this, std::move(ready), Qt::QueuedConnection);
}

bool WindowManagerImpl::isVisible() const { return m_window && m_window->isVisible(); }
bool WindowManagerImpl::isMinimized() const { return m_window && m_window->isMinimized(); }
bool WindowManagerImpl::isMaximized() const { return m_window && m_window->isMaximized(); }
bool WindowManagerImpl::isFullScreen() const { return m_window && m_window->isFullScreen(); }
bool WindowManagerImpl::isFocused() const { return m_window && m_window->isActiveWindow(); }

bool WindowManagerImpl::isAlwaysOnTop() const
{
    return m_window && m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

bool WindowManagerImpl::isPreventClose() const { return m_window && m_window->preventClose(); }

QSize WindowManagerImpl::size() const { return m_window ? m_window->size() : QSize(); }

void WindowManagerImpl::setSize(QSize size)
{
    if (m_window)
        m_window->resize(size);
}

QSize WindowManagerImpl::minimumSize() const { return m_window ? m_window->minimumSize() : QSize(); }

void WindowManagerImpl::setMinimumSize(QSize size)
{
    if (m_window)
        m_window->setMinimumSize(size);
}

void WindowManagerImpl::center()
{
    if (!m_window)
        return;
    QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame is moved as a whole and its new corner applied. In an available area of 1920 by
    // 1040 at the origin the centre is (959, 519), so a 1440 by 900 frame goes to (240, 70).
    QRect frame = m_window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    m_window->move(frame.topLeft());
}

void WindowManagerImpl::setBackgroundColor(quint32 argb)
{
    // The top byte is alpha: 0xFF04080E is opaque, with red 4, green 8 and blue 14.
    if (m_window)
        m_window->setBackground(QColor::fromRgba(argb));
}

void WindowManagerImpl::setTitleBarStyle(platform::TitleBarStyle style)
{
    // The window never has a system title bar: the application draws its own. A "normal" style
    // would only matter for a framed window, which this host does not make.
    Q_UNUSED(style);
}

void WindowManagerImpl::show()
{
    // Start-up shows the window from a queued callback; a window gone by then is no failure.
    if (m_window)
        m_window->show();
}

void WindowManagerImpl::hide()
{
    if (m_window)
        m_window->hide();
}

void WindowManagerImpl::focus()
{
    if (!m_window)
        windowGone();
    m_window->raise();
    m_window->activateWindow();
}

// Changes one flag and keeps the others, so going full screen does not forget that the window was
// maximized.
void WindowManagerImpl::setState(Qt::WindowState flag, bool on)
{
    if (!m_window)
        return;
    Qt::WindowStates states = m_window->windowState();
    states.setFlag(flag, on);
    m_window->setWindowState(states);
}

void WindowManagerImpl::minimize()
{
    if (!m_window)
        windowGone();
    setState(Qt::WindowMinimized, true);
}

void WindowManagerImpl::restore()
{
    if (!m_window)
        windowGone();
    // Only the Minimized flag is cleared, so a window that was maximized comes back maximized;
    // show() also brings back one that was hidden.
    setState(Qt::WindowMinimized, false);
    m_window->show();
}

void WindowManagerImpl::maximize() { setState(Qt::WindowMaximized, true); }
void WindowManagerImpl::unmaximize() { setState(Qt::WindowMaximized, false); }
void WindowManagerImpl::setFullScreen(bool fullScreen) { setState(Qt::WindowFullScreen, fullScreen); }

void WindowManagerImpl::setAlwaysOnTop(bool onTop)
{
    if (!m_window)
        windowGone();
    // Changing the flag on the widget would hide a shown window; the native window takes it live.
    if (QWindow *handle = m_window->windowHandle())
        handle->setFlag(Qt::WindowStaysOnTopHint, onTop);
    // Records the flag without touching the native window. isAlwaysOnTop reads it from here, and a
    // native window made later starts with it.
    m_window->overrideWindowFlags(m_window->windowFlags().setFlag(Qt::WindowStaysOnTopHint, onTop));
}

void WindowManagerImpl::startDragging()
{
    // The window system carries out the move; before the native window exists there is nothing to
    // hand it.
    if (m_window && m_window->windowHandle())
        m_window->windowHandle()->startSystemMove();
}

void WindowManagerImpl::startResizing(Qt::Edges edges)
{
    if (m_window && m_window->windowHandle())
        m_window->windowHandle()->startSystemResize(edges);
}

void WindowManagerImpl::setPreventClose(bool prevent)
{
    if (m_window)
        m_window->setPreventClose(prevent);
}

void WindowManagerImpl::destroy()
{
    if (!m_window)
        return;
    m_window->setPreventClose(false);
    m_window->hide();
    // Deleted from the event loop, so a handler of the window that led here can finish. m_window
    // turns null only then.
    m_window->deleteLater();
}

} // namespace kestrevan::host
