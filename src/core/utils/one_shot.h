#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kestrevan {

// An outcome that several waiters share: each `then` runs once with the value, at once when it is
// already known. Held through shared_ptr by whoever waits; single-threaded (the event loop).
template <class T> class OneShot {
public:
    static std::shared_ptr<OneShot> make() { return std::make_shared<OneShot>(); }

    bool isDone() const { return m_value.has_value(); }
    const std::optional<T> &value() const { return m_value; }

    void then(std::function<void(const T &)> waiter)
    {
        if (m_value)
            waiter(*m_value);
        else
            m_waiters.push_back(std::move(waiter));
    }

    // The first value wins; later ones are ignored.
    void resolve(T value)
    {
        if (m_value)
            return;
        m_value = std::move(value);
        const auto waiters = std::exchange(m_waiters, {});
        for (const auto &waiter : waiters)
            waiter(*m_value);
    }

private:
    std::optional<T> m_value;
    std::vector<std::function<void(const T &)>> m_waiters;
};

} // namespace kestrevan
