/*
 * Holds the fixed colours of the recent matches graph and of its match card. Each accessor builds
 * its set on the first call and returns the same const object afterwards.
 */
#include "core/theme/recent_matches_styles.h"

#include "core/theme/argb.h"
#include "core/theme/color_tokens.h"

namespace kestrevan {

const MostRecentMatchesGraphStyle &mostRecentMatchesGraphStyle()
{
    // Designated initialisers must follow the struct's declaration order. A field left out would
    // stay 0, which is fully transparent.
    static const MostRecentMatchesGraphStyle style{
        .title = tokens::textBright,
        .win = tokens::positive,
        .loss = tokens::danger,
        .figureDivider = 0xFF334155,
        .axis = 0xFF8996A9,
        .gridAlpha = 40,
        .line = tokens::textMuted,
        .areaTop = argb::withOpacity(tokens::accent, 0.18),
        .ring = argb::withOpacity(tokens::indicator, 0.95),
        .legendRing = tokens::indicator,
    };
    return style;
}

const ToolTipContentStyle &toolTipContentStyle()
{
    static const ToolTipContentStyle style{
        .placeholderFill = tokens::surfaceRaised,
        .placeholderIcon = tokens::textMuted,
        .dateText = tokens::textBody,
        .hairline = tokens::divider,
        .slash = tokens::textMuted,
    };
    return style;
}

} // namespace kestrevan
