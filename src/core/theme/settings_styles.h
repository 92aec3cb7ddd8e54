#pragma once

#include "core/theme/color_tokens.h"

// The looks of the settings kit (src/presentation/screens/settings/widget). Defaults are the house
// look from the semantic tokens; the theme holds them in `ThemeData::settings`. The settings chip
// is the theme's `chip`, the field's input the theme's `input` and the hairline its `divider`.
namespace kestrevan {

// A titled panel of rows.
struct SettingsGroupStyle {
    QRgb background = tokens::surfacePanel;
    double radius = 2;
};

// A clickable row: the box behind it while hovered, and its icons.
struct SettingsLinkRowStyle {
    QRgb hover = tokens::surfaceRaised;
    QRgb icon = tokens::iconBody;
};

// A small outlined label. A tag with the default border shows its text in `text`; a tag in a
// colour of its own shows the text in that colour.
struct SettingsTagStyle {
    QRgb border = tokens::border;
    QRgb text = tokens::textBody;
};

// The label above a settings field and its error line.
struct SettingsFieldStyle {
    QRgb label = tokens::textBody;
    QRgb error = tokens::danger;
};

// The transient line under a settings action.
struct ResultLineStyle {
    QRgb text = tokens::textBody;
    QRgb error = tokens::danger;
};

// The settings dialog panel and the confirm button of a destructive choice.
struct SettingsDialogStyle {
    QRgb background = tokens::surfacePanel;
    double radius = 2;
    QRgb destructiveFill = tokens::danger;
    QRgb destructiveInk = tokens::inkOnLight;
};

// The slider look of the settings screens.
struct SettingsSliderTheme {
    QRgb activeTrackColor = tokens::accent;
    QRgb thumbColor = tokens::accent;
    QRgb inactiveTrackColor = tokens::surfaceOverlay;
    QRgb disabledActiveTrackColor = tokens::textMuted;
    QRgb disabledThumbColor = tokens::textMuted;
    QRgb disabledInactiveTrackColor = tokens::surfaceOverlay;
    // The press overlay: clear, radius 14.
    QRgb overlayColor = tokens::clear;
    double overlayRadius = 14;
    double trackHeight = 4;
    // A round thumb with a shadow of its elevation.
    double thumbRadius = 8;
    double thumbElevation = 1;
    double pressedElevation = 6;
    QRgb thumbShadowColor = tokens::shadow;
    bool showValueIndicator = false;

    friend bool operator==(const SettingsSliderTheme &, const SettingsSliderTheme &) = default;
};

// The settings kit's styles as the theme holds them.
struct SettingsStyles {
    SettingsGroupStyle group;
    SettingsLinkRowStyle linkRow;
    SettingsTagStyle tag;
    SettingsFieldStyle field;
    ResultLineStyle resultLine;
    SettingsDialogStyle dialog;
    SettingsSliderTheme slider;
};

} // namespace kestrevan
