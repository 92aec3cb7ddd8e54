#pragma once

#include "platform/platform_service.h"

#include <QFuture>
#include <QObject>
#include <QSize>

#include <functional>
#include <stdexcept>

namespace kestrevan::platform {

enum class TitleBarStyle { Normal, Hidden };

// Options applied before the main window is first shown.
struct WindowOptions {
    QSize size;
    bool center = false;
    QSize minimumSize;
    quint32 backgroundArgb = 0xFF000000; // 0xAARRGGBB
    TitleBarStyle titleBarStyle = TitleBarStyle::Hidden;
};

// A window request that could not be carried out (the window is gone, the system refused it).
class WindowManagerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The main window, as the application drives it. All calls run on the UI thread and, except the
// focus query, are synchronous; the signals report what the user or the system did to the window.
// Minimise, restore, focus and always-on-top throw WindowManagerError when they cannot be
// carried out; the other requests do nothing then.
class WindowManager : public QObject, public PlatformService {
    Q_OBJECT

public:
    WindowManager() : PlatformService(ServiceKind::WindowManager) {}

    virtual void ensureInitialized() = 0;

    // Applies `options` in a fixed order (title-bar style, leave full screen, un-maximise,
    // restore, size, centre, minimum size, background), then calls `ready` from the event loop.
    virtual void waitUntilReadyToShow(const WindowOptions &options, std::function<void()> ready) = 0;

    virtual bool isVisible() const = 0;
    virtual bool isMinimized() const = 0;
    virtual bool isMaximized() const = 0;
    virtual bool isFullScreen() const = 0;
    virtual bool isFocused() const = 0;
    // The keyboard focus as the window system reports it; the answer may come later, or never.
    // By default the answer of isFocused(), at once.
    virtual QFuture<bool> queryFocused() const { return QtFuture::makeReadyFuture(isFocused()); }
    virtual bool isAlwaysOnTop() const = 0;
    virtual bool isPreventClose() const = 0;

    virtual QSize size() const = 0;
    virtual void setSize(QSize size) = 0;
    virtual QSize minimumSize() const = 0;
    virtual void setMinimumSize(QSize size) = 0;
    virtual void center() = 0;
    virtual void setBackgroundColor(quint32 argb) = 0;
    virtual void setTitleBarStyle(TitleBarStyle style) = 0;

    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;
    virtual void minimize() = 0;
    virtual void restore() = 0;
    virtual void maximize() = 0;
    virtual void unmaximize() = 0;
    virtual void setFullScreen(bool fullScreen) = 0;
    virtual void setAlwaysOnTop(bool onTop) = 0;

    // Hands the current pointer press to the system to move or resize the window.
    virtual void startDragging() = 0;
    virtual void startResizing(Qt::Edges edges) = 0;

    // While set, a user's close only emits closeRequested(); the window stays.
    virtual void setPreventClose(bool prevent) = 0;
    // Closes and destroys the window; with it the application ends.
    virtual void destroy() = 0;

signals:
    void closeRequested();
    void focusChanged(bool focused);
    void minimized();
    void restored();
    void maximized();
    void unmaximized();
    void resized(QSize size);
};

} // namespace kestrevan::platform
