#pragma once

#include <QMarginsF>

#include <functional>
#include <optional>

class QWidget;

namespace kestrevan {

// Where a web stage puts the wheel and its side column, in logical pixels. The design lengths
// (the 330 … 680 wheel, the margins and gaps) follow the UI zoom; `labelScale` includes it.
struct RiWebStageLayout {
    double columnGap = 0;  // between wheel and side column: 32 + half the leftover width
    QMarginsF framePad;    // the stage's inner margin: 14, 20, 22, 24
    double labelScale = 1; // of every label and stroke of the web
    double leftPad = 0;    // before the wheel: half the leftover width
    double radar = 0;      // the wheel box's side
    double sideWidth = 0;  // the side column's resolved width

    friend bool operator==(const RiWebStageLayout &, const RiWebStageLayout &) = default;
};

struct RiWebStageMetrics {
    static constexpr double kMinRadar = 330;
    static constexpr double kMaxRadar = 680;
    static constexpr double kMinGraph = 440;
    static constexpr double kColumnGap = 32;
    static constexpr double kLegendGap = 16;
    // The budget left over the stage's chrome: 20 (top margin) + 16 (legend gap) + 4.
    static constexpr double kBudgetChrome = 40;
    // Kept off the screen's height when no budget was measured.
    static constexpr double kBudgetReserve = 320;
    static constexpr QMarginsF kFramePad{14, 20, 22, 24};
};

// clamp(radar × 0.026 / 12, 0.85, 1.7), for a wheel of `radar` design pixels.
double _labelScaleFor(double radar);

// The height of the viewport of the nearest scroll area around `context`; none without one, or
// before that viewport has been laid out.
std::optional<double> riViewportHeight(const QWidget *context);

// `budget` when it is a finite height above 0; else the viewport's height less 320, or without a
// scroll area the window's.
double _graphBudgetOf(const QWidget *context, std::optional<double> budget);

// The layout for `maxWidth` and a resolved `budget`, at `zoom`; `legendHeight` gives the legend's
// height at a width. `sideWidth` is the side column's wanted width in design pixels.
RiWebStageLayout riWebStageLayoutFor(double budget, double maxWidth, double sideWidth, double zoom,
                                     const std::function<double(double width)> &legendHeight);

// The same for a view: its budget through `_graphBudgetOf`, the legend measured by
// `riWebLegendHeight`, at the UI zoom.
RiWebStageLayout riWebStageLayout(const QWidget *context, std::optional<double> graphBudget, double maxWidth,
                                  double sideWidth);

} // namespace kestrevan
