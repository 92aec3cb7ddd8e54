#pragma once

#include "platform/window_manager.h"

#include <QPromise>
#include <QStringList>

#include <functional>
#include <list>
#include <optional>

namespace kestrevan::test {

// A window manager over no window: it keeps the state the calls set, logs the calls that change
// it, fails the requests a test picks, and answers the focus query at once, never or with an
// error. `onMinimize` and `onRestore` let a test move a real widget along.
class FakeWindowManager final : public platform::WindowManager {
public:
    enum class FocusAnswer { Now, Never, Error };

    void ensureInitialized() override {}
    void waitUntilReadyToShow(const platform::WindowOptions &, std::function<void()> ready) override { ready(); }

    bool isVisible() const override { return window.visible; }
    bool isMinimized() const override;
    bool isMaximized() const override { return window.maximized; }
    bool isFullScreen() const override { return false; }
    bool isFocused() const override { return window.focused; }
    bool isAlwaysOnTop() const override { return window.alwaysOnTop; }
    bool isPreventClose() const override { return window.preventClose; }
    QFuture<bool> queryFocused() const override;

    QSize size() const override { return window.size; }
    void setSize(QSize size) override { window.size = size; }
    QSize minimumSize() const override { return {}; }
    void setMinimumSize(QSize) override {}
    void center() override {}
    void setBackgroundColor(quint32) override {}
    void setTitleBarStyle(platform::TitleBarStyle) override {}

    void show() override;
    void hide() override;
    void focus() override { window.focused = true; }
    void minimize() override;
    void restore() override;
    void maximize() override
    {
        window.maximized = true;
        calls << QStringLiteral("maximize");
    }
    void unmaximize() override
    {
        window.maximized = false;
        calls << QStringLiteral("unmaximize");
    }
    void setFullScreen(bool) override {}
    void setAlwaysOnTop(bool onTop) override;

    void startDragging() override { calls << QStringLiteral("startDragging"); }
    void startResizing(Qt::Edges) override { calls << QStringLiteral("startResizing"); }
    void setPreventClose(bool prevent) override { window.preventClose = prevent; }
    void destroy() override { window.visible = false; }

    // The user (or the system) restores the window, as the window manager would report it.
    void restoreByUser();

    struct State {
        bool visible = true;
        bool minimized = false;
        bool maximized = false;
        bool focused = true;
        bool alwaysOnTop = false;
        bool preventClose = false;
        QSize size{1440, 900};
    } window;

    FocusAnswer focusAnswer = FocusAnswer::Now;
    // Requests that throw WindowManagerError: "minimize", "restore", "show", "setAlwaysOnTop",
    // "isMinimized".
    QStringList failing;
    // Every call that changes the window, in order ("minimize", "alwaysOnTop(true)", ...).
    QStringList calls;
    int focusQueries = 0;
    // Called with the query's number (from 1) before each focus query is answered.
    std::function<void(int query)> onFocusQuery;

    std::function<void()> onMinimize;
    std::function<void()> onRestore;

private:
    void failIfAsked(const QString &call) const;

    mutable std::list<QPromise<bool>> m_unanswered; // kept, so the futures never finish
};

} // namespace kestrevan::test
