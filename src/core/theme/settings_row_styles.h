#pragma once

#include "core/theme/color_tokens.h"

// The looks of the settings page's own rows (voice, hotkeys, account), beside the kit's in
// settings_styles.h. Defaults are the house look from the semantic tokens.
namespace kestrevan {

// The voice rows: icons, the volume figure, the voice list and its preview area.
struct VoiceRowsStyle {
    QRgb icon = tokens::iconBody;
    // The volume row's speaker icons while it refuses input (drawn at 0.45).
    QRgb iconInactive = palette::withOpacity(tokens::iconBody, 0.45);
    QRgb value = tokens::textStrong;
    QRgb valueInactive = tokens::textMuted;
    QRgb listBackground = tokens::surfaceRaised;
    QRgb selectedBackground = tokens::surfaceAccentTint;
    QRgb option = tokens::textBody;
    QRgb selectedOption = tokens::textStrong;
    // "Loading…" and the selected voice's play icon.
    QRgb preview = tokens::accent;
    QRgb previewFailed = tokens::danger;
};

// The role hotkey rows and the capture dialog.
struct HotkeyRowsStyle {
    QRgb collision = tokens::caution;
    QRgb error = tokens::danger;
    // The box that stands in for a combination before any key.
    QRgb emptyFill = tokens::surfaceRaised;
    QRgb emptyBorder = tokens::border;
    QRgb dialogBackground = tokens::surfacePanel;
};

// The account and data rows and their dialogs.
struct AccountRowsStyle {
    QRgb link = tokens::accent;
    QRgb destructiveFill = tokens::danger;
    QRgb destructiveInk = tokens::inkOnLight;
};

} // namespace kestrevan
