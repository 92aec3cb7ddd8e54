#pragma once

#include "core/theme/text_style.h"

#include <QRgb>

// The look of the performance monitor screen (src/presentation/screens/performance_monitor): a
// dense dashboard of tiles, monospaced tables and sparklines. Values come from the semantic tokens
// in perf_monitor_styles.cpp.
namespace kestrevan {

struct PerfMonitorStyle {
    QRgb page = 0;        // the screen and its app bar
    QRgb sectionFill = 0; // a titled section
    QRgb tileFill = 0;    // a stat tile
    QRgb rule = 0;        // a table row's bottom rule
    QRgb value = 0;       // figures without a tone, the route in the header
    QRgb text = 0;        // table cells, the app bar's icons
    QRgb muted = 0;       // tile labels, sparkline titles, the budget line
    QRgb amber = 0;       // a figure past its warning threshold
    QRgb red = 0;         // a figure past its bad threshold, error notices
    QRgb live = 0;        // "coach live", the focused phase
    QRgb series = 0;      // the frame and coach CPU series, in-match shading
    QRgb memorySeries = 0;
    double inMatchShadeOpacity = 0.18;
    double inMatchSwatchOpacity = 0.36;
};

const PerfMonitorStyle &perfMonitorStyle();

// Geist Mono 12 / 17, weight 500, tabular figures: the monitor's figures and table cells.
const TextStyle &perfMonoStyle();
// Rajdhani 10, weight 600, letter spacing 0.8, line height 1.3: table headers and chips.
const TextStyle &perfHeaderStyle();
inline const TextStyle &kPerfMono = perfMonoStyle();
inline const TextStyle &kPerfHeader = perfHeaderStyle();

} // namespace kestrevan
