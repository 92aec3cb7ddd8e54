/*
 * Shows one table row that leaves the measuring and placing of its cells to `m_cells` and keeps
 * just a hover flag of its own, set by enter and leave events and read by paintEvent().
 */
#include "presentation/screens/performance/performance_profile_widget/most_played_hero/most_played_hero_row.h"

#include "core/theme/table_styles.h"

#include <QPainter>

namespace kestrevan {

namespace {

QList<int> flexOf(const QList<ColumnConfig> &columns)
{
    QList<int> flex;
    for (const ColumnConfig &column : columns)
        flex.append(column.flex);
    return flex;
}

} // namespace

MostPlayedHeroRow::MostPlayedHeroRow(const QList<ColumnConfig> &columns, QList<QWidget *> cells, QWidget *parent)
    : Arranged<QWidget>(parent), m_cells(this, flexOf(columns), kPadding)
{
    setObjectName(QStringLiteral("most-played-hero-row"));
    m_cells.setCells(std::move(cells));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The row's height comes from arrange() for a given width, and this flag tells a parent layout
    // to ask for it.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void MostPlayedHeroRow::paintEvent(QPaintEvent *)
{
    const MostPlayedHeroesStyle &st = mostPlayedHeroesStyle();
    QPainter painter(this);
    paintTableRowGround(painter, rect(), st.divider, m_hovered ? std::optional<QRgb>(st.hover) : std::nullopt);
}

void MostPlayedHeroRow::enterEvent(QEnterEvent *event)
{
    Arranged<QWidget>::enterEvent(event);
    setHovered(true);
}

void MostPlayedHeroRow::leaveEvent(QEvent *event)
{
    Arranged<QWidget>::leaveEvent(event);
    setHovered(false);
}

void MostPlayedHeroRow::setHovered(bool hovered)
{
    // Repaints are asked for on a real change of state, not on a repeated event.
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    update();
}

} // namespace kestrevan
