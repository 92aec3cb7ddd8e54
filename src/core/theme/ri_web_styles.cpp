/*
 * Supplies the colours of the role-insights webs, the centre core and the all-stats view through
 * three accessors. Each builds one const object on its first call and returns it from then on. The
 * performance web reads its benchmark ring and player line from riChromeStyle instead of repeating
 * their values; alphas and stroke sizes stay at the struct's defaults.
 */
#include "core/theme/ri_web_styles.h"

#include "core/theme/color_tokens.h"
#include "core/theme/role_insights_styles.h"

namespace kestrevan {

namespace {

// The sector hues: one per performance group, calmer than the verdict colours.
constexpr QRgb kRiHueTeal = 0xFF3FBFD6;
constexpr QRgb kRiHueViolet = 0xFF8F82D9;
// Shared by support contribution and objective impact, so this hue alone does not tell the two
// apart.
constexpr QRgb kRiHueGreen = 0xFF5ABF85;
constexpr QRgb kRiHueGold = 0xFFD9AD4A;
// Shared by map presence and lane impact.
constexpr QRgb kRiHueBlue = 0xFF6B8FD6;
// A stat without a judgement: a grey between the rings and the muted text.
constexpr QRgb kRiPlaceholder = 0xFF3D4C63;

} // namespace

const RiPerfWebStyle &riPerfWebStyle()
{
    // The first call also builds riChromeStyle's object if it does not exist yet. Function-local
    // statics guarantee that order; globals in two source files would not.
    static const RiPerfWebStyle style{
        .heroImpact = kRiHueTeal,
        .survival = kRiHueViolet,
        .supportContribution = kRiHueGreen,
        .economy = kRiHueGold,
        .objectiveImpact = kRiHueGreen,
        .mapPresence = kRiHueBlue,
        .laneImpact = kRiHueBlue,
        .noGroup = palette::azure,
        .otherStats = palette::textTertiary,
        .placeholder = kRiPlaceholder,
        .strength = tokens::positive,
        .areaToImprove = tokens::danger,
        .inconsistent = tokens::caution,
        .focusedLabel = palette::white,
        .unjudgedLabel = palette::textTertiary,
        .gridLine = tokens::divider,
        .benchmarkRing = riChromeStyle().benchmarkRing,
        .separator = tokens::surfacePage,
        .player = riChromeStyle().webPlayer, // the same line as the legend's sample
    };
    return style;
}

const RiWebCoreStyle &riWebCoreStyle()
{
    static const RiWebCoreStyle style{
        .hubOutline = tokens::border,
        .discFrom = tokens::surfaceOverlay,
        .discTowards = tokens::textStrong,
        .discTo = tokens::surfaceRaised,
        .glow = tokens::accent,
        .markShadow = tokens::surfacePage,
        .markTop = palette::white,
        .markBottom = tokens::textStrong,
        .markAsset = QStringLiteral(":/assets/icons/kestrevan_appbar_logo.svg"),
    };
    return style;
}

const RiAllStatsStyle &riAllStatsStyle()
{
    // neutralShare is white at alpha 0x29, 41 of 255 or about 16 %, so its look depends on the
    // ground beneath it.
    static const RiAllStatsStyle style{
        .figure = palette::textPrimary,
        .word = palette::textSecondary,
        .muted = palette::textTertiary,
        .good = tokens::positive,
        .neutralShare = 0x29FFFFFF,
        .bad = tokens::danger,
        .swing = tokens::caution,
        .judgedRail = palette::textSecondary,
        .popupFill = 0xFF0F1725,
        .popupBorder = tokens::divider,
    };
    return style;
}

} // namespace kestrevan
