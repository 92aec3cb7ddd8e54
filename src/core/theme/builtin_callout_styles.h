#pragma once

#include "core/theme/color_tokens.h"

// The look of the built-in callouts tab: its rows' tags and value boxes, the summary strip.
namespace kestrevan {

struct BuiltinCalloutStyle {
    // The "Unsaved" tag; the other tags are neutral.
    QRgb unsavedTag = tokens::caution;
    QRgb name = tokens::textStrong;
    // A row whose callout is off is drawn at this opacity.
    double offOpacity = 0.6;
    // The stepper's buttons and the value boxes: a cut box with a hairline border.
    QRgb boxFill = tokens::surfaceRaised;
    QRgb boxBorder = tokens::border;
    QRgb boxText = tokens::textStrong;
    QRgb stepperIcon = tokens::textBody;
    QRgb stepperIconDisabled = tokens::textMuted;
    // The summary strip: its panel, the dividers between figures and the figures.
    QRgb summaryFill = tokens::surfacePanel;
    double summaryRadius = 2;
    QRgb summaryDivider = tokens::divider;
    QRgb summaryValue = tokens::textStrong;
};

inline const BuiltinCalloutStyle &builtinCalloutStyle()
{
    static const BuiltinCalloutStyle style;
    return style;
}

} // namespace kestrevan
