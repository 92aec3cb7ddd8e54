#pragma once

#include <QFlags>

namespace kestrevan {

// The interaction states a control can be in; several may hold at once. Style rules check them
// in a fixed order and the first match decides.
enum class WidgetState : unsigned {
    Hovered = 1u << 0,
    Focused = 1u << 1,
    Pressed = 1u << 2,
    Disabled = 1u << 3,
    Selected = 1u << 4,
    Error = 1u << 5,
};
Q_DECLARE_FLAGS(WidgetStates, WidgetState)
Q_DECLARE_OPERATORS_FOR_FLAGS(WidgetStates)

} // namespace kestrevan
