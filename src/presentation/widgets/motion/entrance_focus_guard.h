#pragma once

#include "presentation/widgets/motion/animation_value.h"

#include <QMetaObject>

#include <chrono>

namespace kestrevan {

// For views that play a one-shot entrance (fade and rise, count-up). The entrance plays only in
// the foreground; in the background the content is shown at rest. While an entrance runs the
// host observes the lifecycle, so that leaving the foreground finishes it at once; an idle host
// observes nothing, so a screen of many entrances adds no observers.
//
// The entrance controller goes from 0 (not shown) to 1 (at rest) linearly; the host applies its
// own curve when it reads the value, and repaints in `entranceChanged`.
class EntranceFocusGuard {
public:
    EntranceFocusGuard(const EntranceFocusGuard &) = delete;
    EntranceFocusGuard &operator=(const EntranceFocusGuard &) = delete;

    // Plays the entrance forward from the controller's value, or shows the end at once when the
    // application is not in the foreground.
    void runEntrance();
    // Restarts the entrance from 0, or with `skip` jumps to the end.
    void replayEntrance(bool skip);

    const AnimationValue &entranceController() const { return m_entrance; }
    AnimationValue &entranceController() { return m_entrance; }
    // The duration of a whole entrance, from 0 to 1.
    void setEntranceDuration(std::chrono::milliseconds duration) { m_duration = duration; }
    std::chrono::milliseconds entranceDuration() const { return m_duration; }

    bool isGuarding() const { return m_guarding; }
    int entranceToken() const { return m_token; }

protected:
    EntranceFocusGuard();
    virtual ~EntranceFocusGuard();

    // Stops observing; later notifications are ignored. The destructor calls it too.
    void disposeEntranceGuard();

    // Called on every change of the controller's value.
    virtual void entranceChanged() {}

private:
    void startGuarding();
    void stopGuarding();
    void onLifecycleChanged();

    AnimationValue m_entrance;
    std::chrono::milliseconds m_duration{320};
    QMetaObject::Connection m_observer;
    bool m_guarding = false;
    bool m_mounted = true;
    int m_token = 0;
};

} // namespace kestrevan
