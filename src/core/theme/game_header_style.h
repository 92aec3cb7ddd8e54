#pragma once

#include "core/theme/color_tokens.h"

namespace kestrevan {

// The session recap header's back arrow.
struct GameHeaderBackStyle {
    QRgb arrow = tokens::textBright;
};

inline const GameHeaderBackStyle &gameHeaderBackStyle()
{
    static const GameHeaderBackStyle style;
    return style;
}

} // namespace kestrevan
