#pragma once

#include "core/theme/kit_styles.h"
#include "presentation/widgets/motion/animation_value.h"
#include "presentation/widgets/motion/foreground_animation_gate.h"
#include "presentation/widgets/motion/single_child_host.h"

#include <chrono>
#include <utility>

namespace kestrevan {

// A thin border whose two-colour gradient (the theme's `AnimatedBorderStyle`) turns round the box
// once every 4 s, only while the
// application is in the foreground: leaving it freezes the turn where it is, coming back resumes
// from there. Under reduced motion it does not turn. The child sits 2 px inside the border on
// every side. Sizes are at zoom 1 and drawn at the UI zoom.
class AnimatedBorder : public SingleChildHost, protected ForegroundAnimationGate {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kPeriod{4000};
    static constexpr double kBorderWidth = 2;
    static constexpr int kInset = 2;
    static constexpr double kRadius = 2;

    AnimatedBorder(double width, double height, QWidget *child, QWidget *parent = nullptr);
    ~AnimatedBorder() override;

    // The gradient's axis for turn t in a box of `size`: begin and end as alignment points of the
    // stroked rectangle (−1 … 1 from edge to edge), the end opposite the begin.
    static std::pair<QPointF, QPointF> gradientAxis(double t, QSizeF size);

    // Where the turn is, 0..1.
    double turn() const;
    bool isTurning() const { return m_turn.isRepeating(); }
    const AnimatedBorderStyle &style() const { return m_style; }
    using ForegroundAnimationGate::appIsForeground;

protected:
    QList<AnimationValue *> gatedControllers() override { return {&m_turn}; }
    void restartGatedAnimations() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void startTurning();

    AnimatedBorderStyle m_style;
    AnimationValue m_turn;
    // A resumed loop continues from here, so the gradient does not jump back.
    double m_phase = 0.0;
};

} // namespace kestrevan
