#pragma once

#include "core/theme/color_tokens.h"
#include "core/theme/decoration.h"

#include <QList>
#include <QPointF>

namespace kestrevan {

struct ThemeData;

// How strongly the kit's glows are drawn, 0..1.
struct GlowTheme {
    double intensity = 1.0;

    // The theme's glow, or full intensity when the theme (or the pointer) has none.
    static GlowTheme of(const ThemeData *theme);
    // `shadows` as drawn at this intensity: none at 0, the same list at 1, else each colour's
    // opacity multiplied by the intensity.
    QList<BoxShadow> scale(const QList<BoxShadow> &shadows) const;
    // Towards `other` (absent: stays as it is); the intensity is clamped to 0..1.
    GlowTheme lerp(const GlowTheme *other, double t) const;

    friend bool operator==(const GlowTheme &, const GlowTheme &) = default;
};

// Defaults of the container kit.
struct CustomContainerTheme {
    QRgb backgroundColor = tokens::surfacePanel;
    LinearGradientSpec gradient{{-1.33, 0}, {0.74, 0}, {0xFF000E22, palette::transparent}, {}};
    QList<BoxShadow> innerShadows{{0x4710346B, {0, 0}, 13.2, 0}};
    double borderRadius = 2;
    // Alignment of the content, box-relative: centre-left.
    QPointF alignment{-1, 0};
    double paddingHorizontal = 24;
    double paddingVertical = 24;
    double borderWidth = 1;
    double glassBlurSigma = 75;

    CustomContainerTheme lerp(const CustomContainerTheme *other, double t) const;

    friend bool operator==(const CustomContainerTheme &, const CustomContainerTheme &) = default;
};

// Defaults of the badge.
struct AppBadgeTheme {
    double borderWidth = 1;
    double borderRadius = 2;
    LinearGradientSpec gradient{
        {-0.8, -1.0},
        {0.8, 1.0},
        {palette::withOpacity(palette::white, 0.2), palette::withOpacity(palette::white, 0.1)},
        {0.1445, 0.7832}};

    AppBadgeTheme lerp(const AppBadgeTheme *other, double t) const;

    friend bool operator==(const AppBadgeTheme &, const AppBadgeTheme &) = default;
};

// The frame of the kit's dialogs, its close button and the barriers of their routes.
struct CustomDialogTheme {
    double width = 580;
    double paddingHorizontal = 24;
    double paddingVertical = 24;
    double closeTop = 24;
    double closeRight = 20;
    double closeButtonPadding = 3.75;
    QRgb surfaceColor = tokens::surfaceRaised;
    double radius = 2;
    // Behind a dialog that a barrier click closes, and behind one only its own actions close.
    QRgb barrierColor = tokens::scrim;
    QRgb blockingBarrierColor = tokens::scrimBlocking;
    QRgb closeIconColor = tokens::iconBody;
    // The circle behind the close icon under the pointer.
    QRgb closeHoverColor = tokens::surfaceOverlay;

    CustomDialogTheme lerp(const CustomDialogTheme *other, double t) const;

    friend bool operator==(const CustomDialogTheme &, const CustomDialogTheme &) = default;
};

} // namespace kestrevan
