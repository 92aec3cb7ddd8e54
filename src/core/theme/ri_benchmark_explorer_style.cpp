/*
 * Fills the explorer's colours from the theme tokens on the first call; later calls return a
 * reference to the same const object.
 */
#include "core/theme/ri_benchmark_explorer_style.h"

#include "core/theme/color_tokens.h"
#include "core/theme/palette.h"

namespace kestrevan {

const RiBenchmarkExplorerStyle &riBenchmarkExplorerStyle()
{
    // Only colours are set here. Lengths and shares keep the defaults in the struct's declaration,
    // such as minWidth 720 and widthShare 0.82, while a colour left out would be 0, fully
    // transparent.
    static const RiBenchmarkExplorerStyle style{
        .barrier = palette::withOpacity(tokens::surfacePage, 0.78),
        .frameFill = tokens::surfacePanel,
        .frameBorder = tokens::divider,
        .eyebrow = tokens::textMuted,
        .strong = tokens::textStrong,
        .body = tokens::textBody,
        .cardBorder = tokens::border,
        .cardHover = tokens::hoverGlow,
        .cardSelected = tokens::accent,
        .cardSelectedFill = tokens::surfaceAccentTint,
        .placeholderFill = tokens::surfaceRaised,
        .placeholderIcon = tokens::textMuted,
        .closeFill = tokens::surfaceRaised,
        .closeBorder = tokens::border,
        .closeBorderHover = tokens::textBody,
        .closeIcon = tokens::iconBody,
        .closeIconHover = tokens::textStrong,
        .legendTypical = tokens::textStrong,
        .legendBands = tokens::textMuted,
    };
    return style;
}

} // namespace kestrevan
