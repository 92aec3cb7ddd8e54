#pragma once

#include <QBrush>
#include <QWidget>

#include <functional>
#include <optional>

namespace kestrevan {

// A diamond: a size × size square turned 45° about its centre. The widget's box is the turned
// square's bounds (size × √2), since a Qt child cannot paint outside its box.
class RiGem : public QWidget {
    Q_OBJECT

public:
    RiGem(QRgb color, double size, QWidget *parent = nullptr);

    QRgb color() const { return m_color; }
    double gemSize() const { return m_size; }
    // The diamond of a `size` square centred on `centre`.
    static void paint(QPainter &painter, QPointF centre, double size, QRgb color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRgb m_color;
    double m_size;
};

// Wraps a child in a hover area with the click cursor: entering reports the stat's key, leaving
// reports none.
class RiHoverRegion : public QWidget {
    Q_OBJECT

public:
    using OnHover = std::function<void(std::optional<QString> key)>;

    RiHoverRegion(QString statKey, OnHover onHover, QWidget *child, QWidget *parent = nullptr);

    const QString &statKey() const { return m_statKey; }
    QWidget *child() const { return m_child; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_statKey;
    OnHover m_onHover;
    QWidget *m_child;
};

// Two accent corner brackets over a web stage, `inset` in from the top-left and bottom-right
// corners; it lets the pointer through.
class RiWebBrackets : public QWidget {
    Q_OBJECT

public:
    static constexpr double kArm = 16;
    static constexpr double kStroke = 2;

    explicit RiWebBrackets(double inset, QWidget *parent = nullptr);

    double inset() const { return m_inset; }
    // The four 2-px edges, in logical pixels, for a stage of `size`.
    QList<QRectF> strokes(QSizeF size) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_inset;
};

// The panel's backdrop: a soft accent glow at the top, as a radial gradient laid out in a
// reference box centred at (w / 2, 0.12 h), 1.6 w wide and 0.8 h high, so it stretches with the box.
class RiBackdropPainter {
public:
    static constexpr double kCentreY = -0.76; // the centre's alignment in the reference box
    static constexpr double kRadius = 0.8;
    static constexpr double kEndStop = 0.6;

    QBrush brush(QSizeF size) const;
    void paint(QPainter &painter, QSizeF size) const;
    // Never: it depends only on its size.
    bool shouldRepaint(const RiBackdropPainter &) const { return false; }
};

// A view painted by the backdrop, letting the pointer through.
class RiBackdrop : public QWidget {
    Q_OBJECT

public:
    explicit RiBackdrop(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The small padlock of a locked role tab, in one colour (a colour emoji would ignore it).
class RiLockGlyph : public QWidget {
    Q_OBJECT

public:
    static constexpr double kSize = 8;

    explicit RiLockGlyph(QRgb color, QWidget *parent = nullptr);

    QRgb color() const { return m_color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRgb m_color;
};

} // namespace kestrevan
