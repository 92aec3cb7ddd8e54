/*
 * Fills the tour's colours once, on the first call, with the backdrop as black at 60% opacity.
 */
#include "core/theme/tour_styles.h"

#include "core/theme/argb.h"
#include "core/theme/color_tokens.h"

namespace kestrevan {

const TourStyle &tourStyle()
{
    static const TourStyle style{
        .card = tokens::surfaceRaised,
        .accent = tokens::accent,
        .backdrop = argb::withOpacity(palette::black, 0.6),
    };
    return style;
}

} // namespace kestrevan
