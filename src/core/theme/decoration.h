#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>

class QLinearGradient;

namespace kestrevan {

// Box-relative coordinates: (−1, −1) is the top-left corner, (1, 1) the bottom-right, (0, 0) the
// centre. Values beyond ±1 lie outside the box.
QPointF alignmentPoint(QPointF alignment, const QRectF &box);
QPointF lerpPoint(QPointF a, QPointF b, double t);
double lerpDouble(double a, double b, double t);

// A box shadow with the normal blur style.
struct BoxShadow {
    QRgb color = 0xFF000000;
    QPointF offset;
    double blurRadius = 0;
    double spreadRadius = 0;

    BoxShadow scaled(double factor) const;
    static BoxShadow lerp(const BoxShadow &a, const BoxShadow &b, double t);
    // Pairs shadows by position; shadows only one list has fade in or out with t.
    static QList<BoxShadow> lerpList(const QList<BoxShadow> &a, const QList<BoxShadow> &b, double t);

    friend bool operator==(const BoxShadow &, const BoxShadow &) = default;
};

// A linear gradient between two alignments of the box it fills. Without stops the colours are
// spread evenly.
struct LinearGradientSpec {
    QPointF begin{-1, 0};
    QPointF end{1, 0};
    QList<QRgb> colors;
    QList<double> stops;

    // The stops actually used: `stops`, or evenly spread ones.
    QList<double> effectiveStops() const;
    // The colour at position `position` (0..1) along the gradient.
    QRgb colorAt(double position) const;
    QLinearGradient toGradient(const QRectF &box) const;
    // Interpolates alignments, and colours sampled at the union of both gradients' stops.
    static LinearGradientSpec lerp(const LinearGradientSpec &a, const LinearGradientSpec &b, double t);

    friend bool operator==(const LinearGradientSpec &, const LinearGradientSpec &) = default;
};

} // namespace kestrevan
