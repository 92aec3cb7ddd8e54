#pragma once

#include <QtGlobal>

#include <atomic>

namespace kestrevan {

// The one object of T that the whole process reaches through T::instance(). Start-up creates it
// in its fixed order and installs it here; tests install their own for the length of a scope.
// Nothing is created behind the caller's back: reaching an object that was never installed is a
// programming error, reported at once.
template <typename T> class ProcessInstance {
public:
    static T &get()
    {
        T *current = slot().load(std::memory_order_acquire);
        if (!current)
            qFatal("%s: used before start-up installed it", Q_FUNC_INFO);
        return *current;
    }

    // The installed object, or nullptr: for readers that can do without it.
    static T *find() noexcept { return slot().load(std::memory_order_acquire); }

    // Installs `instance` (not owned) until a Scope ends or another install; nullptr uninstalls.
    static void install(T *instance) noexcept { slot().store(instance, std::memory_order_release); }

    // Installs an object for its own lifetime and puts back the one before.
    class Scope {
    public:
        explicit Scope(T &instance) : m_previous(find()) { install(&instance); }
        ~Scope() { install(m_previous); }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        T *m_previous;
    };

private:
    static std::atomic<T *> &slot() noexcept
    {
        static std::atomic<T *> current{nullptr};
        return current;
    }
};

} // namespace kestrevan
