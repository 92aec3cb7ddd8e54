#pragma once

#include "platform/platform_service.h"

#include <QObject>
#include <QSize>

#include <functional>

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

// The main window, as the application drives it. All calls are synchronous and run on the UI
// thread; the signals report what the user or the system did to the window.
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
