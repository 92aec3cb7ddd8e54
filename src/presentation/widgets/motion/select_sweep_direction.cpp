/*
 * Chooses the edge a selection fill grows from or drains to, either from a given previous index or
 * from a remembered direction of travel.
 */
#include "presentation/widgets/motion/select_sweep_direction.h"

namespace kestrevan {

QString edgeDirectionName(EdgeDirection direction)
{
    switch (direction) {
    case EdgeDirection::Up:
        return QStringLiteral("up");
    case EdgeDirection::Right:
        return QStringLiteral("right");
    case EdgeDirection::Down:
        return QStringLiteral("down");
    case EdgeDirection::Left:
        return QStringLiteral("left");
    }
    return QStringLiteral("left");
}

EdgeDirection SelectSweepDirection::forSegment(int selected, int segment, std::optional<int> previous)
{
    if (!previous || *previous == selected)
        return EdgeDirection::Left;
    if (segment != selected && segment != *previous)
        return EdgeDirection::Left;
    // Going from 0 to 1, segment 1 grows from the left and segment 0 drains to the right; going
    // from 1 to 0 swaps both edges.
    return ((segment == selected) == (selected > *previous)) ? EdgeDirection::Left : EdgeDirection::Right;
}

void SelectSweepTravel::select(int index)
{
    // A negative index is recorded but leaves the direction alone, as does the first valid index
    // after it.
    if (index >= 0 && m_lastIndex && *m_lastIndex >= 0 && index != *m_lastIndex)
        m_forward = *m_lastIndex < index;
    m_lastIndex = index;
}

EdgeDirection SelectSweepTravel::edgeFor(bool selected) const
{
    return selected == m_forward ? EdgeDirection::Left : EdgeDirection::Right;
}

} // namespace kestrevan
