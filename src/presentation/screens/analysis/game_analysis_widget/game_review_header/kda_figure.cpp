/*
 * Draws several text pieces as one line, each in its own colour or the style's. The style function
 * is called afresh for every measurement and paint, so no font size is stored. naturalWidth()
 * feeds both the size hint and scaleFor(), and paintEvent() uses that factor to shrink the whole
 * line together.
 */
#include "presentation/screens/analysis/game_analysis_widget/game_review_header/kda_figure.h"

#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrevan {

KdaFigure::KdaFigure(QList<Piece> pieces, std::function<TextStyle()> style, QWidget *parent)
    : QWidget(parent), m_pieces(std::move(pieces)), m_style(std::move(style))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    UiScale::follow(this, [this] {
        updateGeometry();
        update();
    });
}

QString KdaFigure::text() const
{
    QString joined;
    for (const Piece &piece : m_pieces)
        joined += piece.text;
    return joined;
}

double KdaFigure::naturalWidth() const
{
    const TextStyle style = m_style();
    double width = 0;
    for (const Piece &piece : m_pieces)
        width += TextPainter::width(style, piece.text);
    return width;
}

double KdaFigure::scaleFor(double width) const
{
    // No text gives width 0, which returns 1 before the division. A natural width of 120 in a box
    // of 90 gives 0.75.
    const double natural = naturalWidth();
    if (natural <= 0 || natural <= width)
        return 1.0;
    return std::max(0.0, width) / natural;
}

QSize KdaFigure::sizeHint() const
{
    // Rounded up: 57.3 cut to 57 would make scaleFor() shrink the line in its own preferred box.
    return {int(std::ceil(naturalWidth())), int(std::ceil(m_style().lineHeight()))};
}

QSize KdaFigure::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void KdaFigure::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const TextStyle style = m_style();
    const double scale = scaleFor(width());
    const double line = style.lineHeight();
    // Moved before scaling, so the offset stays in widget pixels.
    painter.translate(0, (height() - line * scale) / 2);
    painter.scale(scale, scale);
    double x = 0;
    for (const Piece &piece : m_pieces) {
        const TextStyle pieceStyle = piece.color ? style.withColor(*piece.color) : style;
        const double w = TextPainter::width(pieceStyle, piece.text);
        TextPainter::draw(painter, QRectF(x, 0, w + 1, line), Qt::AlignLeft | Qt::AlignVCenter, piece.text, pieceStyle);
        x += w;
    }
}

} // namespace kestrevan
