#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

namespace kestrevan {

// For views that restyle on hover: a hover change is applied on the next turn of the event loop,
// and only when it really changes the applied value. A pointer that enters and leaves within one
// turn causes no restyle, and a restyle never happens inside layout or painting.
//
// The host calls `setHoverIntentHost(this)` in its constructor and `setHovered` from its enter
// and leave events; `hoverApplied` is its restyle (by default a repaint).
class HoverIntent {
public:
    HoverIntent() = default;
    virtual ~HoverIntent() = default;
    HoverIntent(const HoverIntent &) = delete;
    HoverIntent &operator=(const HoverIntent &) = delete;

    bool hovered() const { return m_hovered; }
    std::optional<bool> pendingHover() const { return m_pending; }
    // Restyles caused by hover so far.
    int hoverRebuilds() const { return m_rebuilds; }

    void setHovered(bool value);

protected:
    void setHoverIntentHost(QWidget *host) { m_host = host; }
    virtual void hoverApplied();

private:
    void applyPending();

    QPointer<QWidget> m_host;
    bool m_hovered = false;
    std::optional<bool> m_pending;
    int m_rebuilds = 0;
};

} // namespace kestrevan
