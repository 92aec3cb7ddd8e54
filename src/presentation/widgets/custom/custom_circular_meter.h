#pragma once

#include "core/theme/kit_styles.h"
#include "presentation/widgets/motion/animation_value.h"

#include <QPixmap>
#include <QWidget>

#include <chrono>
#include <tuple>

namespace kestrevan {

// The score ring of one match: a 270° arc on a 0..10 scale with a knob at its end, the logo in the
// centre and the score as a number; track, number and knob in the theme's `CircularMeterStyle`. The shown
// value counts to `value` over 1500 ms (ease-out-cubic) when the meter is first shown, and from where it
// stands to a new value when the value changes; under reduced motion it shows the value at once. The arc
// picture is redrawn only when the shown value, the colour, the knob size, the tablet flag or the
// zoom change. Its size and knob size are lengths at zoom 1, drawn at the UI zoom.
class CustomCircularMeter : public QWidget {
    Q_OBJECT

public:
    static constexpr double kScale = 10.0;
    static constexpr double kStartAngle = 3.0 * 3.14159265358979323846 / 4.0; // lower left
    static constexpr double kFullSweep = 3.0 * 3.14159265358979323846 / 2.0;  // clockwise
    static constexpr double kRadiusFactor = 0.42;
    static constexpr double kTrackWidthFactor = 0.06;
    static constexpr double kProgressWidthFactor = 0.08;
    static constexpr double kWhiteKnobFactor = 0.04;
    static constexpr double kLogoFactor = 0.35;
    static constexpr double kNumberFactor = 0.22;
    static constexpr std::chrono::milliseconds kAnimation{1500};
    static inline const QString kLogoPath = QStringLiteral(":/assets/icons/circular-meter-bg-logo.png");

    CustomCircularMeter(double value, double size, QRgb progressColor, double knobSize, QWidget *parent = nullptr);
    ~CustomCircularMeter() override;

    // A new value; once shown the meter animates from where it is to it.
    void setValue(double value);
    double value() const { return m_value; }
    double shownValue() const { return m_shown.value(); }
    bool isAnimating() const { return m_shown.isAnimating(); }
    void setProgressColor(QRgb color);
    void setKnobSize(double knobSize);
    double meterSize() const { return m_size; }
    const CircularMeterStyle &style() const { return m_style; }

    // The number under the arc: the shown value with two decimals.
    QString numberText() const;
    // A logical screen width of at least 600 and below 1200.
    static bool isTabletWidth(double screenWidth);
    // Where the knob's centre lies for a shown value, in a meter of `size`.
    static QPointF knobCentre(double shown, double size);
    // The sweep of the progress arc for a shown value, in radians.
    static double sweepFor(double shown);
    // Radii of the coloured knob and of the white disc on it.
    static double knobRadius(double knobSize, bool tablet);
    static double whiteKnobRadius(double size, bool tablet);
    // The logo picture fitted into a square of `side`, cached per size.
    static QImage logo(double side, qreal devicePixelRatio);

    // How often the arc picture was drawn.
    int drawingCount() const { return m_drawings; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool isTablet() const;
    void runTo(double value, double from);
    const QPixmap &drawing();

    CircularMeterStyle m_style;
    double m_value;
    double m_size;
    QRgb m_progressColor;
    double m_knobSize;
    AnimationValue m_shown;
    bool m_shownOnce = false;
    // Value, colour, knob size, tablet, pixel ratio and the zoom.
    using DrawingKey = std::tuple<double, QRgb, double, bool, qreal, double>;
    DrawingKey m_drawingKey{-1.0, 0, -1.0, false, 0.0, 0.0};
    QPixmap m_drawing;
    int m_drawings = 0;
};

} // namespace kestrevan
