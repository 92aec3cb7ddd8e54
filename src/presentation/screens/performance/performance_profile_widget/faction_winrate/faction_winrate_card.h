#pragma once

#include "core/theme/text_style.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace kestrevan {

class LiquidSphere;

// One run of text in a faction box, in a style read when laid out and painted.
struct FactionRun {
    QString text;
    std::function<TextStyle()> style;
};

// The card's small boxes: a padding in the scaler's units (width × height), a fill, a hairline
// border and radius 2 px, holding text runs. Spread: the first run at the start and the last at the
// end, each centred vertically. Otherwise the runs follow one another on one baseline, centred.
class FactionBox : public QWidget {
    Q_OBJECT

public:
    FactionBox(QSizeF padding, QRgb fill, QRgb border, QList<FactionRun> runs, bool spread, QWidget *parent = nullptr);

    // The texts as they stand, from the start edge.
    QStringList texts() const;
    QList<TextStyle> styles() const;
    QRgb fill() const { return m_fill; }
    QRgb border() const { return m_border; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QMarginsF padding() const;

    QSizeF m_padding;
    QRgb m_fill;
    QRgb m_border;
    QList<FactionRun> m_runs;
    bool m_spread;
};

// A count with its label: the label first, or the value first when `reversed`.
class FactionChip final : public FactionBox {
    Q_OBJECT

public:
    FactionChip(const QString &label, int value, QRgb color, bool reversed, QWidget *parent = nullptr);
    QRgb color() const { return m_color; }

private:
    QRgb m_color;
};

// A side's match count, in neutral white.
class MatchesChip final : public FactionBox {
    Q_OBJECT

public:
    MatchesChip(int count, bool labelFirst, QWidget *parent = nullptr);
};

// The total in the card's header: the count, then "  MATCHES".
class MatchesPill final : public FactionBox {
    Q_OBJECT

public:
    explicit MatchesPill(int count, QWidget *parent = nullptr);
};

// One side: the sphere over the side's name, beside a column of the wins, losses and matches
// chips. Radiant has the sphere on the start side; Dire mirrors it, so both spheres sit at the
// card's outer edges.
class FactionTile final : public QWidget {
    Q_OBJECT

public:
    FactionTile(const QString &name, QRgb lightColor, QRgb color, int winRate, int wins, int losses, int matches,
                bool isRadiant, QWidget *parent = nullptr);

    LiquidSphere *sphere() const { return m_sphere; }
    FactionBox *label() const { return m_label; }
    FactionChip *winsChip() const { return m_wins; }
    FactionChip *lossesChip() const { return m_losses; }
    MatchesChip *matchesChip() const { return m_matches; }
    QWidget *sphereColumn() const { return m_sphereColumn; }
    QWidget *chipColumn() const { return m_chipColumn; }

private:
    LiquidSphere *m_sphere;
    FactionBox *m_label;
    FactionChip *m_wins;
    FactionChip *m_losses;
    MatchesChip *m_matches;
    QWidget *m_sphereColumn;
    QWidget *m_chipColumn;
};

// The profile's faction win-rate panel: "Faction Winrate" with the total in a pill, over the
// Radiant and Dire tiles side by side. Win rates are whole percents, as the screen truncated them.
class FactionWinrateCard final : public QWidget {
    Q_OBJECT

public:
    FactionWinrateCard(int radiantWinRate, int direWinRate, int radiantWins, int radiantLosses, int direWins,
                       int direLosses, QWidget *parent = nullptr);

    FactionTile *radiantTile() const { return m_radiant; }
    FactionTile *direTile() const { return m_dire; }
    MatchesPill *pill() const { return m_pill; }

private:
    FactionTile *m_radiant;
    FactionTile *m_dire;
    MatchesPill *m_pill;
};

} // namespace kestrevan
