#pragma once

#include <QRgb>

// The look of the product tour (src/presentation/widgets/tour). Its default instance lives in
// tour_styles.cpp, taken from the semantic tokens, so this header stays free of the palette.
namespace kestrevan {

struct TourStyle {
    // The step cards.
    QRgb card = 0;
    // A card's frame, its arrow, and the spotlight's ring and glow.
    QRgb accent = 0;
    // Over everything outside the spotlight.
    QRgb backdrop = 0;
};

const TourStyle &tourStyle();

} // namespace kestrevan
