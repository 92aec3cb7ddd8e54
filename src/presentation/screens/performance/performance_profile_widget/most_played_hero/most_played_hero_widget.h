#pragma once

#include "data/models/player_stats/most_played_hero_model.h"

#include <QPointer>
#include <QWidget>

#include <chrono>

namespace kestrevan {

class HorizontalScroller;
class LazyList;
class PerfPanelHeading;
class RevealGroup;
class TableHeaderRow;

// The profile's last panel: the heroes the player plays most, in the order given, one row each
// under a column header. Up to 6 rows stand in a plain column; more go into a list at most
// 384 px tall that builds rows as they scroll into view. Offered less than 900 px, the table is
// laid out 900 px wide in a horizontal scroller. Lengths are logical pixels at zoom 1.
class MostPlayedHeroWidget final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPlainRowsAtMost = 6;
    static constexpr double kListMaxHeight = 384;
    static constexpr double kNarrowWidth = 900;
    static constexpr std::chrono::milliseconds kStagger{30};
    static constexpr std::chrono::milliseconds kEntranceDuration{220};
    static constexpr double kEntranceRise = 8;
    static inline const QString kRevealKey = QStringLiteral("performance.most_played_heroes");

    explicit MostPlayedHeroWidget(QList<MostPlayedHeroModel> heroes, QWidget *parent = nullptr);
    ~MostPlayedHeroWidget() override;

    // The screen's rebuild: the rows again from the new list.
    void setHeroes(QList<MostPlayedHeroModel> heroes);
    const QList<MostPlayedHeroModel> &heroes() const { return m_heroes; }

    PerfPanelHeading *heading() const { return m_heading; }
    TableHeaderRow *header() const { return m_header; }
    // The rows' column (6 rows or fewer) or list (more); the other is none.
    RevealGroup *rowGroup() const;
    LazyList *rowList() const;
    // The scroller while the table is narrow; none otherwise.
    HorizontalScroller *horizontalScroller() const;
    bool isNarrow() const { return m_narrow; }

private:
    class Column;
    class Table;

    void buildRows();
    // Moves the table's column into the scroller (narrow) or back; the scroller when narrow.
    HorizontalScroller *setNarrow(bool narrow, QWidget *column);

    QList<MostPlayedHeroModel> m_heroes;
    PerfPanelHeading *m_heading;
    Table *m_table;
    TableHeaderRow *m_header;
    QPointer<RevealGroup> m_group;
    QPointer<LazyList> m_list;
    QPointer<HorizontalScroller> m_scroller;
    bool m_narrow = false;
};

} // namespace kestrevan
