#pragma once

#include "core/theme/text_style.h"

namespace kestrevan {

// The profile skin's type scale: the theme's steps at one text unit per pixel, so the sizes are
// fixed pixels that follow the UI zoom alone, never the screen-size scaler.
class PerfType {
public:
    PerfType() = delete;

    static TextStyle body();
    static TextStyle bodyStrong();
    // Tabular figures.
    static TextStyle number();
    static TextStyle headline();
    static TextStyle title();
    static TextStyle eyebrow();
    static TextStyle chip();
    // Words in tags; callers upper-case them.
    static TextStyle tag();
    // Figures in tags, tabular.
    static TextStyle tagNumber();
    static TextStyle numberLg();
    static TextStyle numberXl();
};

} // namespace kestrevan
