#include "presentation/widgets/motion_aids/hover_intent.h"

#include <QMetaObject>

namespace kestrevan {

void HoverIntent::setHovered(bool value)
{
    if ((value == m_hovered && !m_pending) || m_pending == value)
        return;
    const bool scheduled = m_pending.has_value();
    m_pending = value;
    if (scheduled || !m_host)
        return;
    // After the current turn; the host's lifetime guards the call.
    QMetaObject::invokeMethod(m_host, [this] { applyPending(); }, Qt::QueuedConnection);
    m_host->update();
}

void HoverIntent::applyPending()
{
    const std::optional<bool> taken = m_pending;
    m_pending.reset();
    if (!taken || *taken == m_hovered)
        return;
    m_hovered = *taken;
    ++m_rebuilds;
    hoverApplied();
}

void HoverIntent::hoverApplied()
{
    if (m_host)
        m_host->update();
}

} // namespace kestrevan
