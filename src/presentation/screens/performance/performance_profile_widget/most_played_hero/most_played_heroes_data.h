#pragma once

#include "data/models/player_stats/most_played_hero_model.h"
#include "presentation/widgets/custom/custom_table/column_config.h"

#include <QList>
#include <QString>

class QWidget;

namespace kestrevan {

// The cells of the most played heroes table, one row per hero: the hero, average net worth, XPM,
// last hits and denies, the K/D/A as the service wrote it, and the average score.
class MostPlayedHeroesData {
public:
    MostPlayedHeroesData() = delete;

    // The six columns, left to right.
    static QList<ColumnConfig> columns();
    // For each hero, in order, the builder of its six cells.
    static QList<TableRowBuilder> rows(const QList<MostPlayedHeroModel> &heroes);
    static QList<QWidget *> cells(const MostPlayedHeroModel &hero);

    // Portrait, name and role icons.
    static QWidget *heroCell(const MostPlayedHeroModel &hero);
    // A figure centred in its cell, on one line cut with an ellipsis.
    static QWidget *number(const QString &text);

    // From 1000 up thousands with one decimal and "k" (the nearest tenth, a tie going up:
    // 15250 → "15.3k"); below, the number text (950 → "950.0").
    static QString formatNetWorth(double netWorth);
    // "145.2 / 8.0".
    static QString formatLhDn(double lastHits, double denies);
    // The hero's picture as a file to open; empty for an unknown hero or one without a path.
    static QString heroIconFile(qint64 heroId);
};

} // namespace kestrevan
