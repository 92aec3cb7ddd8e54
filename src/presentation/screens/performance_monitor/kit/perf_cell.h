#pragma once

#include <QString>

// What a monitor table cell or stat tile shows, as plain values the sections compute and the
// widgets paint. Widget-free, so the sections' rules are tested without views.
namespace kestrevan::perf_monitor {

// A figure's colour: plain, past its warning threshold (amber) or past its bad one (red).
enum class PerfTone { None, Amber, Red };

// The small icon some cells carry before their text.
enum class PerfCellIcon { None, Warning, Hourglass, Error };

struct PerfCell {
    QString text{};
    PerfTone tone = PerfTone::None;
    bool selectable = false;
    bool bold = false;
    PerfCellIcon icon = PerfCellIcon::None;
    QString iconLabel{}; // the icon's accessible name

    friend bool operator==(const PerfCell &, const PerfCell &) = default;
};

} // namespace kestrevan::perf_monitor
