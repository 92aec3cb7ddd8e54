#pragma once

#include "core/theme/color_tokens.h"

// The looks of the coach callouts editor's shared components and of its minutes-and-seconds
// field and wheel dialog.
namespace kestrevan {

struct CalloutStyle {
    // The row frame's left edge bar: an active callout, one that is off.
    QRgb edgeActive = tokens::accent;
    QRgb edgeOff = tokens::textMuted;
    double edgeWidth = 2;
    // A row's phrase, when the body style brings no colour of its own.
    QRgb phrase = tokens::textStrong;
    // Text buttons: plain and destructive.
    QRgb textButton = tokens::textBody;
    QRgb textButtonDestructive = tokens::danger;
    // The information hint's icon.
    QRgb hintIcon = tokens::textMuted;
    // The preview button's icon, enabled and disabled.
    QRgb previewIcon = tokens::textBody;
    QRgb previewIconDisabled = tokens::textMuted;
    // The empty state's panel.
    QRgb emptyPanel = tokens::surfacePanel;
    double emptyRadius = 2;
    // The clash dialog's times.
    QRgb clashTime = tokens::caution;
};

// The field's label, box and caret are the settings field's.
struct MmssFieldStyle {
    QRgb clockIcon = tokens::textBody;
    double disabledOpacity = 0.45;
    // The wheel's selected band and the lines above and below it.
    QRgb band = tokens::surfaceAccentTint;
    QRgb bandLine = tokens::border;
};

inline const CalloutStyle &calloutStyle()
{
    static const CalloutStyle style;
    return style;
}

inline const MmssFieldStyle &mmssFieldStyle()
{
    static const MmssFieldStyle style;
    return style;
}

} // namespace kestrevan
