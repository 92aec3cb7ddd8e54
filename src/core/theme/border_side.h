#pragma once

#include <QColor>
#include <QString>

namespace kestrevan {

enum class BorderStyle { None, Solid };

// One stroke of a border: colour, width, style and where it lies relative to the outline
// (−1 inside, 0 centred on it, +1 outside).
struct BorderSide {
    static constexpr double kStrokeAlignInside = -1.0;
    static constexpr double kStrokeAlignCenter = 0.0;
    static constexpr double kStrokeAlignOutside = 1.0;

    QRgb color = 0xFF000000;
    double width = 1.0;
    BorderStyle style = BorderStyle::Solid;
    double strokeAlign = kStrokeAlignInside;

    // No stroke at all.
    static constexpr BorderSide none() { return {0xFF000000, 0.0, BorderStyle::None, kStrokeAlignInside}; }
    // A solid side inside the outline.
    static constexpr BorderSide inside(QRgb color, double width)
    {
        return {color, width, BorderStyle::Solid};
    }

    bool paints() const { return style != BorderStyle::None && width > 0; }
    // How far the stroke reaches inside the outline: the width for an inside stroke, half of it
    // centred, none outside.
    double strokeInset() const { return width * (1.0 - (1.0 + strokeAlign) / 2.0); }

    BorderSide withColor(QRgb newColor) const;
    // Width × t (never negative); no stroke when t ≤ 0.
    BorderSide scaled(double t) const;
    // A side that fades in or out takes the other's colour at zero opacity.
    static BorderSide lerp(const BorderSide &a, const BorderSide &b, double t);

    QString toString() const;

    friend bool operator==(const BorderSide &, const BorderSide &) = default;
};

size_t qHash(const BorderSide &side, size_t seed = 0);

} // namespace kestrevan
