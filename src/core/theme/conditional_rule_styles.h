#pragma once

#include "core/theme/color_tokens.h"

// The look of the conditional rules tab, its rule editor and the subject picker.
namespace kestrevan {

struct ConditionalRuleStyle {
    // The pills' arrows and icons (the pills are the built-in rows' cut boxes) and the phrase menu.
    QRgb arrow = tokens::textBody;
    QRgb menuFill = tokens::surfaceRaised;
    double menuRadius = 2;
    // The editor's section cards end in this rule.
    QRgb sectionRule = tokens::divider;
    QRgb error = tokens::danger;
    QRgb eyebrow = tokens::textBody;
    // The subject picker: its search text and caret, group headers and hovered rows.
    QRgb searchText = tokens::textStrong;
    QRgb searchCaret = tokens::accent;
    QRgb groupTitle = tokens::textBody;
    QRgb groupCount = tokens::textMuted;
    QRgb hover = tokens::surfaceRaised;
    // A rule row: the timing line, and the edge bar of an enabled and a disabled rule.
    QRgb timingLine = tokens::textBody;
    double timingSize = 11;
    double disabledOpacity = 0.5;
};

inline const ConditionalRuleStyle &conditionalRuleStyle()
{
    static const ConditionalRuleStyle style;
    return style;
}

} // namespace kestrevan
