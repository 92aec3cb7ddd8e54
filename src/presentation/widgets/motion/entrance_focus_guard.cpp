#include "presentation/widgets/motion/entrance_focus_guard.h"

#include "core/utils/app_lifecycle.h"
#include "presentation/widgets/motion/motion_environment.h"

#include <QObject>

#include <cmath>

namespace kestrevan {

EntranceFocusGuard::EntranceFocusGuard() : m_entrance([this] { entranceChanged(); }) {}

EntranceFocusGuard::~EntranceFocusGuard()
{
    disposeEntranceGuard();
    m_entrance.setOnUpdate(nullptr);
}

void EntranceFocusGuard::disposeEntranceGuard()
{
    stopGuarding();
    m_mounted = false;
}

void EntranceFocusGuard::runEntrance()
{
    if (!MotionEnvironment::foreground()) {
        m_entrance.jumpTo(1.0);
        stopGuarding();
        return;
    }
    startGuarding();
    const int captured = ++m_token;
    // From where it is: the remaining share of the whole duration.
    const double from = m_entrance.value();
    const auto remaining = std::chrono::milliseconds(
        std::lround(static_cast<double>(m_duration.count()) * std::max(0.0, 1.0 - from)));
    m_entrance.start(from, 1.0, remaining, Easing::linear(), [this, captured] {
        if (m_token == captured)
            stopGuarding();
    });
}

void EntranceFocusGuard::replayEntrance(bool skip)
{
    ++m_token;
    m_entrance.stop();
    if (skip) {
        m_entrance.jumpTo(1.0);
        stopGuarding();
        return;
    }
    m_entrance.jumpTo(0.0);
    runEntrance();
}

void EntranceFocusGuard::startGuarding()
{
    if (m_guarding)
        return;
    m_guarding = true;
    m_observer = QObject::connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged,
                                  [this](LifecycleState) { onLifecycleChanged(); });
}

void EntranceFocusGuard::stopGuarding()
{
    if (!m_guarding)
        return;
    m_guarding = false;
    QObject::disconnect(m_observer);
}

void EntranceFocusGuard::onLifecycleChanged()
{
    if (!m_mounted || MotionEnvironment::foreground())
        return;
    // Cut short by the background: finish now, and do not resume later.
    if (m_entrance.isAnimating()) {
        m_entrance.stop();
        m_entrance.jumpTo(1.0);
    }
    stopGuarding();
}

} // namespace kestrevan
