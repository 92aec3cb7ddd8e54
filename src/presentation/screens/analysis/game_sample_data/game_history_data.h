#pragma once

#include "core/theme/text_style.h"
#include "data/models/game_analysis/game_analysis_match_model.h"
#include "presentation/widgets/custom/custom_table/column_config.h"

#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace kestrevan {

// What one history row shows, prepared from its match.
struct GameHistoryRowValues {
    GameAnalysisMatchModel match;
    // The score is at or above the profile's average.
    bool atOrAboveAverage = false;
    // The portrait to open: the hero's picture or the fallback background.
    QString portraitPath;
    QString facet;
    bool won = false;
    QString netWorthText;
    QString scoreText;
    QString dateText;
    QString timeText;
};

// The match history table's rows: for each match its eight cells, in column order (hero, result,
// duration, K/D/A, net worth, coached, score, date and time). Texts from the service are shown
// as plain text.
class GameHistoryData {
public:
    GameHistoryData() = delete;

    static inline const QString kFallbackPortrait = QStringLiteral("assets/images/Background Image.png");

    // One builder per match, in order; `averageScore` is the profile's (none without statistics).
    static QList<TableRowBuilder> rows(const QList<GameAnalysisMatchModel> &matches,
                                       std::optional<double> averageScore);
    // The values a row shows.
    static GameHistoryRowValues prepare(const GameAnalysisMatchModel &match, std::optional<double> averageScore);
    // False when the difference is not a number.
    static bool isAtOrAboveAverage(double score, std::optional<double> averageScore);

    static TextStyle heroNameStyle();
    static TextStyle strongNumberStyle();

private:
    static QList<QWidget *> buildRow(const GameHistoryRowValues &values);

    static QWidget *heroCell(const GameHistoryRowValues &values);
    static QWidget *resultBadge(const GameHistoryRowValues &values);
    static QWidget *durationCell(const GameHistoryRowValues &values);
    static QWidget *kdaCell(const GameHistoryRowValues &values);
    static QWidget *netWorthCell(const GameHistoryRowValues &values);
    static QWidget *coachedCell(const GameHistoryRowValues &values);
    static QWidget *scoreCell(const GameHistoryRowValues &values);
    static QWidget *dateTimeCell(const GameHistoryRowValues &values);

    static QWidget *heroPortrait(const GameHistoryRowValues &values);
    static QWidget *heroNameLine(const GameHistoryRowValues &values);
};

} // namespace kestrevan
