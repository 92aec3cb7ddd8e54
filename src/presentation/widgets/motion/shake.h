#pragma once

#include "core/theme/ui_scale.h"
#include "presentation/widgets/motion/animation_value.h"
#include "presentation/widgets/motion/single_child_host.h"

#include <chrono>

namespace kestrevan {

// Shakes its child sideways once each time `trigger` changes: three oscillations that die out
// linearly, dx(t) = (1 − t) · amplitude · sin(6πt). Nothing happens under reduced motion or in the
// background. The live child moves (whole pixels), so it stays usable while it shakes.
class Shake : public SingleChildHost {
    Q_OBJECT

public:
    static constexpr double kAmplitude = 8.0;
    static constexpr std::chrono::milliseconds kDuration{320};

    explicit Shake(QWidget *child, int trigger = 0, double amplitude = kAmplitude,
                   std::chrono::milliseconds duration = kDuration, QWidget *parent = nullptr);
    ~Shake() override;

    // The offset at controller value t, in logical pixels.
    static double offsetAt(double t, double amplitude);

    // A new trigger value; a different one shakes once (restarting a running shake).
    void setTrigger(int trigger);
    int trigger() const { return m_trigger; }
    void setAmplitude(double amplitude) { m_amplitude = amplitude; }
    void setDuration(std::chrono::milliseconds duration) { m_duration = duration; }

    double progress() const { return m_controller.value(); }
    bool isShaking() const { return m_controller.isAnimating(); }
    // The horizontal offset now.
    // The amplitude is at zoom 1; the offset is at the UI zoom.
    double dx() const { return offsetAt(m_controller.value(), zoomed(m_amplitude)); }

protected:
    QRect childRestRect() const override;

private:
    AnimationValue m_controller;
    int m_trigger;
    double m_amplitude;
    std::chrono::milliseconds m_duration;
};

} // namespace kestrevan
