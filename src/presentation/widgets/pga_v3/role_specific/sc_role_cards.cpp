/*
 * Packs cards into rows of a twelve-column grid, judging each card's width by its number of stats.
 * scPackRoleCards works in two passes: it fills rows greedily in the given order, then widens each
 * row to the full twelve and derives the inner columns from the final spans.
 */
#include "presentation/widgets/pga_v3/role_specific/sc_role_cards.h"

#include <algorithm>

namespace kestrevan {

namespace {

constexpr int kGridColumns = 12;

int roleBaseSpan(int statCount, ScRoleGridMode mode)
{
    switch (mode) {
    case ScRoleGridMode::thirds:
        // Five or more stats take two thirds of the row, fewer take one third.
        return statCount < 5 ? 4 : 8;
    case ScRoleGridMode::halves:
        return 6;
    case ScRoleGridMode::single:
        break;
    }
    return kGridColumns;
}

void fillRoleRow(QList<ScRolePlacement> &row, ScRoleGridMode mode)
{
    int used = 0;
    for (const ScRolePlacement &p : row)
        used += p.span;
    const int slack = kGridColumns - used;
    if (slack <= 0)
        return;
    if (mode == ScRoleGridMode::thirds) {
        // The rightmost wide card takes all the slack, so narrow neighbours keep their third.
        for (auto it = row.rbegin(); it != row.rend(); ++it)
            if (it->span >= 8) {
                it->span += slack;
                return;
            }
    }
    const int n = int(row.size());
    for (ScRolePlacement &p : row)
        p.span += slack / n;
    // The last card takes what the division left over, so the spans add up to exactly twelve. Two
    // cards of 4 share a slack of 4 and become 6 and 6.
    row.last().span += slack - n * (slack / n);
}

int roleInnerColumns(int span, int statCount, ScRoleGridMode mode)
{
    int columns = 1;
    if (mode == ScRoleGridMode::halves)
        columns = std::clamp(span / 6, 1, 2);
    else if (mode == ScRoleGridMode::thirds)
        columns = std::clamp(span / 4, 1, 3);
    // Never more columns than stats, and at least one for an empty card.
    return std::min(columns, std::clamp(statCount, 1, 3));
}

} // namespace

int ScRoleCardSpec::statCount() const
{
    int count = 0;
    for (const ScRoleBlock &block : blocks)
        count += int(block.rows.size());
    return count;
}

bool ScRoleCardSpec::isSingleStat() const
{
    return statCount() == 1 && blocks.size() == 1 && !blocks.first().title;
}

QString ScRolePlacement::toString() const
{
    return QStringLiteral("ScRolePlacement(%1, span %2, %3 col)").arg(index).arg(span).arg(columns);
}

// Counts 3, 6, 2 in thirds give spans 4 and 8 in one row, then 4 widened to 12 in the next; their
// inner columns are 1, 2 and 2.
QList<QList<ScRolePlacement>> scPackRoleCards(const QList<int> &statCounts, ScRoleGridMode mode)
{
    QList<QList<ScRolePlacement>> rows;
    QList<ScRolePlacement> current;
    int used = 0;
    for (int i = 0; i < statCounts.size(); ++i) {
        const int span = roleBaseSpan(statCounts[i], mode);
        if (used + span > kGridColumns && !current.isEmpty()) {
            rows.append(current);
            current.clear();
            used = 0;
        }
        // The 1 is provisional, since the columns depend on the widened span.
        current.append({i, span, 1});
        used += span;
    }
    if (!current.isEmpty())
        rows.append(current);
    for (QList<ScRolePlacement> &row : rows) {
        fillRoleRow(row, mode);
        for (ScRolePlacement &p : row)
            p.columns = roleInnerColumns(p.span, statCounts[p.index], mode);
    }
    return rows;
}

} // namespace kestrevan
