#pragma once

#include "core/theme/color_tokens.h"

// The looks of the goals screen's own clickables: hero tiles, the hero dialog's close icon, the
// heroes to try next and the boxes of the custom role grid.
namespace kestrevan {

// A hero tile: the frame behind the portrait, its hairline and the fill of its numeric tag.
struct GoalHeroTileStyle {
    QRgb fill = tokens::surfaceOverlay;
    QRgb border = tokens::border;
    // The hairline under the pointer, on a tile with an action.
    QRgb borderHovered = tokens::accent;
    QRgb tagFill = tokens::surfacePanel;
};

inline const GoalHeroTileStyle &goalHeroTileStyle()
{
    static const GoalHeroTileStyle style;
    return style;
}

// The close icon of a hero's dialog: white, a little quieter.
struct GoalHeroDialogCloseStyle {
    QRgb icon = palette::withOpacity(palette::white, 0.7);
};

inline const GoalHeroDialogCloseStyle &goalHeroDialogCloseStyle()
{
    static const GoalHeroDialogCloseStyle style;
    return style;
}

// The panel of heroes to try next.
struct TryNextStyle {
    QRgb panel = tokens::surfacePanel;
    QRgb heroName = tokens::textStrong;
    QRgb heroNameHovered = tokens::accent;
    // The heading, each suggestion's reason and the footnote.
    QRgb quiet = tokens::textMuted;
};

inline const TryNextStyle &tryNextStyle()
{
    static const TryNextStyle style;
    return style;
}

// A box of the custom role grid.
struct CustomRoleBoxStyle {
    QRgb fill = tokens::surfaceRaised;
    QRgb selectedFill = tokens::surfaceAccentTint;
    QRgb border = tokens::border;
    // Selected, or under the keyboard cursor.
    QRgb activeBorder = tokens::accent;
    QRgb icon = tokens::textStrong;
};

inline const CustomRoleBoxStyle &customRoleBoxStyle()
{
    static const CustomRoleBoxStyle style;
    return style;
}

} // namespace kestrevan
