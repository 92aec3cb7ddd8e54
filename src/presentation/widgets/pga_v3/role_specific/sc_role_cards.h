#pragma once

#include "presentation/widgets/pga_v3/scorecard/sc_kv.h"

#include <QList>
#include <QString>

#include <optional>

namespace kestrevan {

// One group of rows inside a role card; a titled block shows its title above its first row.
struct ScRoleBlock {
    std::optional<QString> title;
    QList<ScKvInput> rows;
};

// One role card before layout.
struct ScRoleCardSpec {
    QString title;
    std::optional<QString> tooltip;
    QList<ScRoleBlock> blocks;

    // The rows over all blocks.
    int statCount() const;
    // One row in one untitled block: the card shows as a tile.
    bool isSingleStat() const;
};

// How wide the role grid packs: three cards a row, two, or one.
enum class ScRoleGridMode { thirds, halves, single };

// Where one card goes: its place in the card list, the grid columns it takes (1..12) and the
// inner columns of its rows (1..3).
struct ScRolePlacement {
    int index = 0;
    int span = 12;
    int columns = 1;

    // "ScRolePlacement(2, span 8, 2 col)".
    QString toString() const;

    friend bool operator==(const ScRolePlacement &, const ScRolePlacement &) = default;
};

// Packs cards with these stat counts (in card order) into rows of 12 columns, left to right.
// A card starts at 12, 6 or, in thirds, 4 (8 from five stats); a card that does not fit closes the
// row; each row is then filled to 12, by its last wide card in thirds, else shared out with the
// remainder to the last card.
QList<QList<ScRolePlacement>> scPackRoleCards(const QList<int> &statCounts, ScRoleGridMode mode);

} // namespace kestrevan
