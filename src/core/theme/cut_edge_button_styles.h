#pragma once

#include "core/theme/color_tokens.h"

namespace kestrevan {

// The small cut-edge buttons (the back chip and the scroll hint): a framed dark box with an
// arrow that lights up under the pointer.
struct CutEdgeButtonStyle {
    QRgb fill = tokens::surfaceRaised;
    QRgb frame = tokens::border;
    QRgb arrow = tokens::textMuted;
    QRgb arrowHovered = tokens::textStrong;
};

inline const CutEdgeButtonStyle &cutEdgeButtonStyle()
{
    static const CutEdgeButtonStyle style;
    return style;
}

} // namespace kestrevan
