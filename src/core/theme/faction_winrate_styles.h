#pragma once

#include "core/theme/color_tokens.h"
#include "core/theme/text_style.h"

// The looks of the profile's faction win-rate card. Sizes of its text are in the scaler's text
// units (read when the style is asked for); the colours are the card's own.
namespace kestrevan {

struct FactionSideStyle {
    QRgb light = 0; // the liquid's surface
    QRgb color = 0; // the liquid's depth, the label, the wins chip
};

struct FactionWinrateStyle {
    FactionSideStyle radiant{0xFF84D3A2, tokens::positive};
    FactionSideStyle dire{0xFFFF4C4C, 0xFFD43A3A};
    // The losses chip on both sides.
    QRgb losses = 0xFF64748B;
    QRgb label = tokens::iconMuted;
    QRgb figure = tokens::textBright;
    QRgb neutral = palette::white;
    // The sphere: its ground, rim, shading, highlights and the figure's shadow.
    QRgb sphereGround = 0xFF0B1220;
    QRgb sphereRim = tokens::surfacePlaceholder;
    QRgb shade = palette::black;
    QRgb shine = palette::white;
    QRgb figureShadow = 0xCC000000;

    // "WINS" and "LOSSES": Roboto Mono 600, 9 units, tracked 1.2.
    TextStyle chipLabel() const;
    // "MATCHES" in the chip (tracked 1.2) and in the pill (tracked 1.0): Roboto Mono 500, 9 units.
    TextStyle matchesLabel(double letterSpacing) const;
    // Rajdhani 700 at `size` units on a 1.0 line.
    TextStyle count(double size) const;
    // The side's name: Rajdhani 700, 13 units, tracked 1.6.
    TextStyle sideName(QRgb color) const;
    // The sphere's figure: Rajdhani Bold (the family has no heavier weight), 27 units, tabular,
    // tracked −0.2, with a hard shadow 1 px down.
    TextStyle sphereFigure() const;
};

const FactionWinrateStyle &factionWinrateStyle();

} // namespace kestrevan
