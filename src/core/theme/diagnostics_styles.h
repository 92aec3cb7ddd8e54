#pragma once

#include "core/theme/color_tokens.h"

// The looks of the troubleshooting rows of the settings page and of the diagnostics screen.
namespace kestrevan {

// The "TROUBLESHOOTING" rows: the sending mark, and the line under "Report an issue".
struct TroubleshootingStyle {
    QRgb sending = tokens::accent;
    QRgb error = tokens::danger;
    QRgb reference = tokens::textBody;
};

// The diagnostics screen: its page and bar, and the box the report sits in.
struct DiagnosticsScreenStyle {
    QRgb background = tokens::surfacePage;
    QRgb barForeground = tokens::textBody;
    QRgb reportFill = tokens::surfacePanel;
    QRgb reportText = tokens::textBody;
    double reportRadius = 2;
    int reportPadding = 16;
    double reportLineHeight = 1.5;
};

} // namespace kestrevan
