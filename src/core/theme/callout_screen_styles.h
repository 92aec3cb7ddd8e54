#pragma once

#include "core/theme/color_tokens.h"

// The look of the callouts editor screen, its timed prompts tab and the starter templates.
namespace kestrevan {

struct CalloutScreenStyle {
    // A timed prompt's schedule line and the form error of its dialog.
    QRgb scheduleLine = tokens::textBody;
    QRgb formError = tokens::danger;
    double disabledOpacity = 0.5;
    // The starter templates' rows: hover fill and the kind tags.
    QRgb templateHover = tokens::surfaceRaised;
    QRgb timedTag = tokens::accent;
    QRgb smartTag = tokens::caution;
};

inline const CalloutScreenStyle &calloutScreenStyle()
{
    static const CalloutScreenStyle style;
    return style;
}

} // namespace kestrevan
