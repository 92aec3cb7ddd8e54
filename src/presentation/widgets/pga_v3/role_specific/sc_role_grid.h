#pragma once

#include "presentation/widgets/common/arranged.h"
#include "presentation/widgets/pga_v3/role_specific/sc_role_cards.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>

namespace kestrevan {

class DisplayText;
class ScCard;
class ScLabelWithTip;
class ScVerdictPill;

// A role card that holds one stat: the title (with a tip from the tile or its row), the value
// large in its verdict's colour with " / " and the benchmark and the verdict pill wrapping beside
// it, and the stat's caption, on the scorecard surface. No verdict bar.
class ScRoleTile final : public Arranged<QWidget> {
    Q_OBJECT

public:
    static constexpr double kInset = 16;
    static constexpr double kValueGap = 12;
    static constexpr double kItemGap = 10;
    static constexpr double kLineGap = 6;
    static constexpr double kCaptionGap = 6;
    static constexpr double kOutOfSize = 11;

    ScRoleTile(const QString &title, const std::optional<QString> &tooltip, ScKvInput row,
               QWidget *parent = nullptr);

    // The caption of `row` under `title`: its key's caption, else its label unless that is the
    // title in another case; "" for none.
    static QString captionFor(const QString &title, const ScKvInput &row);

    const ScKvInput &row() const { return m_row; }
    ScLabelWithTip *header() const { return m_header; }
    DisplayText *valueText() const { return m_value; }
    DisplayText *outOfText() const { return m_outOf; }
    ScVerdictPill *pill() const { return m_pill; }
    DisplayText *caption() const { return m_caption; }
    QRgb valueColor() const;

protected:
    int preferredWidth() const override;
    int arrange(int width, bool apply) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    ScKvInput m_row;
    ScLabelWithTip *m_header;
    QWidget *m_group;
    DisplayText *m_value;
    DisplayText *m_outOf = nullptr;
    ScVerdictPill *m_pill = nullptr;
    DisplayText *m_caption = nullptr;
};

// One role card at a number of inner columns: a tile for a single stat; otherwise a titled card
// whose rows (a titled block's first row under the block's sub-heading) are cut in order into
// runs that fill `columns` equal columns 24 px apart.
class ScRoleCard final : public Arranged<QWidget> {
    Q_OBJECT

public:
    static constexpr double kColumnGap = 24;

    ScRoleCard(const ScRoleCardSpec &spec, int columns, QWidget *parent = nullptr);

    // How many items each inner column holds: runs of ⌈items ÷ columns⌉ in order, an empty column
    // where there is no run (4 in 3 is 2, 2, 0). One column below 2 columns or 2 items.
    static std::vector<int> runSizes(int items, int columns);

    int columns() const { return m_columns; }
    // The tile, or null for a titled card.
    ScRoleTile *tile() const;
    // The titled card, or null for a tile.
    ScCard *card() const;
    // The inner columns' items in order (each a row, or a sub-heading over its row).
    QList<QList<QWidget *>> columnItems() const;

protected:
    int preferredWidth() const override;
    int arrange(int width, bool apply) const override;

private:
    int m_columns;
    QWidget *m_content;
};

// The role cards packed into rows of a 12-column grid with 12 px gutters; the mode follows the
// width, so a resize across 640 or 1100 packs again. Nothing shows without cards.
class ScRoleGrid final : public Arranged<QWidget> {
    Q_OBJECT

public:
    static constexpr double kGutter = 12;
    static constexpr int kGridColumns = 12;

    explicit ScRoleGrid(QList<ScRoleCardSpec> cards, QWidget *parent = nullptr);

    // thirds from 1100 design pixels, halves from 640, single below.
    static ScRoleGridMode modeFor(double width);
    // Each card's left edge and width in a row `width` wide: twelve units and eleven gutters fill
    // the width (a unit is never below 0), and a card of span s is s units and s − 1 gutters.
    static QList<std::pair<int, int>> boxesFor(const QList<ScRolePlacement> &row, int width, int gutter);

    const QList<ScRoleCardSpec> &cards() const { return m_cards; }
    // The packing at the current width.
    QList<QList<ScRolePlacement>> placements() const;
    // The card widget shown for card `index`, after the last layout.
    ScRoleCard *cardAt(int index) const;

protected:
    int preferredWidth() const override;
    int arrange(int width, bool apply) const override;

private:
    QList<QList<ScRolePlacement>> packFor(int width) const;
    // The card built for `index` at `columns` inner columns, kept for later layouts.
    ScRoleCard *cardFor(int index, int columns) const;

    QList<ScRoleCardSpec> m_cards;
    mutable QHash<std::pair<int, int>, ScRoleCard *> m_built;
    mutable QHash<int, ScRoleCard *> m_shown;
};

} // namespace kestrevan
