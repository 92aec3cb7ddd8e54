#pragma once

#include "core/theme/text_style.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace kestrevan {

// One figure on one line made of coloured pieces (kills, "/", deaths, "/", assists). It never
// wraps: when the line is wider than the figure's box it is scaled down to fit (never up),
// at the left and centred vertically.
class KdaFigure final : public QWidget {
    Q_OBJECT

public:
    struct Piece {
        QString text;
        // None: the style's own colour.
        std::optional<QRgb> color;
    };

    KdaFigure(QList<Piece> pieces, std::function<TextStyle()> style, QWidget *parent = nullptr);

    const QList<Piece> &pieces() const { return m_pieces; }
    QString text() const;
    // The line's width at its natural size.
    double naturalWidth() const;
    // The scale the line is drawn at in `width`: at most 1.
    double scaleFor(double width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<Piece> m_pieces;
    std::function<TextStyle()> m_style;
};

} // namespace kestrevan
