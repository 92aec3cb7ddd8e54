#pragma once

#include <QRgb>

namespace kestrevan {

// The looks of the role-insights panel's chrome, its locked view and the webs' shared marks.
struct RiChromeStyle {
    QRgb accent = 0;         // eyebrows, corner brackets, the backdrop's glow
    QRgb display = 0;        // the section title
    QRgb playerLine = 0;     // the header's player and rank line
    QRgb lockOnSelected = 0; // the tab lock over the selection fill
    QRgb lockMuted = 0;      // the tab lock elsewhere, the locked view's padlock
    QRgb webPlayer = 0;      // the player's line on the web and its legend sample
    QRgb webPlayerGlow = 0;  // the glow under that line
    QRgb benchmarkRing = 0;  // the dashed benchmark ring and its legend sample
    QRgb legendText = 0;
    QRgb lockedMeter = 0;
    QRgb panel = 0;
    double backdropOpacity = 0; // the accent's opacity at the backdrop's centre
};

const RiChromeStyle &riChromeStyle();

} // namespace kestrevan
