#pragma once

#include "core/theme/color_tokens.h"
#include "core/theme/locked_cta_style.h"

// The looks of the shell's own clickables: the app bar's gear and logo, and the locked card's
// pills and role chips (in the card's blue).
namespace kestrevan {

// The app bar's settings gear.
struct SettingsGearStyle {
    QRgb icon = tokens::textStrong;
};

inline const SettingsGearStyle &settingsGearStyle()
{
    static const SettingsGearStyle style;
    return style;
}

// The app bar's logo with the product name.
struct AppBarLogoStyle {
    QRgb logo = tokens::textBright;
};

inline const AppBarLogoStyle &appBarLogoStyle()
{
    static const AppBarLogoStyle style;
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
    QRgb selectedFill = palette::withOpacity(lockedCtaStyle().blue, 0.22);
    QRgb selectedBorder = lockedCtaStyle().blue;
    QRgb selectedText = lockedCtaStyle().onBlue;
};

inline const LockedRoleChipStyle &lockedRoleChipStyle()
{
    static const LockedRoleChipStyle style;
    return style;
}

} // namespace kestrevan
