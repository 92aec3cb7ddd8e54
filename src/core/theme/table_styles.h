#pragma once

#include "core/theme/color_tokens.h"
#include "core/theme/text_style.h"

// The looks of the tables: the common table of the match history and the profile's most played
// heroes. Lengths are logical pixels at zoom 1.
namespace kestrevan {

class TableStyles {
public:
    TableStyles() = delete;

    // The common table's column labels: Rajdhani 600, 10 px on a 1.3 line, tracked 0.8.
    static TextStyle header();
};

struct CommonTableStyle {
    // The one-pixel line on top of every row.
    QRgb divider = tokens::divider;
    QRgb hover = tokens::surfaceRaised;
    // The loading row: a bar in the hover colour between the row's vertical padding.
    double loadingPadding = 12;
    double loadingBarHeight = 24;
    double loadingBarRadius = 2;
};

struct MostPlayedHeroesStyle {
    QRgb divider = tokens::divider;
    QRgb hover = tokens::surfaceOverlay;
    // Column labels, role icons and the slashes between them.
    QRgb muted = tokens::textMuted;
    QRgb number = tokens::textStrong;
};

// The scroll bars of the tables: a thin thumb on a clear track.
struct TableScrollBarStyle {
    double thickness = 12;
    double thumbInset = 3;
    QRgb thumb = tokens::border;
    QRgb thumbActive = tokens::textMuted;
};

const CommonTableStyle &commonTableStyle();
const MostPlayedHeroesStyle &mostPlayedHeroesStyle();
const TableScrollBarStyle &tableScrollBarStyle();

} // namespace kestrevan
