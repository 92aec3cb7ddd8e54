#pragma once

#include "data/models/coach_roles.h"
#include "presentation/widgets/pga_v3/debrief/pga_debrief_facts.h"

#include <QWidget>

namespace kestrevan {

class PgaV3HeroPortrait;
class PgaV3Pill;

// The player's side as a pill: "Radiant" green, "Dire" red; none without a side.
class DebriefTeamChip {
public:
    static PgaV3Pill *create(PgaDebriefTeam team, QWidget *parent = nullptr);
};

// One centred stat: its value over its label.
class DebriefStatTile final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kGap = 4;

    // Takes over `value`.
    DebriefStatTile(const QString &label, QWidget *value, QWidget *parent = nullptr);
    // A value given as text, in the large numeric style, scaled down to fit.
    DebriefStatTile(const QString &label, const QString &value, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    QWidget *value() const { return m_value; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_label;
    QWidget *m_value;
};

// Kills / deaths / assists as one line, the slashes muted.
class DebriefKda final : public QWidget {
    Q_OBJECT

public:
    DebriefKda(qint64 kills, qint64 deaths, qint64 assists, QWidget *parent = nullptr);

    QString text() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_parts;
};

// The score line and "VICTORY" or "DEFEAT" in a box of the result's colour.
class DebriefWinLossBadge final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kVictory = QStringLiteral("VICTORY");
    static inline const QString kDefeat = QStringLiteral("DEFEAT");

    DebriefWinLossBadge(bool won, qint64 ownScore, qint64 enemyScore, QWidget *parent = nullptr);

    // "31 : 18".
    QString scoreLine() const;
    QString word() const { return m_won ? kVictory : kDefeat; }
    QRgb color() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_won;
    qint64 m_own;
    qint64 m_enemy;
};

// The hero strip, 72 px tall: portrait, name, role and side; K/D/A and match time; the result.
class DebriefHeroStrip final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kHeight = 72;
    static constexpr double kPartGap = 16;
    static constexpr double kTileGap = 10;

    struct Inputs {
        QString heroName;
        qint64 heroId = 0;
        CoachRole role = CoachRole::carry;
        qint64 kills = 0;
        qint64 deaths = 0;
        qint64 assists = 0;
        QString durationText;
        PgaDebriefTeam team = PgaDebriefTeam::none;
        bool won = false;
        qint64 ownScore = 0;
        qint64 enemyScore = 0;
    };

    explicit DebriefHeroStrip(const Inputs &inputs, QWidget *parent = nullptr);

    // "CARRY", "SOFT SUPPORT".
    static QString roleShortName(CoachRole role);

    PgaV3HeroPortrait *portrait() const { return m_portrait; }
    PgaV3Pill *teamChip() const { return m_teamChip; }
    DebriefWinLossBadge *badge() const { return m_badge; }
    QList<DebriefStatTile *> tiles() const { return m_tiles; }
    QString roleText() const { return m_roleText; }

private:
    PgaV3HeroPortrait *m_portrait;
    PgaV3Pill *m_teamChip = nullptr;
    DebriefWinLossBadge *m_badge;
    QList<DebriefStatTile *> m_tiles;
    QString m_roleText;
};

} // namespace kestrevan
