#pragma once

#include "presentation/widgets/motion/single_child_host.h"

#include <QEvent>
#include <QPointer>

namespace kestrevan {

class TickersEnabled;

// Holds one child under the ticker mode of a `TickersEnabled` flag: while the flag is off, every
// animation below it is muted. The kit's own animations already stop then, since their shared
// ticker follows the application-wide flag; views that decide for themselves (smooth scrolling,
// scroll hints) ask `tickerModeOf` before they animate and hear of every change through
// `changeEventType`.
class LifecycleTickerMode final : public SingleChildHost {
    Q_OBJECT

public:
    LifecycleTickerMode(TickersEnabled &enabled, QWidget *child, QWidget *parent = nullptr);

    // A wrapper bound to the application-wide flag.
    static LifecycleTickerMode *app(QWidget *child, QWidget *parent = nullptr);

    // This wrapper's own mode: the flag's value (on when the flag is gone).
    bool tickersEnabled() const;

    // The ticker mode at `widget`: off when any wrapper above it (or `widget` itself) is off.
    static bool tickerModeOf(const QWidget *widget);

    // Sent to the child and every widget below it when this wrapper's mode changes; the
    // receiver reads `tickerModeOf` again (an inner wrapper may still hold it off).
    static QEvent::Type changeEventType();

private:
    void onValueChanged();

    QPointer<TickersEnabled> m_enabled;
};

} // namespace kestrevan
