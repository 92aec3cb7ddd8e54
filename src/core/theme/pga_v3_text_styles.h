#pragma once

#include "core/theme/color_tokens.h"
#include "core/theme/text_style.h"

namespace kestrevan {

// Options of `PgaV3TextStyles::number` and `numberLg`: pass only what differs,
// `number({.size = 10})`.
struct PgaV3NumberOptions {
    QRgb color = tokens::textStrong;
    double size = 12;
};
struct PgaV3NumberLgOptions {
    QRgb color = tokens::textStrong;
    double size = 23;
};

// The small type palette of the analysis views. Every call builds a new style from the current
// text unit of `UiScale`, so a style follows the window's scale at the moment it is built.
// Sizes are font units; letter spacing is fixed pixels; line heights are factors of the size.
class PgaV3TextStyles {
public:
    PgaV3TextStyles() = delete;

    static constexpr QRgb kNumberColor = tokens::textStrong;

    // Geist Mono 500, tabular; line height 17/12 at any size.
    static TextStyle number(PgaV3NumberOptions options = {});
    // Rajdhani 17, 600, tabular.
    static TextStyle numberMd(QRgb color = kNumberColor);
    // Rajdhani 600, tabular; line height 27/23 at any size.
    static TextStyle numberLg(PgaV3NumberLgOptions options = {});
    // Rajdhani 31, 600, tabular.
    static TextStyle numberXl(QRgb color = kNumberColor);
    // Rajdhani 11, 600, spaced 1.54 px (0.14 em unscaled), muted.
    static TextStyle label();
    // Rajdhani 10, 600, spaced 0.8 px; no line height of its own.
    static TextStyle pill(QRgb color);
    // Geist 12, 400, line height 1.55, secondary.
    static TextStyle body();
};

// A plain face of the analysis views at `size` logical pixels: for the kit's texts that are not
// one of the palette's styles (fixed-pixel or screen-scaled sizes the caller works out).
TextStyle pgaV3Face(const QString &family, double size, int weight, QRgb color);

} // namespace kestrevan
