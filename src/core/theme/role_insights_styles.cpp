/*
 * Provides the colours of the role-insights chrome as one const object, built on the first call.
 * The performance web's style copies its ring and player line from here, so changing either field
 * changes the web too.
 */
#include "core/theme/role_insights_styles.h"

#include "core/theme/color_tokens.h"

namespace kestrevan {

namespace {

// The web's bright line: a shade lighter than the strong text.
constexpr QRgb kRiWebWhite = 0xFFE6F1FF;

} // namespace

const RiChromeStyle &riChromeStyle()
{
    // webPlayer and webPlayerGlow come from one constant, which keeps the glow in the line's own
    // hue at 80 % opacity.
    static const RiChromeStyle style{
        .accent = tokens::accent,
        .display = tokens::textStrong,
        .playerLine = tokens::textBody,
        .lockOnSelected = tokens::inkOnAccent,
        .lockMuted = tokens::textMuted,
        .webPlayer = kRiWebWhite,
        .webPlayerGlow = palette::withOpacity(kRiWebWhite, 0.8),
        .benchmarkRing = tokens::textMuted,
        .legendText = tokens::textBody,
        .lockedMeter = tokens::textBody,
        .panel = tokens::surfaceRaised,
        .backdropOpacity = 0.14,
    };
    return style;
}

} // namespace kestrevan
