#pragma once

#include "presentation/widgets/common/arranged.h"

#include <QList>
#include <QWidget>

namespace kestrevan {

// The header's band of six tiles and the most played row: the tiles in one row of six or two rows
// of three at their flex weights, each row as high as its highest tile and underlined by a
// hairline, with a hairline between neighbouring tiles; the most played row below, filling the
// rest when the band is made taller than it needs.
class GameReviewBand final : public Arranged<QWidget> {
    Q_OBJECT

public:
    static constexpr double kRadius = 2;

    // Weights of the six tiles in one row, and of the two rows of three.
    static QList<int> oneRowWeights();
    static QList<QList<int>> twoRowWeights();

    GameReviewBand(QList<QWidget *> tiles, QWidget *mostPlayed, QWidget *parent = nullptr);

    void setSixInRow(bool sixInRow);
    bool isSixInRow() const { return m_sixInRow; }
    // Lets the most played row fill whatever height the band is given beyond its own.
    void setFillHeight(bool fill);

    const QList<QWidget *> &tiles() const { return m_tiles; }
    const QList<QRect> &hairlines() const { return m_hairlines; }
    QWidget *mostPlayed() const { return m_mostPlayed; }
    // The rows of tile indexes with six in a row or not.
    static QList<QList<int>> tileRows(bool sixInRow);
    // The band's own height at `width` with six in a row or not.
    int heightFor(int width, bool sixInRow) const { return layOut(width, sixInRow, false); }

protected:
    int preferredWidth() const override;
    int arrange(int width, bool apply) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    int layOut(int width, bool sixInRow, bool apply) const;
    // One row of tiles across `width` at `top`; returns its height.
    int tileRow(const QList<int> &indexes, const QList<int> &weights, int top, int width, bool apply) const;

    QList<QWidget *> m_tiles;
    QWidget *m_mostPlayed;
    bool m_sixInRow = false;
    bool m_fillHeight = false;
    // Where the hairlines go, kept by the last applied arrangement for painting.
    mutable QList<QRect> m_hairlines;
};

} // namespace kestrevan
