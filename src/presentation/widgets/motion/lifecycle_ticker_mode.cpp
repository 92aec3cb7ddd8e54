#include "presentation/widgets/motion/lifecycle_ticker_mode.h"

#include "presentation/widgets/motion/tickers_enabled.h"

#include <QCoreApplication>

namespace kestrevan {

LifecycleTickerMode::LifecycleTickerMode(TickersEnabled &enabled, QWidget *child, QWidget *parent)
    : SingleChildHost(child, parent), m_enabled(&enabled)
{
    connect(&enabled, &TickersEnabled::valueChanged, this, &LifecycleTickerMode::onValueChanged);
}

LifecycleTickerMode *LifecycleTickerMode::app(QWidget *child, QWidget *parent)
{
    return new LifecycleTickerMode(TickersEnabled::app(), child, parent);
}

bool LifecycleTickerMode::tickersEnabled() const
{
    return !m_enabled || m_enabled->value();
}

bool LifecycleTickerMode::tickerModeOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (const auto *mode = qobject_cast<const LifecycleTickerMode *>(w); mode && !mode->tickersEnabled())
            return false;
    }
    return true;
}

QEvent::Type LifecycleTickerMode::changeEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void LifecycleTickerMode::onValueChanged()
{
    update();
    QWidget *below = child();
    if (!below)
        return;
    // Collected first: a receiver may add or remove widgets while it reacts.
    QList<QPointer<QWidget>> receivers{below};
    for (QWidget *w : below->findChildren<QWidget *>())
        receivers.append(w);
    for (const QPointer<QWidget> &receiver : receivers) {
        if (!receiver)
            continue;
        QEvent event(changeEventType());
        QCoreApplication::sendEvent(receiver, &event);
    }
}

} // namespace kestrevan
