#pragma once

#include "core/theme/color_tokens.h"

namespace kestrevan {

// A row of the terms form: its check box, label, linked words and the rule under it.
struct ConsentRowStyle {
    QRgb rule = tokens::divider;
    QRgb box = tokens::surfaceRaised;
    QRgb boxBorder = tokens::border;
    QRgb boxBorderFocused = tokens::accent;
    QRgb checkedBox = tokens::accent;
    QRgb tick = tokens::inkOnAccent;
    QRgb text = tokens::textStrong;
    QRgb link = tokens::accent;
};

inline const ConsentRowStyle &consentRowStyle()
{
    static const ConsentRowStyle style;
    return style;
}

} // namespace kestrevan
