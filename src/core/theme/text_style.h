#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

namespace kestrevan {

struct TextShadow {
    QRgb color = 0xFF000000;
    QPointF offset;
    double blurRadius = 0;

    friend bool operator==(const TextShadow &, const TextShadow &) = default;
};

// A text style of the type scale. Every property is optional: an unset one is taken from the
// ambient style of the view (`mergedOnto`). Sizes are logical pixels and may be fractional.
struct TextStyle {
    std::optional<QString> family;
    std::optional<double> size;
    // Line height as a multiple of the size: the line box is size × height.
    std::optional<double> height;
    // Logical pixels added after every letter.
    std::optional<double> letterSpacing;
    // 400, 500, 600 or 700.
    std::optional<int> weight;
    std::optional<QRgb> color;
    // The "tnum" feature: all digits take the same width. Drawn through `TabularDigits`.
    std::optional<bool> tabularFigures;
    std::optional<QList<TextShadow>> shadows;
    // Set only where a style asks for upright explicitly.
    std::optional<QFont::Style> fontStyle;

    TextStyle withColor(QRgb newColor) const;
    TextStyle withSize(double newSize) const;
    TextStyle withTabularFigures(bool on = true) const;
    // This style with every unset property taken from `ambient`.
    TextStyle mergedOnto(const TextStyle &ambient) const;

    bool usesTabularFigures() const { return tabularFigures.value_or(false); }
    // The QFont for this style; unset properties come from the application font.
    QFont font() const;
    // The height of one line box in logical pixels: size × height when both are set, else the
    // font's own line spacing.
    double lineHeight() const;

    friend bool operator==(const TextStyle &, const TextStyle &) = default;
};

} // namespace kestrevan
