#pragma once

#include <QRgb>

// The looks of the match-history tab's recent matches graph and of the match card shown over its
// points. The values live in recent_matches_styles.cpp, taken from the tokens.
namespace kestrevan {

struct MostRecentMatchesGraphStyle {
    QRgb title = 0;
    QRgb win = 0;
    QRgb loss = 0;
    // The rule between the win rate and the counts.
    QRgb figureDivider = 0;
    // Axes, ticks and the dashed grid.
    QRgb axis = 0;
    // The grid's alpha out of 255.
    int gridAlpha = 0;
    QRgb line = 0;
    // The top of the area fill under the line; it fades to the graph gradient's end.
    QRgb areaTop = 0;
    // The ring round a dot whose analysis is pending or failed, and round its legend circle.
    QRgb ring = 0;
    QRgb legendRing = 0;
};

struct ToolTipContentStyle {
    // Behind a picture that did not load, and its person icon.
    QRgb placeholderFill = 0;
    QRgb placeholderIcon = 0;
    QRgb dateText = 0;
    QRgb hairline = 0;
    QRgb slash = 0;
};

const MostRecentMatchesGraphStyle &mostRecentMatchesGraphStyle();
const ToolTipContentStyle &toolTipContentStyle();

} // namespace kestrevan
