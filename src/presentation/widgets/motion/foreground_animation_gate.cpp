#include "presentation/widgets/motion/foreground_animation_gate.h"

#include "core/utils/app_lifecycle.h"
#include "presentation/widgets/motion/animation_value.h"
#include "presentation/widgets/motion/motion_environment.h"

namespace kestrevan {

ForegroundAnimationGate::~ForegroundAnimationGate()
{
    disposeForegroundGate();
}

bool ForegroundAnimationGate::appIsForeground() const
{
    return MotionEnvironment::foreground();
}

void ForegroundAnimationGate::setUpForegroundGate()
{
    if (m_mounted)
        return;
    m_mounted = true;
    m_observer = QObject::connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged,
                                  [this](LifecycleState) { onLifecycleChanged(); });
    m_rememberedForeground = appIsForeground();
}

void ForegroundAnimationGate::disposeForegroundGate()
{
    m_mounted = false;
    QObject::disconnect(m_observer);
}

void ForegroundAnimationGate::onLifecycleChanged()
{
    if (!m_mounted)
        return;
    // The current state decides, not the notification's: a burst of changes settles on the last.
    const bool foreground = appIsForeground();
    if (m_rememberedForeground == foreground)
        return;
    m_rememberedForeground = foreground;
    if (foreground) {
        restartGatedAnimations();
        return;
    }
    for (AnimationValue *controller : gatedControllers()) {
        if (controller)
            controller->stop();
    }
}

} // namespace kestrevan
