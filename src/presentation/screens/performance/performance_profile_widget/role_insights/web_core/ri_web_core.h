#pragma once

#include "presentation/screens/performance/performance_profile_widget/role_insights/web_core/perf_core_painter.h"
#include "presentation/widgets/motion/animation_value.h"
#include "presentation/widgets/motion/foreground_animation_gate.h"

#include <QWidget>

#include <chrono>

namespace kestrevan {

// The centre of a role-insights web: a dark disc with a blue ring that breathes while the window
// is in front, and the product mark. One core is kept by the panel and moved between the two web
// views, so its breathing phase and its rasterised mark survive a switch. It stands still under
// reduced motion and reports its breath to the foreground-gate diagnostics line.
class RiWebCore final : public QWidget, protected ForegroundAnimationGate {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kBreathPeriod{1800};
    static constexpr double kBreathLow = 0.15;
    static constexpr double kBreathHigh = 1.0;

    RiWebCore(const RiRadarGeometry &geometry, double size, QWidget *parent = nullptr);
    ~RiWebCore() override;

    // The wheel the core sits in, and the side of its square box.
    void setWeb(const RiRadarGeometry &geometry, double size);
    const RiRadarGeometry &web() const { return m_geometry; }
    double side() const { return m_size; }

    // The breathing curve: ease-in-out sine, the cubic (0.445, 0.05, 0.55, 0.95).
    static Easing breathEase();
    // The breath at controller time t: 0.15 + 0.85 × ease(t).
    static double breathTween(double t);
    // The controller time at which the breath is 0.8, by 40 bisection steps.
    static double breathStillT();

    // The breathing controller's time, 0 … 1.
    double breathT() const;
    // What the painter follows this frame: 0.8 when still, else the breath at breathT.
    double animationValue() const;
    bool isStill() const { return m_still; }
    // "still", "held" (the controller is not ticking) or "animating".
    QString breathState() const;

    // Reads the platform's reduced-motion setting again and stops or resumes the breathing.
    void applyMotionSetting();

    const QImage &logo() const { return m_logo; }
    std::optional<QRect> logoBounds() const { return m_logoBounds; }
    PerfCorePainter painter() const;

    using ForegroundAnimationGate::appIsForeground;

signals:
    void logoLoaded();

protected:
    QList<AnimationValue *> gatedControllers() override { return {&m_breathCtrl}; }
    void restartGatedAnimations() override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void loadLogo();

    RiRadarGeometry m_geometry;
    double m_size = 0;
    // A linear phase over two passes (forwards, then backwards); the controller time is its
    // triangle wave, so the loop can resume from wherever it was held.
    AnimationValue m_breathCtrl;
    bool m_still = false;
    QImage m_logo;
    std::optional<QRect> m_logoBounds;
};

} // namespace kestrevan
