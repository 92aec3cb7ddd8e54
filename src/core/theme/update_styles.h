#pragma once

#include <QRgb>

namespace kestrevan {

// The strip under the app bar that tells of a recent restart loop.
struct LoopGuardBannerStyle {
    QRgb background = 0xFFF59E0B;
    double backgroundOpacity = 0.95;
    QRgb text = 0xFF1F1300;
    QRgb icon = 0xFF1F1300;
    double iconSize = 16;
    double closeSize = 14;
    double closeHitSize = 24;
    double horizontalPadding = 16;
    double verticalPadding = 8;
    double gap = 10;
};

inline const LoopGuardBannerStyle &loopGuardBannerStyle()
{
    static const LoopGuardBannerStyle style;
    return style;
}

} // namespace kestrevan
