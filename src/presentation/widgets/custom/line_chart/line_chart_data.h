#pragma once

#include "core/theme/decoration.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <optional>

class QPainter;

namespace kestrevan {

// A line of the chart's frame: grid lines and extra lines.
struct LineChartStroke {
    // The style's grid colour when unset.
    std::optional<QRgb> color;
    double width = 1;
    // On and off lengths in pixels, repeated; empty for a solid line.
    QList<double> dash;
};

// One dot as it is painted: the spot's index in its line, the spot, and where the dot's centre is
// drawn, in the chart's coordinates (mid-transition, where it is in this frame).
struct LineChartDot {
    int index = 0;
    QPointF spot;
    QPointF position;
};

using LineChartDotPainter = std::function<void(QPainter &, const LineChartDot &)>;

struct LineChartDots {
    bool show = false;
    double radius = 4;
    // The line's colour when unset.
    std::optional<QRgb> color;
    // Which spots get a dot; all when unset.
    std::function<bool(const QPointF &spot, int index)> showDot;
    // Paints one dot; a plain disc of `radius` in `color` when unset.
    LineChartDotPainter painter;
};

// One line through its spots (data coordinates, in order of x).
struct LineChartBar {
    QList<QPointF> spots;
    // The style's line colour when unset.
    std::optional<QRgb> color;
    double width = 2;
    // On and off lengths in pixels, repeated; empty for a solid line.
    QList<double> dash;
    bool curved = false;
    // How far each control point reaches towards the neighbours, as a share of half their distance.
    double smoothness = 0.35;
    // Keeps every curved piece inside the y range of its two ends: no bump above a peak.
    bool preventOvershoot = false;
    // Fills the area between the line and the bottom of the plot; the gradient's box runs from the
    // line's highest point down to that bottom, between its first and last spot.
    std::optional<LinearGradientSpec> fillBelow;
    LineChartDots dots;
};

// Grid lines along one axis at every multiple of `interval` strictly inside the range (the edges
// belong to frames and extra lines), each where `show` says so (all when unset).
struct LineChartGridLines {
    double interval = 0; // none at 0 or below
    LineChartStroke stroke;
    std::function<bool(double value)> show;
};

// A line across the whole plot at one value, drawn over the chart's lines.
struct LineChartExtraLine {
    double value = 0;
    LineChartStroke stroke;
};

// Where one side label goes: its value, the piece of the reserved strip centred on the value's
// position, and that position on the plot's edge.
struct LineChartLabelSlot {
    double value = 0;
    QRectF cell;
    QPointF anchor;
};

// Labels along one side: a strip of `reservedSize` pixels outside the plot, and one label per
// multiple of `interval` in the axis range, ends included, built by `build`.
struct LineChartSideLabels {
    double reservedSize = 0;
    double interval = 1;
    std::function<void(QPainter &, const LineChartLabelSlot &)> build;
};

// Everything a line chart shows. The ranges are fixed: nothing is scaled to the data.
struct LineChartData {
    double minX = 0;
    double maxX = 1;
    double minY = 0;
    double maxY = 1;
    // Drawn in order: a later line lies over an earlier one.
    QList<LineChartBar> bars;
    LineChartGridLines horizontalGrid;
    LineChartGridLines verticalGrid;
    QList<LineChartExtraLine> horizontalLines;
    QList<LineChartExtraLine> verticalLines;
    std::optional<LineChartSideLabels> leftLabels;
    std::optional<LineChartSideLabels> topLabels;
    std::optional<LineChartSideLabels> rightLabels;
    std::optional<LineChartSideLabels> bottomLabels;

    // A frame of the move from `a` to `b`: ranges, spots, colours, widths, radii and fills are
    // interpolated; everything else is `b`'s. Spots are paired by index: those only `b` has, and
    // the lines only `b` has, stand where they end.
    static LineChartData lerp(const LineChartData &a, const LineChartData &b, double t);
    // Whether a move to `other` would change nothing that `lerp` interpolates.
    bool sameShape(const LineChartData &other) const;
};

} // namespace kestrevan
