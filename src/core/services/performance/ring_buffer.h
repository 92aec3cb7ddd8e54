#pragma once

#include <QList>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kestrevan {

// A fixed-capacity ring that drops its oldest item when full. Iterated oldest first. Every bounded
// history of the performance monitor is one, so its memory never grows past the capacity.
template <typename T> class RingBuffer {
public:
    explicit RingBuffer(qsizetype capacity) : m_slots(size_t(std::max<qsizetype>(capacity, 1))) {}

    void add(T item)
    {
        const qsizetype cap = capacity();
        if (m_length < cap) {
            m_slots[size_t((m_start + m_length) % cap)] = std::move(item);
            ++m_length;
        } else {
            m_slots[size_t(m_start)] = std::move(item);
            m_start = (m_start + 1) % cap;
        }
    }

    qsizetype capacity() const { return qsizetype(m_slots.size()); }
    qsizetype length() const { return m_length; }
    bool isEmpty() const { return m_length == 0; }

    // Position 0 is the oldest item.
    const T &at(qsizetype position) const { return *m_slots[size_t((m_start + position) % capacity())]; }

    // The newest item; throws std::logic_error("No element") when empty.
    const T &last() const
    {
        if (m_length == 0)
            throw std::logic_error("No element");
        return at(m_length - 1);
    }

    // The newest min(n, length) items, oldest first.
    QList<T> tail(qsizetype n) const
    {
        const qsizetype count = std::clamp<qsizetype>(n, 0, m_length);
        QList<T> out;
        out.reserve(count);
        for (qsizetype p = m_length - count; p < m_length; ++p)
            out.append(at(p));
        return out;
    }
    QList<T> toList() const { return tail(m_length); }

    void clear()
    {
        for (auto &slot : m_slots)
            slot.reset();
        m_start = 0;
        m_length = 0;
    }

    class const_iterator {
    public:
        const_iterator(const RingBuffer *ring, qsizetype position) : m_ring(ring), m_position(position) {}
        const T &operator*() const { return m_ring->at(m_position); }
        const T *operator->() const { return &m_ring->at(m_position); }
        const_iterator &operator++()
        {
            ++m_position;
            return *this;
        }
        bool operator==(const const_iterator &other) const { return m_position == other.m_position; }
        bool operator!=(const const_iterator &other) const { return m_position != other.m_position; }

    private:
        const RingBuffer *m_ring;
        qsizetype m_position;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_length); }

private:
    std::vector<std::optional<T>> m_slots;
    qsizetype m_start = 0;
    qsizetype m_length = 0;
};

} // namespace kestrevan
