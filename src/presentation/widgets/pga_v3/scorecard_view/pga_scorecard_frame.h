#pragma once

#include "presentation/widgets/common/arranged.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace kestrevan {

class DisplayText;

// How many cells each row of a grid holds: `count` cells over the fewest rows of at most
// `columns`, spread as evenly as possible with the fuller rows first (7 in 3 is 3, 2, 2). No rows
// for a count below 1; a column count below 1 counts as 1.
std::vector<int> scGridRowSizes(int count, int columns);

// The frame of one Scorecard section: the title and, beside it on the same bottom edge, the
// wrapping description; a hairline 10 px below; then, 16 px further, the content at full width.
class PgaScorecardSectionShell : public Arranged<QWidget> {
    Q_OBJECT

public:
    static constexpr double kTitleGap = 16;
    static constexpr double kRuleGap = 10;
    static constexpr double kRuleHeight = 1;
    static constexpr double kContentGap = 16;

    // Takes `child` over.
    PgaScorecardSectionShell(const QString &title, const QString &description, QWidget *child,
                             QWidget *parent = nullptr);

    DisplayText *titleText() const { return m_title; }
    DisplayText *descriptionText() const { return m_description; }
    QWidget *child() const { return m_child; }
    // The hairline, in this widget's coordinates.
    QRect ruleRect() const;

protected:
    int preferredWidth() const override;
    int arrange(int width, bool apply) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    DisplayText *m_title;
    DisplayText *m_description;
    QPointer<QWidget> m_child;
};

// Cells of equal width in rows of at most `maxColumns`, 12 px apart both ways: as many columns as
// keep every cell at least `minColumnWidth` wide (at worst one). A short row spreads its cells over
// the full width. With `equalHeights` the cells of a row are as tall as its tallest; otherwise
// each keeps its own height at the row's top. Nothing shows without children.
class PgaScorecardResponsiveGrid final : public Arranged<QWidget> {
    Q_OBJECT

public:
    static constexpr double kGap = 12;

    // Takes the children over.
    PgaScorecardResponsiveGrid(int maxColumns, double minColumnWidth, QList<QWidget *> children,
                               bool equalHeights, QWidget *parent = nullptr);

    // The column count at `width` (design pixels at zoom 1).
    static int columnsFor(double width, int maxColumns, double minColumnWidth);

    int maxColumns() const { return m_maxColumns; }
    double minColumnWidth() const { return m_minColumnWidth; }
    bool equalHeights() const { return m_equalHeights; }
    QList<QWidget *> cells() const;

protected:
    int preferredWidth() const override;
    int arrange(int width, bool apply) const override;

private:
    int m_maxColumns;
    double m_minColumnWidth;
    QList<QPointer<QWidget>> m_children;
    bool m_equalHeights;
};

// Where `count` boxes of equal width stand in a row `width` wide with `gap` between them: each
// box's left edge and width, in whole pixels, the last one ending exactly at `width`.
QList<std::pair<int, int>> scEqualCells(int count, int width, int gap);

} // namespace kestrevan
