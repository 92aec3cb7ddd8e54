/*
 * Places tiles and the most played row and paints the ground and hairlines behind them. Measuring
 * and placing share one path: arrange and heightFor both go through layOut, which calls tileRow
 * for each row, and the apply flag decides whether widgets move. An applied pass also rebuilds the
 * hairline list that paintEvent draws.
 */
#include "presentation/screens/analysis/game_analysis_widget/game_review_header/game_review_band.h"

#include "core/theme/match_history_styles.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/custom_table/table_cells.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kestrevan {

QList<int> GameReviewBand::oneRowWeights()
{
    return {12, 17, 10, 21, 9, 9};
}

QList<QList<int>> GameReviewBand::twoRowWeights()
{
    // Both rows carry the same weights, so their upright hairlines line up.
    return {{21, 17, 10}, {21, 17, 10}};
}

GameReviewBand::GameReviewBand(QList<QWidget *> tiles, QWidget *mostPlayed, QWidget *parent)
    : Arranged<QWidget>(parent), m_tiles(std::move(tiles)), m_mostPlayed(mostPlayed)
{
    setObjectName(QStringLiteral("ga-header-band"));
    for (QWidget *tile : m_tiles)
        tile->setParent(this);
    m_mostPlayed->setParent(this);
}

void GameReviewBand::setSixInRow(bool sixInRow)
{
    // The header sets this on each applied layout, so an unchanged value must not arrange the band
    // again.
    if (sixInRow == m_sixInRow)
        return;
    m_sixInRow = sixInRow;
    updateGeometry();
    arrange(width(), true);
    update();
}

void GameReviewBand::setFillHeight(bool fill)
{
    if (fill == m_fillHeight)
        return;
    // No updateGeometry is needed here: layOut returns the natural height whatever this flag says.
    m_fillHeight = fill;
    arrange(width(), true);
}

QList<QList<int>> GameReviewBand::tileRows(bool sixInRow)
{
    if (sixInRow)
        return {{0, 1, 2, 3, 4, 5}};
    return {{0, 1, 2}, {3, 4, 5}};
}

int GameReviewBand::preferredWidth() const
{
    int width = 0;
    for (QWidget *tile : m_tiles)
        width += tile->sizeHint().width() + 1;
    return std::max(width, m_mostPlayed->sizeHint().width());
}

int GameReviewBand::tileRow(const QList<int> &indexes, const QList<int> &weights, int top, int width,
                            bool apply) const
{
    const QList<std::pair<int, int>> spans = flexSpans(weights, width);
    int height = 0;
    for (int i = 0; i < indexes.size(); ++i)
        height = std::max(height, preferredHeight(m_tiles[indexes[i]], spans[i].second));
    if (apply) {
        for (int i = 0; i < indexes.size(); ++i) {
            // A hairline stands before every tile but the first, inside the tile's share.
            const int divider = i > 0 ? 1 : 0;
            // For a later tile whose span starts at 120 and is 170 wide, the hairline takes x =
            // 120 and the tile gets x = 121 and width 169.
            m_tiles[indexes[i]]->setGeometry(spans[i].first + divider, top, spans[i].second - divider, height);
            if (divider)
                m_hairlines.append(QRect(spans[i].first, top, 1, height));
        }
    }
    return height;
}

int GameReviewBand::arrange(int width, bool apply) const
{
    return layOut(width, m_sixInRow, apply);
}

int GameReviewBand::layOut(int width, bool sixInRow, bool apply) const
{
    // A measuring pass must leave the list alone, since paintEvent still draws from it.
    if (apply)
        m_hairlines.clear();
    const QList<QList<int>> rows = tileRows(sixInRow);
    const QList<QList<int>> weights = sixInRow ? QList<QList<int>>{oneRowWeights()} : twoRowWeights();
    int y = 0;
    for (int r = 0; r < rows.size(); ++r) {
        y += tileRow(rows[r], weights[r], y, width, apply);
        if (apply)
            m_hairlines.append(QRect(0, y, width, 1));
        y += 1;
    }
    const int natural = preferredHeight(m_mostPlayed, width);
    int rowHeight = natural;
    // With the band 200 high, y at 131 and a natural height of 44, the row gets 69.
    if (apply && m_fillHeight)
        rowHeight = std::max(natural, height() - y);
    if (apply)
        m_mostPlayed->setGeometry(0, y, width, rowHeight);
    // The natural height is returned even when the row was stretched, so measuring and applied
    // passes agree.
    return y + natural;
}

void GameReviewBand::paintEvent(QPaintEvent *)
{
    const GameReviewHeaderStyle &st = gameReviewHeaderStyle();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath ground;
    ground.addRoundedRect(QRectF(rect()), zoomed(kRadius), zoomed(kRadius));
    painter.fillPath(ground, QColor::fromRgba(st.bandFill));
    for (const QRect &line : m_hairlines)
        painter.fillRect(line, QColor::fromRgba(st.hairline));
}

} // namespace kestrevan
