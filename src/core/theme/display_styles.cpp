/*
 * Fills the display widgets' style structs with semantic colour tokens. Each accessor builds one
 * constant instance on its first call and hands out a reference to it, which stays valid until the
 * program's static objects are destroyed.
 */
#include "core/theme/display_styles.h"

#include "core/theme/color_tokens.h"

namespace kestrevan {

const KestrevanMarkStyle &kestrevanMarkStyle()
{
    // Designated initialisers must follow the order in which the struct declares its fields. A
    // field left out here would silently keep the header's default of 0, a fully transparent
    // colour.
    static const KestrevanMarkStyle style{
        .accent = tokens::accent,
        .glow = tokens::accentGlow,
    };
    return style;
}

const ScoreDeltaTagStyle &scoreDeltaTagStyle()
{
    static const ScoreDeltaTagStyle style{
        .positive = tokens::positive,
        .negative = tokens::danger,
        .base = tokens::surfaceRaised,
        .brand = tokens::textStrong,
    };
    return style;
}

const HeaderBandStyle &headerBandStyle()
{
    static const HeaderBandStyle style{.eyebrow = tokens::textMuted};
    return style;
}

const HeroPortraitStyle &heroPortraitStyle()
{
    static const HeroPortraitStyle style{
        .placeholderFill = tokens::surfacePlaceholder,
        .placeholderIcon = tokens::iconMuted,
    };
    return style;
}

const CutEdgeButtonStyle &cutEdgeButtonStyle()
{
    static const CutEdgeButtonStyle style{
        .fill = tokens::surfaceRaised,
        .frame = tokens::border,
        .arrow = tokens::textMuted,
        .arrowHovered = tokens::textStrong,
    };
    return style;
}

const GameHeaderBackStyle &gameHeaderBackStyle()
{
    static const GameHeaderBackStyle style{.arrow = tokens::textBright};
    return style;
}

} // namespace kestrevan
