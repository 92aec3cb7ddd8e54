#pragma once

#include "core/theme/palette.h"

// The locked call-to-action card's look. Its blue is the card's own, not the design system's
// accent, so its colours are kept with the card's style rather than given house roles.
namespace kestrevan {

struct LockedCtaStyle {
    static constexpr QRgb kBlue = 0xFF3B82F6;

    QRgb blue = kBlue;          // the edge bar, the lock, pills and the selected chip
    QRgb blueText = 0xFF60A5FA; // text on blue tints and the supported-modes line
    QRgb line = 0xFF334155;     // the frame and idle chip borders
    QRgb gradientTop = 0xFF0F1419;
    QRgb gradientBottom = 0xFF1A1F2E;
    QRgb chipFill = palette::raised;
    QRgb muted = palette::textLegacySecondary;
    QRgb onBlue = palette::white;
    QRgb tint = palette::withOpacity(kBlue, 0.12);         // behind the lock
    QRgb selectedChip = palette::withOpacity(kBlue, 0.22); // the selected chip's fill
};

inline const LockedCtaStyle &lockedCtaStyle()
{
    static const LockedCtaStyle style;
    return style;
}

} // namespace kestrevan
