#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace kestrevan {

// For views that restyle on hover: a hover change is applied on the next turn of the event loop,
// and only when it really changes the applied value. A pointer that enters and leaves within one
// turn causes no restyle, and a restyle never happens inside layout or painting.
//
// The host calls `setHoverIntentHost(this)` in its constructor and `setHovered` from its enter
// and leave events; `hoverApplied` is its restyle (by default a repaint). `T` is what is hovered:
// a flag for a single view, an optional index for a view of several hover targets, where all the
// changes of one turn end in one restyle with the last value.
template <typename T> class HoverIntentOf {
public:
    HoverIntentOf() = default;
    virtual ~HoverIntentOf() = default;
    HoverIntentOf(const HoverIntentOf &) = delete;
    HoverIntentOf &operator=(const HoverIntentOf &) = delete;

    const T &hovered() const { return m_hovered; }
    const std::optional<T> &pendingHover() const { return m_pending; }
    // Restyles caused by hover so far.
    int hoverRebuilds() const { return m_rebuilds; }

    void setHovered(T value)
    {
        if (m_pending ? *m_pending == value : value == m_hovered)
            return;
        const bool scheduled = m_pending.has_value();
        m_pending = std::move(value);
        if (scheduled || !m_host)
            return;
        // After the current turn; the host's lifetime guards the call.
        QMetaObject::invokeMethod(m_host, [this] { applyPending(); }, Qt::QueuedConnection);
        m_host->update();
    }

protected:
    void setHoverIntentHost(QWidget *host) { m_host = host; }
    virtual void hoverApplied()
    {
        if (m_host)
            m_host->update();
    }

private:
    void applyPending()
    {
        std::optional<T> taken = std::move(m_pending);
        m_pending.reset();
        if (!taken || *taken == m_hovered)
            return;
        m_hovered = std::move(*taken);
        ++m_rebuilds;
        hoverApplied();
    }

    QPointer<QWidget> m_host;
    T m_hovered{};
    std::optional<T> m_pending;
    int m_rebuilds = 0;
};

extern template class HoverIntentOf<bool>;
using HoverIntent = HoverIntentOf<bool>;

} // namespace kestrevan
