#pragma once

#include <QPointF>
#include <QStringView>

class QFont;
class QFontMetricsF;
class QPainter;
class QPainterPath;

namespace kestrevan {

// Tabular figures ("tnum") without OpenType features: every ASCII digit is laid out centred in a
// cell as wide as the font's widest digit, so figures line up in columns and a counting number
// does not jitter. Other characters keep their natural advance. This is the one way tabular
// digits are drawn; `TextPainter` routes styles with tabular figures here.
class TabularDigits {
public:
    TabularDigits() = delete;

    // The width of one digit cell: the widest advance of '0'..'9', letter spacing included.
    static double cellWidth(const QFontMetricsF &metrics);
    // The advance of `text` with digits in cells.
    static double advance(const QFont &font, QStringView text);
    // Draws `text` with the painter's font and pen, the baseline starting at `baseline`.
    static void draw(QPainter &painter, QPointF baseline, QStringView text);
    // Adds the outlines of `text` to `path`, laid out as `draw` does.
    static void addToPath(QPainterPath &path, QPointF baseline, const QFont &font, QStringView text);
};

} // namespace kestrevan
