#include "core/utils/window_focus_notifier.h"

#include "core/utils/timer.h"
#include "platform/window_manager.h"

#include <QFutureWatcher>

#include <memory>

namespace kestrevan {

WindowFocusNotifier::WindowFocusNotifier(platform::WindowManager *window, Clock *clock)
    : m_window(window), m_clock(clock ? clock : &Clock::instance())
{
}

void WindowFocusNotifier::queryFocused(QObject *context, Answer done) const
{
    Q_ASSERT(context);
    // Whichever comes first, the answer or the time-out, settles the query; the other is dropped.
    struct Pending {
        Answer done;
        QPointer<Timer> timeout;
        QPointer<QFutureWatcher<bool>> watcher;
        void settle(std::optional<bool> focused)
        {
            if (!done)
                return;
            Answer answer = std::move(done);
            done = nullptr;
            if (timeout)
                timeout->deleteLater();
            if (watcher)
                watcher->deleteLater();
            answer(focused);
        }
    };
    auto pending = std::make_shared<Pending>();
    pending->done = std::move(done);

    auto *timeout = new Timer(*m_clock, context);
    timeout->setSingleShot(true);
    QObject::connect(timeout, &Timer::timeout, context, [pending] { pending->settle(std::nullopt); });
    pending->timeout = timeout;
    timeout->start(kTimeout);

    QFuture<bool> future;
    try {
        if (!m_window)
            throw platform::WindowManagerError("no window manager");
        future = m_window->queryFocused();
    } catch (...) {
        // Answered on a later turn, like any other answer.
        QMetaObject::invokeMethod(context, [pending] { pending->settle(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    auto *watcher = new QFutureWatcher<bool>(context);
    pending->watcher = watcher;
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [pending, watcher] {
        std::optional<bool> focused;
        try {
            QFuture<bool> answered = watcher->future();
            answered.waitForFinished(); // rethrows the window manager's error
            if (!answered.isCanceled() && answered.resultCount() > 0)
                focused = answered.result();
        } catch (...) {
        }
        pending->settle(focused);
    });
    watcher->setFuture(future);
}

} // namespace kestrevan
