#pragma once

#include "core/network/static_data/static_data_exception.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace kestrevan {

// What an asynchronous shared-data call gives: a value or the error it raised. The error is
// usually a StaticDataException; a few documented cases pass another exception through.
template <typename T> class StaticDataResult {
public:
    StaticDataResult(T value) : m_value(std::move(value)) {}
    static StaticDataResult failure(std::exception_ptr error) { return StaticDataResult(std::move(error)); }
    static StaticDataResult failure(const StaticDataException &error)
    {
        return StaticDataResult(std::make_exception_ptr(error));
    }

    bool isOk() const { return m_value.has_value(); }
    // The value; only when isOk().
    const T &value() const { return *m_value; }
    // The value, or the error rethrown.
    const T &get() const
    {
        if (!m_value)
            std::rethrow_exception(m_error);
        return *m_value;
    }
    // Null when isOk().
    std::exception_ptr error() const { return m_error; }
    QString errorText() const { return describeStaticDataError(m_error); }

private:
    explicit StaticDataResult(std::exception_ptr error) : m_error(std::move(error)) {}

    std::optional<T> m_value;
    std::exception_ptr m_error;
};

// Receives a result on the context's thread, on a later turn of the event loop than the call,
// unless the context was destroyed first (then never).
template <typename T> using StaticDataCallback = std::function<void(const StaticDataResult<T> &result)>;

namespace static_data_detail {

// Runs `fn` on a later turn of the event loop, on the context's thread, unless the context is
// destroyed first. A null context stands for the application object.
template <typename Fn> void postTo(const QPointer<QObject> &context, bool hadContext, Fn fn)
{
    QObject *target = hadContext ? context.data() : QCoreApplication::instance();
    if (!target)
        return;
    QMetaObject::invokeMethod(target, std::move(fn), Qt::QueuedConnection);
}

// One caller waiting for a result.
template <typename T> struct Waiter {
    QPointer<QObject> context;
    bool hadContext = false;
    StaticDataCallback<T> done;

    Waiter(QObject *ctx, StaticDataCallback<T> callback)
        : context(ctx), hadContext(ctx != nullptr), done(std::move(callback))
    {
    }

    void deliver(const StaticDataResult<T> &result) const
    {
        if (!done)
            return;
        postTo(context, hadContext, [done = done, result] { done(result); });
    }
};

} // namespace static_data_detail

} // namespace kestrevan
