#pragma once

#include "core/theme/text_style.h"

namespace kestrevan {

// The goal-setting screen's text styles, in fixed pixels that follow only the UI zoom.
class GoalType {
public:
    GoalType() = delete;

    static TextStyle number();
    static TextStyle tag();
    static TextStyle tagNumber();
    static TextStyle eyebrow();
    static TextStyle control();
    static TextStyle bodyStrong();
    static TextStyle title();
    static TextStyle body();
};

} // namespace kestrevan
