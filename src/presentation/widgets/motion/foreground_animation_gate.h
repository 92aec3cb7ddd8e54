#pragma once

#include <QList>
#include <QMetaObject>

#include <optional>

namespace kestrevan {

class AnimationValue;

// For views that run looping animations (breathing borders, pulsing dots, animated hints): the
// loops stop the moment the application leaves the foreground, frozen in their current frame,
// and the host is asked to restart them when it comes back.
//
// The host inherits this, calls `setUpForegroundGate` first in its constructor, then creates its
// loops and starts them only if `appIsForeground`. The destructor of this base unregisters.
class ForegroundAnimationGate {
public:
    ForegroundAnimationGate(const ForegroundAnimationGate &) = delete;
    ForegroundAnimationGate &operator=(const ForegroundAnimationGate &) = delete;

    // The foreground rule on the current lifecycle state.
    bool appIsForeground() const;

protected:
    ForegroundAnimationGate() = default;
    virtual ~ForegroundAnimationGate();

    // Observes the lifecycle and records whether the application is in the foreground now.
    // Starts and stops nothing.
    void setUpForegroundGate();
    // Stops observing; later notifications are ignored. The destructor calls it too.
    void disposeForegroundGate();

    // The host's looping animations, in a fixed order.
    virtual QList<AnimationValue *> gatedControllers() = 0;
    // Starts the loops again, as the host sees fit (it may skip running ones, or decline).
    virtual void restartGatedAnimations() = 0;

private:
    void onLifecycleChanged();

    QMetaObject::Connection m_observer;
    std::optional<bool> m_rememberedForeground;
    bool m_mounted = false;
};

} // namespace kestrevan
