#pragma once

#include <QFuture>
#include <QPointer>
#include <Qt>

namespace kestrevan {

namespace platform {
class WindowManager;
}

// The title bar's way to the window manager: maximise and restore, minimise, drag and resize.
// A request the window system cannot carry out leaves the window as it was; it is logged, never
// thrown into the event handler that asked.
class WindowManagerControls final {
public:
    // Over the host's window manager (none: every request does nothing).
    explicit WindowManagerControls(platform::WindowManager *window);
    ~WindowManagerControls();
    WindowManagerControls(const WindowManagerControls &) = delete;
    WindowManagerControls &operator=(const WindowManagerControls &) = delete;

    // The one the composition root installed.
    static WindowManagerControls &instance();

    QFuture<bool> isMaximized() const;
    void maximize();
    void unmaximize();
    // Maximised → restored, otherwise → maximised.
    void toggleMaximized();
    void minimize();
    // Hands the pointer drag under way to the window system, which moves the window with it.
    void startDragging();
    void startResizing(Qt::Edges edges);

private:
    platform::WindowManager *windowManager() const;
    template <typename F> void guarded(const char *what, F call);

    QPointer<platform::WindowManager> m_window;
};

} // namespace kestrevan
