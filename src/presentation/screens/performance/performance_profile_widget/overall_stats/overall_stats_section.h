#pragma once

#include <QWidget>

namespace kestrevan {

class DisplayText;
class PerfMeter;

// What the profile screen hands the stats section.
struct OverallStatsData {
    // The screen's section key, put on the tiles row.
    QString summaryKey{};
    // The trend chart as the screen built it; the section takes it as its child.
    QWidget *chart = nullptr;
    int matchCount = 0;
    // Percent, 0 … 100.
    double winRate = 0;
    int wins = 0;
    int losses = 0;
    // "W3", "L2"; empty when unknown.
    QString currentStreak{};
    // Empty when unknown.
    QString avgDuration{};
};

// The "Overall stats" panel: the heading, the trend chart, a hairline and three tiles of equal
// width and height (win rate, current streak, average game duration) between vertical hairlines.
class OverallStatsSection : public QWidget {
    Q_OBJECT

public:
    static inline const QString kNone = QStringLiteral("—");

    explicit OverallStatsSection(OverallStatsData data, QWidget *parent = nullptr);

    // "All roles", or "Last n matches, all roles".
    static QString headingTitle(int matchCount);
    // The win rate rounded to whole percent.
    static QString winRateText(double winRate);
    // Green from 50 %, red below; the unrounded rate decides.
    static QRgb winRateColor(double winRate);
    // The streak text upper-cased begins with W.
    static bool isWinningStreak(const QString &streak);

    DisplayText *winRateFigure() const { return m_winRate; }
    DisplayText *streakFigure() const { return m_streak; }
    DisplayText *durationFigure() const { return m_duration; }
    PerfMeter *winRateMeter() const { return m_meter; }
    QWidget *tilesRow() const { return m_tiles; }

private:
    // A vertical hairline with 20 px on each side.
    class ColumnGap;

    QWidget *winRateTile();
    QWidget *streakTile();
    QWidget *durationTile();
    static QWidget *tile(const QString &eyebrow, QWidget *content);
    static DisplayText *figure(const QString &text, QRgb color);

    OverallStatsData m_data;
    DisplayText *m_winRate = nullptr;
    DisplayText *m_streak = nullptr;
    DisplayText *m_duration = nullptr;
    PerfMeter *m_meter = nullptr;
    QWidget *m_tiles = nullptr;
};

} // namespace kestrevan
