#pragma once

#include "core/theme/app_colors.h"
#include "core/theme/color_tokens.h"
#include "core/theme/decoration.h"

#include <QList>

// The looks of the kit's widgets (src/presentation/widgets). Each struct's defaults are the house
// look, taken from the semantic tokens; the theme holds one of each in `ThemeData::kit` and the
// widgets read theirs from there. The dialog frame's look is the `CustomDialogTheme` extension.
namespace kestrevan {

// The feedback every pressable control shares; the hover glow takes each control's own colour.
struct PressableStyle {
    // The ring around a control reached by keyboard.
    QRgb focusRing = tokens::focusRing;
    // The wash over a highlighted control; the surface animates its opacity.
    QRgb wash = tokens::pressWash;
};

// The snack bar: a panel with a bar along its leading edge, an icon, the message and an action.
struct SnackBarStyle {
    QRgb background = tokens::surfaceOverlay;
    QRgb bar = tokens::accent;
    QRgb icon = tokens::iconBody;
    QRgb text = tokens::textStrong;
    // The action's label when the caller names no colour.
    QRgb action = tokens::accent;
};

// The score ring; the arc takes the colour its owner gives.
struct CircularMeterStyle {
    QRgb track = tokens::track;
    QRgb number = tokens::textBright;
    // The small disc on the end of the arc.
    QRgb knob = tokens::indicator;
};

// The avatar: the placeholder, the flat variant's border and the raised variant's ring and shadows.
struct ProfileImageStyle {
    QRgb placeholderFill = tokens::surfacePlaceholder;
    QRgb placeholderIcon = tokens::iconMuted;
    QRgb flatBorder = tokens::border;
    LinearGradientSpec ring{{-1, -1},
                            {1, 1},
                            {palette::withOpacity(tokens::sheenCool, 0.3),
                             palette::withOpacity(tokens::sheenLight, 0.3),
                             palette::withOpacity(tokens::sheenPale, 0.2)},
                            {0.0, 0.5, 1.0}};
    QList<BoxShadow> shadows = AppColors::profileImageBoxShadows();
};

// The card of a hover container, arrow included.
struct HoverCardStyle {
    QRgb fill = tokens::surfaceSunken;
    QRgb border = tokens::borderStrong;
};

// The two ends of the turning border's gradient.
struct AnimatedBorderStyle {
    QRgb from = tokens::accentDeep;
    QRgb to = tokens::accentSoft;
};

// One key cap of a hotkey chip.
struct KeyCapStyle {
    QRgb fill = tokens::surfaceRaised;
    QRgb border = tokens::border;
};

// The selection fill of a segment when its owner names no colour.
struct SelectSweepStyle {
    QRgb fill = tokens::accent;
};

// The kit's styles as the theme holds them.
struct KitStyles {
    PressableStyle pressable;
    SnackBarStyle snackBar;
    CircularMeterStyle circularMeter;
    ProfileImageStyle profileImage;
    HoverCardStyle hoverCard;
    AnimatedBorderStyle animatedBorder;
    KeyCapStyle keyCap;
    SelectSweepStyle selectSweep;
};

} // namespace kestrevan
