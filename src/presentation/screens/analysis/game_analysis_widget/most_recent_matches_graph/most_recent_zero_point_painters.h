#pragma once

#include <QPointF>
#include <QRgb>
#include <QWidget>

class QPainter;

namespace kestrevan {

// The dot of a recent match: a disc in the match's colour, ringed in white when its analysis is
// pending or failed. The chart paints it for each dot it shows.
struct MostRecentZeroPointDotPainter {
    static constexpr double kSize = 24;
    static constexpr double kRadius = 4;

    QRgb color = 0;
    double radius = kRadius;
    bool pendingOrFailed = false;

    void paint(QPainter &painter, QPointF centre) const;

    friend bool operator==(const MostRecentZeroPointDotPainter &, const MostRecentZeroPointDotPainter &) = default;
};

// The same dot in the middle of its own 24 × 24 canvas, for the points the chart leaves undotted
// (the first point and every score of exactly 0). It takes no pointer input.
class MostRecentZeroPointGlowPainter final : public QWidget {
    Q_OBJECT

public:
    explicit MostRecentZeroPointGlowPainter(MostRecentZeroPointDotPainter dot, QWidget *parent = nullptr);

    const MostRecentZeroPointDotPainter &dot() const { return m_dot; }
    // Repaints only when the colour or the ring changed.
    void setDot(const MostRecentZeroPointDotPainter &dot);
    static bool shouldRepaint(const MostRecentZeroPointDotPainter &before, const MostRecentZeroPointDotPainter &after);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MostRecentZeroPointDotPainter m_dot;
};

} // namespace kestrevan
