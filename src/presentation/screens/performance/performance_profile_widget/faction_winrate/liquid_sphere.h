#pragma once

#include "presentation/widgets/motion/animation_value.h"
#include "presentation/widgets/motion/foreground_animation_gate.h"

#include <QPixmap>
#include <QRgb>
#include <QWidget>

#include <chrono>

class QPainter;

namespace kestrevan {

// The liquid of a sphere: a surface that waves across the width and bobs up and down, filled
// from `topColor` at the surface to `bottomColor` at the bottom, with a light crest on top.
struct LiquidPainter {
    double percent = 0; // 0 … 100
    double phase = 0;   // the wave's phase, radians
    double bob = 0;     // −1 … 1
    QRgb topColor = 0;
    QRgb bottomColor = 0;

    // The wave's amplitude on a canvas `height` tall.
    static double amplitude(double height) { return 0.035 * height; }
    // Where the surface rests: the fill level, moved by the bob.
    double restingLevel(double height) const;
    // The surface's height at `x` on a `size` canvas.
    double surfaceAt(double x, QSizeF size) const;

    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const LiquidPainter &previous) const;
};

// A sphere `size` units across, filled with liquid to `percent` (clamped to 0 … 100) and labelled
// with the rounded percent. The wave repeats every 4 s, the bob swings 3 s each way; both stop in
// the background and start again on return.
class LiquidSphere final : public QWidget, protected ForegroundAnimationGate {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kWavePeriod{4000};
    static constexpr std::chrono::milliseconds kBobSwing{3000};
    static constexpr double kRimWidth = 3;

    LiquidSphere(double percent, QRgb color, QRgb deepColor, double size, QWidget *parent = nullptr);
    ~LiquidSphere() override;

    double percent() const { return m_percent; }
    QString figureText() const;
    // The liquid as it is drawn now.
    LiquidPainter liquid() const;
    bool isAnimating() const { return m_wave.isAnimating() || m_bob.isAnimating(); }
    // Frames asked for by the animations so far.
    int frameCount() const { return m_frames; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    QList<AnimationValue *> gatedControllers() override;
    void restartGatedAnimations() override;

private:
    void frame();
    // Shade, highlight, glint and figure: unchanged between frames, drawn once per size.
    const QPixmap &overlay(double side);

    double m_percent;
    QRgb m_color;
    QRgb m_deepColor;
    double m_size;
    AnimationValue m_wave;
    AnimationValue m_bob;
    int m_frames = 0;
    QPixmap m_overlay;
};

} // namespace kestrevan
