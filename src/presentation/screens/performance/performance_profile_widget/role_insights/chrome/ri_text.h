#pragma once

#include "core/theme/text_style.h"

namespace kestrevan {

// The role insights' own text styles. Sizes are logical pixels as given: callers that follow the
// UI zoom pass zoomed sizes (or a factor).
class RiText {
public:
    RiText() = delete;

    // Rajdhani bold, tracked by `tracking` × size, line height 1.
    static TextStyle label(QRgb color, double size, double tracking);
    // Geist regular at `size` with the line height `height` × size.
    static TextStyle body(QRgb color, double size, double height);
    // The section title: Rajdhani bold 33, tracked 0.99, line height 1, strong text.
    static TextStyle display(double factor = 1);
};

// The radii of a web's wheel as fractions of its span, and its axis-label style.
struct RiWebWheelMetrics {
    static constexpr double kHub = 0.3;
    // Score ring j (1 … 10) lies at kHub + kRingStep × j; the fifth is the benchmark ring.
    static constexpr double kRingStep = 0.07;
    static constexpr int kRings = 10;
    static constexpr int kBenchmarkRing = 5;
    static constexpr double kBandLabel = 1.075;
    static constexpr double kSectorBand = 1.38;
    // Between the band's outer edge and its sector name, times the label scale.
    static constexpr double kSectorNameGap = 6;

    // Rajdhani bold at 12 × scale, tracked 1 × scale, line height 1.1.
    static TextStyle labelStyle(double scale, QRgb color);
};

} // namespace kestrevan
