#pragma once

#include "core/theme/text_style.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;
class QPen;

namespace kestrevan {

struct RiRadarGeometry;
struct RiStat;

// The text and ring routines both webs draw with. Text is laid out at the user's text scale of 1:
// only the web's label scale, already in the style, sizes it.

// Draws `text` bent along the circle of `radius` around `centre`, centred on `middleAngle`
// (screen angle, clockwise). It sits just outside the circle and reads upright: clockwise in the
// upper half (and at exactly 3 or 9 o'clock), counter-clockwise in the lower half.
void riWebArcText(QPainter &painter, const QString &text, QPointF centre, const TextStyle &style, double radius,
                  double middleAngle);

// The upper-cased name a sector's band carries: the three long titles take their short form,
// any other name with a space is cut to its first word when it is wider than 0.9 of the arc.
QString riWebSectorName(const QString &title, const TextStyle &style, double startAngle, double endAngle,
                        double radius);

// Width of `text` laid out on one line in `style`.
double riWebTextWidth(const QString &text, const TextStyle &style);

// The dashes of a dashed circle: ⌊circumference / (dash + gap)⌋ arcs, the first starting at 3
// o'clock; the remainder stays a gap. Empty for a radius ≤ 0 or a period ≤ 0.
QPainterPath riWebDashedCirclePath(QPointF centre, double radius, double dash, double gap);
void riWebDashedCircle(QPainter &painter, QPointF centre, const QPen &pen, double radius, double dash,
                       double gap);

// Where the label of `axis` goes, in wheel-box coordinates: beside the anchor just beyond the
// axis's end, to its right or left, or centred above or below it near the top and bottom.
QRectF perfBandLabelRect(const RiRadarGeometry &geometry, int axis, const QString &label, double labelScale);

// The stat's point on its axis.
QPointF perfTip(const RiRadarGeometry &geometry, int axis, const RiStat &stat);

} // namespace kestrevan
