/*
 * Declares the manager through which the application shows, sizes, moves and closes its one main
 * window. Each call goes to a widget made elsewhere and held weakly, so the manager can outlive
 * it.
 */
#pragma once

#include "platform/window_manager.h"

#include <QPointer>

namespace kestrevan::host {

class MainHostWindow;

// The window manager over our own frameless main window.
class WindowManagerImpl final : public platform::WindowManager {
    Q_OBJECT

public:
    explicit WindowManagerImpl(MainHostWindow &window);

    void ensureInitialized() override;
    // Prepares the window at once and calls ready later, from the event loop.
    void waitUntilReadyToShow(const platform::WindowOptions &options, std::function<void()> ready) override;

    bool isVisible() const override;
    bool isMinimized() const override;
    bool isMaximized() const override;
    bool isFullScreen() const override;
    bool isFocused() const override;
    bool isAlwaysOnTop() const override;
    bool isPreventClose() const override;

    QSize size() const override;
    void setSize(QSize size) override;
    QSize minimumSize() const override;
    void setMinimumSize(QSize size) override;
    void center() override;
    void setBackgroundColor(quint32 argb) override;
    void setTitleBarStyle(platform::TitleBarStyle style) override;

    void show() override;
    void hide() override;
    void focus() override;
    void minimize() override;
    void restore() override;
    void maximize() override;
    void unmaximize() override;
    void setFullScreen(bool fullScreen) override;
    void setAlwaysOnTop(bool onTop) override;

    void startDragging() override;
    void startResizing(Qt::Edges edges) override;

    void setPreventClose(bool prevent) override;
    // Hides the window now and deletes it later; the manager itself stays.
    void destroy() override;

private:
    // Sets or clears one state flag and leaves the rest.
    void setState(Qt::WindowState flag, bool on);

    // Turns null when the window is deleted, so check it before each use.
    QPointer<MainHostWindow> m_window;
};

} // namespace kestrevan::host
