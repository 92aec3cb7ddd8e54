#pragma once

#include <QString>

#include <optional>

namespace kestrevan {

// An edge of a segment. For a selection fill it names the edge the fill grows from and shrinks
// toward.
enum class EdgeDirection { Up, Right, Down, Left };

// "up", "right", "down", "left".
QString edgeDirectionName(EdgeDirection direction);

// The edge rule of two-segment controls that remember only the previous index: the newly
// selected segment grows from the side of the previous one, and the previous one drains toward
// the new one. Segments not involved, a first selection or no change use the left edge.
class SelectSweepDirection {
public:
    SelectSweepDirection() = delete;

    static EdgeDirection forSegment(int selected, int segment, std::optional<int> previous);
};

// For controls that need the direction of the last change but no travelling fill.
class SelectSweepTravel {
public:
    // Records `index`; a real change of a valid index updates the direction.
    void select(int index);

    std::optional<int> lastIndex() const { return m_lastIndex; }
    // True when the last change went to a higher index.
    bool forward() const { return m_forward; }
    // Left when (the segment is selected) equals forward, else right.
    EdgeDirection edgeFor(bool selected) const;

private:
    std::optional<int> m_lastIndex;
    bool m_forward = true;
};

} // namespace kestrevan
