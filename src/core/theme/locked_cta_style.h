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

// A pill of the locked card: filled with the card's blue (primary) or a tint of it (secondary).
struct LockedPillStyle {
    QRgb primaryFill = lockedCtaStyle().blue;
    QRgb secondaryFill = palette::withOpacity(lockedCtaStyle().blue, 0.12);
    QRgb border = palette::withOpacity(lockedCtaStyle().blue, 0.6);
    QRgb primaryText = lockedCtaStyle().onBlue;
    QRgb secondaryText = lockedCtaStyle().blueText;
};

inline const LockedPillStyle &lockedPillStyle()
{
    static const LockedPillStyle style;
    return style;
}

// A role chip of the locked card's picker.
struct LockedRoleChipStyle {
    QRgb fill = lockedCtaStyle().chipFill;
    QRgb border = lockedCtaStyle().line;
    QRgb text = lockedCtaStyle().muted;
    QRgb selectedFill = lockedCtaStyle().selectedChip;
    QRgb selectedBorder = lockedCtaStyle().blue;
    QRgb selectedText = lockedCtaStyle().onBlue;
};

inline const LockedRoleChipStyle &lockedRoleChipStyle()
{
    static const LockedRoleChipStyle style;
    return style;
}

} // namespace kestrevan
