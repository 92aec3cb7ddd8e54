#pragma once

#include "core/theme/text_style.h"

#include <QRectF>

class QPainter;

namespace kestrevan {

// Draws one line of plain text in a `TextStyle`: its font, colour, line box, tabular figures and
// shadows. A style without a colour draws in the painter's pen colour (the ambient colour).
class TextPainter {
public:
    TextPainter() = delete;

    // The advance of `text` in `style`, tabular figures included.
    static double width(const TextStyle &style, const QString &text);
    // Width × one line box.
    static QSizeF size(const TextStyle &style, const QString &text);
    // Draws `text` aligned in `box`: horizontally by `alignment`, and vertically as a line box of
    // the style's height placed by `alignment`, the glyphs centred in that line box.
    static void draw(QPainter &painter, const QRectF &box, Qt::Alignment alignment, const QString &text,
                     const TextStyle &style);
    // Draws with the baseline at `baseline` (left end).
    static void drawAtBaseline(QPainter &painter, QPointF baseline, const QString &text,
                               const TextStyle &style);
};

} // namespace kestrevan
