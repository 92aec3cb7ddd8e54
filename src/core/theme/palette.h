#pragma once

#include "core/theme/argb.h"

#include <QColor>

// The house palette: 32-bit ARGB values (0xAARRGGBB). This is the primitive tier: named colours
// and nothing else. The semantic tokens (color_tokens.h) give them their roles, and the component
// styles take their colours from those roles.
namespace kestrevan::palette {

inline constexpr QRgb page = 0xFF04080E;        // window and page background, ink on light buttons
inline constexpr QRgb chrome = 0xFF02050A;      // the title bar, a shade under the page
inline constexpr QRgb surface = 0xFF070D16;     // dialogs, container default background
inline constexpr QRgb raised = 0xFF0A111B;      // cards, text-field fill, unselected chips
inline constexpr QRgb elevated = 0xFF0F1725;    // tooltips, switch track off, close-button hover
inline constexpr QRgb accentTint = 0xFF102036;  // focused text field, switch track on
inline constexpr QRgb accent = 0xFF3D8BFF;      // primary: focus borders, selected chips
inline constexpr QRgb accentGlow = 0x8C3D8BFF;  // glows behind selected tabs, chips and scores
inline constexpr QRgb inkOnAccent = 0xFF04101F; // text and check marks on accent fills
inline constexpr QRgb secondary = 0xFF06B6D4;
inline constexpr QRgb textPrimary = 0xFFC5DCFF;         // headings, figures, light button fill
inline constexpr QRgb textSecondary = 0xFF8FA6C4;       // body text, text buttons, chip labels
inline constexpr QRgb textTertiary = 0xFF7088A8;        // eyebrows, field labels, hints
inline constexpr QRgb textBright = 0xFFF1F5F9;          // icons, app-bar foreground, legacy headings
inline constexpr QRgb textLegacySecondary = 0xFF94A3B8; // secondary text of the legacy styles
inline constexpr QRgb hairline = 0x29FFFFFF;            // borders of fields, outlined buttons, chips
inline constexpr QRgb hairlineFaint = 0x14FFFFFF;       // dividers, disabled field borders
inline constexpr QRgb borderDark = 0xFF262D3A;          // hover tooltips, profile overview card
inline constexpr QRgb abyss = 0xFF04070C;               // a shade under the page: hover cards
inline constexpr QRgb slate = 0xFF1E293B;               // placeholders of pictures
inline constexpr QRgb trackGrey = 0xFF2A3A4D;           // the empty part of the score ring
inline constexpr QRgb sky = 0xFF32B4F4;                 // links
inline constexpr QRgb steelBlue = 0xFF315996;           // deep end of the turning border
inline constexpr QRgb periwinkle = 0xFF96B5FA;          // light end of the turning border
inline constexpr QRgb azure = 0xFF277CFF;               // cool end of the profile ring and glass
inline constexpr QRgb mist = 0xFFECF0EF;                // light middle of the profile ring
inline constexpr QRgb fog = 0xFFE8EAED;                 // light end of the profile ring
inline constexpr QRgb danger = 0xFFFF4D4D;              // errors, negative values
inline constexpr QRgb dangerFill = 0xFFEF4444;          // destructive buttons, losses
inline constexpr QRgb inkSlate = 0xFF0F172A;            // dark text on the primary button
inline constexpr QRgb positive = 0xFF44D37A;            // good results, wins
inline constexpr QRgb caution = 0xFFF5C542;             // middling results, warnings
inline constexpr QRgb white = 0xFFFFFFFF;
inline constexpr QRgb black = 0xFF000000;
inline constexpr QRgb transparent = 0x00000000;

// The colour arithmetic of argb.h, under the names the theme's own code uses.
using argb::lerpColor;
using argb::scaleOpacity;
using argb::withOpacity;

} // namespace kestrevan::palette
