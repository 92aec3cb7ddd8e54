#pragma once

#include <QRgb>

namespace kestrevan {

// The look of the role insights' benchmark explorer: the modal, its quick pick, close button and
// the results' tiles and legend. Sizes are logical pixels at zoom 1.
struct RiBenchmarkExplorerStyle {
    QRgb barrier = 0;      // the backdrop, 78 % of the page colour
    QRgb frameFill = 0;    // the modal
    QRgb frameBorder = 0;  // the modal's 1 px border, and each tile's
    QRgb eyebrow = 0;      // eyebrows, hints and the closing note
    QRgb strong = 0;       // names, headline figures
    QRgb body = 0;         // band figures, the games count
    QRgb cardBorder = 0;   // a hero card at rest
    QRgb cardHover = 0;    // a hero card hovered or pressed
    QRgb cardSelected = 0; // the selected card's border and glow
    QRgb cardSelectedFill = 0;
    QRgb placeholderFill = 0; // a portrait that could not be shown
    QRgb placeholderIcon = 0;
    QRgb closeFill = 0;
    QRgb closeBorder = 0;
    QRgb closeBorderHover = 0;
    QRgb closeIcon = 0;
    QRgb closeIconHover = 0;
    QRgb legendTypical = 0; // the one-dash legend line
    QRgb legendBands = 0;   // the three-dash legend line

    double minWidth = 720;
    double maxWidth = 1080;
    double widthShare = 0.82;
    double heightShare = 0.86;
    double radius = 2;
    double slideDistance = 12; // how far below its place the modal starts
};

const RiBenchmarkExplorerStyle &riBenchmarkExplorerStyle();

} // namespace kestrevan
