#pragma once

#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace kestrevan {

// The sparkline's chart: the player's series as a filled area with its line, the benchmark as a
// dashed line, and the hover marks of one sample.
struct SparklinePainter {
    QList<double> series;
    QList<std::optional<double>> benchmarkSeries;
    std::optional<int> hoverIndex;

    // The top of the scale: 1, raised to every series value and present benchmark value.
    double scaleMax() const;
    // Sample `i` of a list of `n` with value `v` in a chart of `size`: both lists span the width.
    static QPointF pointAt(int i, qsizetype n, double v, double max, QSizeF size);

    void paint(QPainter &painter, QSizeF size) const;
    // The lists compare as objects (shared data), not element by element.
    bool shouldRepaint(const SparklinePainter &previous) const;
};

// The chart area: it paints through its `SparklinePainter` into a cached picture, so the painter
// runs only when its inputs or the size change (a read-out moving over the chart only shows the
// picture again), and passes pointer moves to `onHover`.
class PgaV3SparklineChart : public QWidget {
    Q_OBJECT

public:
    explicit PgaV3SparklineChart(QWidget *parent = nullptr);

    // Repaints only when the painter asks to.
    void setPainter(const SparklinePainter &painter);
    const SparklinePainter &painter() const { return m_painter; }
    // How often the painter has run.
    int paintCount() const { return m_paints; }

    std::function<void(QPointF)> onHover;
    std::function<void()> onLeave;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    SparklinePainter m_painter;
    QPixmap m_picture;
    bool m_pictureValid = false;
    int m_paints = 0;
};

} // namespace kestrevan
