#pragma once

#include "core/theme/palette.h"

// The semantic tier between the palette and the component styles: what a colour is for. The
// component styles (component_styles.h, kit_styles.h, settings_styles.h, the dialog extension and
// the family headers: shell, goal, tour, status, onboarding and display styles) take their colours
// from these roles rather than from the palette, so a role moves to another colour in one place.
// Widgets paint from their style and, where a style has no say, from these tokens.
namespace kestrevan::tokens {

// Surfaces, from the page forward.
inline constexpr QRgb surfacePage = palette::page;
inline constexpr QRgb surfaceChrome = palette::chrome; // the title bar and its seam strip
inline constexpr QRgb surfacePanel = palette::surface;     // settings dialogs and groups, containers
inline constexpr QRgb surfaceRaised = palette::raised;     // cards, chips, fields, kit dialogs, key caps
inline constexpr QRgb surfaceOverlay = palette::elevated;  // snack bar, tooltips, hover circles, tracks
inline constexpr QRgb surfaceSunken = palette::abyss;      // hover cards
inline constexpr QRgb surfacePlaceholder = palette::slate; // a picture that could not be shown
inline constexpr QRgb surfaceAccentTint = palette::accentTint;

// Text and icons.
inline constexpr QRgb textStrong = palette::textPrimary; // headings, figures, entered text
inline constexpr QRgb textBody = palette::textSecondary; // body text, labels
inline constexpr QRgb textMuted = palette::textTertiary; // hints, eyebrows, disabled marks
inline constexpr QRgb textBright = palette::textBright;  // numbers over pictures
inline constexpr QRgb iconBody = palette::textSecondary;
inline constexpr QRgb iconMuted = palette::textLegacySecondary;
inline constexpr QRgb inkOnLight = palette::page; // labels on light fills
inline constexpr QRgb inkOnAccent = palette::inkOnAccent;
inline constexpr QRgb link = palette::sky;

// Fills that carry meaning.
inline constexpr QRgb fillLight = palette::textPrimary; // the light call to action
inline constexpr QRgb accent = palette::accent;
inline constexpr QRgb secondary = palette::secondary;
inline constexpr QRgb inkOnSecondary = palette::white;
inline constexpr QRgb accentGlow = palette::accentGlow;
inline constexpr QRgb accentDeep = palette::steelBlue;
inline constexpr QRgb accentSoft = palette::periwinkle;
inline constexpr QRgb selection = palette::withOpacity(palette::accent, 0.4);
inline constexpr QRgb danger = palette::danger;
inline constexpr QRgb dangerFill = palette::dangerFill; // destructive buttons
inline constexpr QRgb caution = palette::caution;       // warnings, middling results
inline constexpr QRgb positive = palette::positive;     // good results, a gain
inline constexpr QRgb indicator = palette::white; // small bright marks on coloured fills
// The cool-to-light sheen of rings and glass.
inline constexpr QRgb sheenCool = palette::azure;
inline constexpr QRgb sheenLight = palette::mist;
inline constexpr QRgb sheenPale = palette::fog;

// Lines.
inline constexpr QRgb border = palette::hairline;
inline constexpr QRgb divider = palette::hairlineFaint;
inline constexpr QRgb borderStrong = palette::borderDark;
inline constexpr QRgb track = palette::trackGrey;

// Feedback and layers.
inline constexpr QRgb hoverGlow = palette::textSecondary;
inline constexpr QRgb focusRing = palette::textPrimary;
inline constexpr QRgb pressWash = palette::white;
inline constexpr QRgb scrim = palette::withOpacity(palette::black, 0.54);
inline constexpr QRgb scrimBlocking = palette::withOpacity(palette::black, 0.8);
inline constexpr QRgb shadow = palette::withOpacity(palette::black, 0.4);
inline constexpr QRgb clear = palette::transparent;

// The plain dark look of the view shown when another copy holds the store: it runs before the
// application's theme is loaded, so it keeps to neutral greys.
namespace plain {
inline constexpr QRgb window = 0xFF303030;
inline constexpr QRgb field = 0xFF424242;
inline constexpr QRgb text = 0xFFFFFFFF;
inline constexpr QRgb textDisabled = 0x80FFFFFF;
inline constexpr QRgb mid = 0xFF9E9E9E;
inline constexpr QRgb warning = 0xFFFFB300;
} // namespace plain

} // namespace kestrevan::tokens
