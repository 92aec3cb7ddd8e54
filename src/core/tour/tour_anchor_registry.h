#pragma once

#include "core/tour/tour_stop.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

namespace kestrevan {

// Where the tour finds the elements its stops highlight. A screen attaches each of its anchor
// elements under the stop's key; the element holds the key from the first time it is shown until
// it is destroyed. When several elements of one key have been shown (a wide and a narrow layout),
// the one shown last holds it, and the one before takes over when it goes. The registry holds no
// element alive and works on any QObject with a "visible" property, so it needs no widgets.
// UI thread only.
class TourAnchorRegistry final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Watches `element` for its show and destruction. Registers it at once when it is visible
    // already. Attaching it again under another key moves it.
    void attach(QObject *element, const TourAnchorKey &key);
    // Stops watching `element` and drops it from its key.
    void detach(QObject *element);

    // The element that holds `key`, or nullptr.
    QObject *element(const TourAnchorKey &key) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void hold(QObject *element);
    void release(QObject *element);

    QHash<QObject *, TourAnchorKey> m_attached;
    // Per key, the shown elements, the holder last.
    QHash<TourAnchorKey, QList<QPointer<QObject>>> m_shown;
};

} // namespace kestrevan
