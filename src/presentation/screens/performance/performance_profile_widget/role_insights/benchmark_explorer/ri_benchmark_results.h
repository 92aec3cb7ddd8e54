#pragma once

#include "data/models/role_insights/benchmark_brackets.h"
#include "data/models/role_insights/benchmark_summary.h"
#include "data/models/role_insights/role_insights_enums.h"

#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>

namespace kestrevan {

class DisplayText;
class PerfEyebrow;
class RevealGroup;
class RiStatTile;

struct RiBenchmarkResultsInputs {
    RiBenchmarkByDuration byDuration;
    int heroId = 0;
    RiRole role = RiRole::carry;
    QSet<QString> goalStats;
    QString bracket;
    std::optional<RiBracketReason> reason;
};

// The hero's display name: the hero table's "hero_name", else "Hero <id>".
QString riExplorerHeroName(int heroId);

// The explorer's data state: the hero · role line with the games in the bracket, the legend, one
// tile per stat the role tracks (staggered in) and the closing note.
class RiBenchmarkResults : public QWidget {
    Q_OBJECT

public:
    static constexpr double kNoteMaxWidth = 560;
    static inline const QString kNote = QStringLiteral(
        "The big number is the bar most of this hero's games are judged against. The bands show how that bar "
        "shifts from a slow game to a snowballing one, lowest to highest.");

    explicit RiBenchmarkResults(RiBenchmarkResultsInputs inputs, QWidget *parent = nullptr);

    // The benchmark stats the role has a goal category for, in display order.
    static QStringList statsFor(RiRole role);
    // The sum of the buckets' numeric "total_games", cut to an integer.
    static qint64 totalGames(const RiBenchmarkByDuration &byDuration);

    QString headingText() const;
    // Hidden when the file holds no games.
    bool showsGamesLine() const;
    QString gamesText() const;
    QList<RiStatTile *> tiles() const { return m_tiles; }
    RevealGroup *tileReveal() const { return m_reveal; }

private:
    RiBenchmarkResultsInputs m_inputs;
    PerfEyebrow *m_heading;
    QWidget *m_gamesLine;
    DisplayText *m_gamesCount;
    QList<RiStatTile *> m_tiles;
    RevealGroup *m_reveal;
};

} // namespace kestrevan
