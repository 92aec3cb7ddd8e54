#pragma once

#include <QWidget>

namespace kestrevan {

// The product mark: "kestrevan_appbar_logo.svg" tinted with `color` in a box `size` high and
// 0.88 × `size` wide (logical pixels at zoom 1). With `glow`, a copy in the mark style's glow
// colour, blurred (sigma 6), lies centred behind it. A widget cannot paint outside itself, so a view
// that wants the glow to spill round the mark paints it with `paint` in its own, larger area.
class KestrevanMark : public QWidget {
    Q_OBJECT

public:
    static inline const QString kPath = QStringLiteral(":/assets/icons/kestrevan_appbar_logo.svg");
    static constexpr double kAspect = 0.88;
    static constexpr double kGlowSigma = 6;

    KestrevanMark(double size, QRgb color, bool glow, QWidget *parent = nullptr);

    double markSize() const { return m_size; }
    QRgb color() const { return m_color; }
    bool glow() const { return m_glow; }

    // The mark's box for a size in logical pixels (already zoomed).
    static QSizeF boxFor(double pixels) { return {kAspect * pixels, pixels}; }
    // Paints the mark into `box` (its size in logical pixels), the glow round it unclipped.
    static void paint(QPainter &painter, const QRectF &box, QRgb color, bool glow);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_size;
    QRgb m_color;
    bool m_glow;
};

} // namespace kestrevan
