#pragma once

#include <QFutureWatcher>
#include <QObject>

#include <type_traits>
#include <utility>

namespace kestrevan {

// Delivers the result of `future` (typically a worker's QtConcurrent::run) to `done` on
// `context`'s thread, on a later turn of its event loop, and never if `context` is gone by then.
// Unlike QFuture::then(context, ...), it never runs `done` synchronously for a future that has
// already finished, and it touches `context` only from its own thread.
template <class T, class Done>
void onFutureResult(QFuture<T> future, QObject *context, Done done)
{
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done = std::move(done)]() mutable {
        watcher->deleteLater();
        if constexpr (std::is_void_v<T>)
            done();
        else
            done(watcher->result());
    });
    watcher->setFuture(std::move(future));
}

} // namespace kestrevan
