#pragma once

#include "core/theme/text_style.h"

namespace kestrevan {

// The type scale in fixed logical pixels, for the newer views: their sizes follow only the UI
// zoom, not the scaler's units. The score styles carry a blue glow.
class DsType {
public:
    DsType() = delete;

    static constexpr QRgb kEyebrowColor = 0xFF7088A8;

    static TextStyle small();
    // `small` with tabular figures.
    static TextStyle smallTabular();
    static TextStyle eyebrow(QRgb color = kEyebrowColor);
    static TextStyle title();
    static TextStyle body();
    static TextStyle headline();
    static TextStyle numberLg();
    static TextStyle score();
    static TextStyle scoreDisplay();

    // The glow behind score figures: the accent at about 55 %, blur 12.
    static TextShadow scoreGlow();
};

} // namespace kestrevan
