/*
 * Plays a window manager without a window: calls set flags in the window state and the queries
 * read them back. show, minimize, restore and setAlwaysOnTop log the call first, then failIfAsked
 * may throw, and only then does the state change, so a failed request appears in calls but leaves
 * window as it was.
 */
#include "fake_window_manager.h"

namespace kestrevan::test {

void FakeWindowManager::failIfAsked(const QString &call) const
{
    if (failing.contains(call))
        throw platform::WindowManagerError(("fake " + call + " failed").toStdString());
}

bool FakeWindowManager::isMinimized() const
{
    failIfAsked(QStringLiteral("isMinimized"));
    return window.minimized;
}

QFuture<bool> FakeWindowManager::queryFocused() const
{
    auto *self = const_cast<FakeWindowManager *>(this);
    ++self->focusQueries;
    // Runs before the answer is chosen, so the callback can still change focusAnswer or
    // window.focused for this very query.
    if (onFocusQuery)
        onFocusQuery(focusQueries);
    switch (focusAnswer) {
    case FocusAnswer::Now:
        return QtFuture::makeReadyFuture(window.focused);
    case FocusAnswer::Never: {
        // Started but not finished. The list must keep it alive, because destroying an unfinished
        // QPromise cancels its future.
        QPromise<bool> &promise = m_unanswered.emplace_back();
        promise.start();
        return promise.future();
    }
    case FocusAnswer::Error:
        break;
    }
    QPromise<bool> promise;
    QFuture<bool> future = promise.future();
    promise.start();
    promise.setException(std::make_exception_ptr(platform::WindowManagerError("fake focus query failed")));
    promise.finish();
    return future;
}

void FakeWindowManager::show()
{
    calls << QStringLiteral("show");
    failIfAsked(QStringLiteral("show"));
    window.visible = true;
}

void FakeWindowManager::hide()
{
    calls << QStringLiteral("hide");
    window.visible = false;
}

void FakeWindowManager::minimize()
{
    calls << QStringLiteral("minimize");
    failIfAsked(QStringLiteral("minimize"));
    window.minimized = true;
    window.focused = false;
    if (onMinimize)
        onMinimize();
    emit minimized();
}

void FakeWindowManager::restore()
{
    calls << QStringLiteral("restore");
    failIfAsked(QStringLiteral("restore"));
    window.minimized = false;
    if (onRestore)
        onRestore();
    emit restored();
}

void FakeWindowManager::restoreByUser()
{
    // Unlike restore, this is not logged, cannot be made to fail and also gives the window focus.
    window.minimized = false;
    window.focused = true;
    if (onRestore)
        onRestore();
    emit restored();
}

void FakeWindowManager::setAlwaysOnTop(bool onTop)
{
    calls << QStringLiteral("alwaysOnTop(%1)").arg(onTop ? QStringLiteral("true") : QStringLiteral("false"));
    failIfAsked(QStringLiteral("setAlwaysOnTop"));
    window.alwaysOnTop = onTop;
}

} // namespace kestrevan::test
