/*
 * Finds the element for a tour key by keeping, per key, a list of the elements shown under it.
 * attach records the key and installs an event filter; a Show event leads to hold, which moves the
 * element to the end of the list, and lookups read from that end. detach and destruction both go
 * through release, which takes it out again. Hiding is not watched, so a hidden element keeps its
 * place.
 */
#include "core/tour/tour_anchor_registry.h"

#include <QEvent>
#include <QVariant>

namespace kestrevan {

void TourAnchorRegistry::attach(QObject *element, const TourAnchorKey &key)
{
    if (!element)
        return;
    // Detaching first clears the old key's entry and the old destroyed connection, so neither is
    // left behind or doubled.
    if (m_attached.contains(element))
        detach(element);
    m_attached.insert(element, key);
    element->installEventFilter(this);
    // `destroyed` comes after a widget's own destructor, so only the address is used then.
    connect(element, &QObject::destroyed, this, [this, element] {
        // release looks the key up in m_attached, so the entry must be removed after it; detach
        // keeps the same order.
        release(element);
        m_attached.remove(element);
    });
    // An element that is already on screen may send no further Show event, so it is registered
    // here.
    if (element->property("visible").toBool())
        hold(element);
}

void TourAnchorRegistry::detach(QObject *element)
{
    if (!element || !m_attached.contains(element))
        return;
    release(element);
    m_attached.remove(element);
    element->removeEventFilter(this);
    disconnect(element, &QObject::destroyed, this, nullptr);
}

QObject *TourAnchorRegistry::element(const TourAnchorKey &key) const
{
    const auto it = m_shown.constFind(key);
    if (it == m_shown.constEnd())
        return nullptr;
    // A holder can be gone between its destruction and the signal that reports it.
    for (auto shown = it->crbegin(); shown != it->crend(); ++shown)
        if (*shown)
            return shown->data();
    return nullptr;
}

bool TourAnchorRegistry::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && m_attached.contains(watched))
        hold(watched);
    return QObject::eventFilter(watched, event);
}

void TourAnchorRegistry::hold(QObject *element)
{
    const auto key = m_attached.constFind(element);
    if (key == m_attached.constEnd())
        return;
    QList<QPointer<QObject>> &shown = m_shown[*key];
    // Removing the element before appending keeps it in the list once: with A and B listed,
    // showing A again gives B, A, and A becomes the holder.
    shown.removeIf([element](const QPointer<QObject> &p) { return p.isNull() || p.data() == element; });
    shown.append(element);
}

void TourAnchorRegistry::release(QObject *element)
{
    const auto key = m_attached.constFind(element);
    if (key == m_attached.constEnd())
        return;
    auto it = m_shown.find(*key);
    if (it == m_shown.end())
        return;
    // Compare addresses only: the element may be mid-destruction.
    it->removeIf([element](const QPointer<QObject> &p) { return p.isNull() || p.data() == element; });
    if (it->isEmpty())
        m_shown.erase(it);
}

} // namespace kestrevan
