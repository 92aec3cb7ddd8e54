#pragma once

#include <QList>
#include <QRgb>
#include <QSizeF>
#include <QWidget>

class QPainter;

namespace kestrevan {

// The trend chart's y tick marks: a 1 px line across the strip at each tick's height.
struct YAxisTicksPainter {
    double maxY = 0;
    QList<double> ticks;
    QRgb color = 0;
    double strokeWidth = 1;

    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const YAxisTicksPainter &old) const { return old.maxY != maxY || old.ticks != ticks; }
    // The height of tick `value` in a strip `height` tall: H − v / max × H.
    static double tickY(double value, double maxY, double height);
};

// The trend chart's x tick marks: a 1 px line down the strip under every labelled position.
struct XAxisTicksPainter {
    int count = 0;
    QRgb color = 0;
    double strokeWidth = 1;
    int labelStep = 1;

    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const XAxisTicksPainter &old) const
    {
        return old.count != count || old.labelStep != labelStep;
    }
};

// The plot's frame: 1 px dashes, 4 px long every 8 px, along all four edges from the corners.
struct DashedFramePainter {
    static constexpr double kDash = 4;
    static constexpr double kPeriod = 8;

    QRgb color = 0;

    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const DashedFramePainter &old) const { return old.color != color; }
};

// A view that paints with one of the painters above and repaints only when it says so.
template <class Painter> class PainterView final : public QWidget {
public:
    explicit PainterView(Painter painter, QWidget *parent = nullptr) : QWidget(parent), m_painter(std::move(painter))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setPainter(Painter painter)
    {
        const bool repaint = painter.shouldRepaint(m_painter);
        m_painter = std::move(painter);
        if (repaint)
            update();
    }
    const Painter &painter() const { return m_painter; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Painter m_painter;
};

} // namespace kestrevan
