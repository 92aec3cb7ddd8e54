#pragma once

#include <QRectF>
#include <QRgb>

class QPainter;

namespace kestrevan {

// The kit's boxes: `rect` filled with `fill` (none when fully transparent) inside a 1 px border
// of `border` with corner `radius`. Lengths at zoom 1; the border is drawn inside `rect`.
void paintPgaV3Box(QPainter &painter, const QRectF &rect, QRgb fill, QRgb border, double radius);

} // namespace kestrevan

class QWidget;

namespace kestrevan {

// How tall `widget` wants to be at `width`: its height for that width when it has one, else its
// size hint's height.
int pgaV3HeightFor(const QWidget *widget, int width);

} // namespace kestrevan
