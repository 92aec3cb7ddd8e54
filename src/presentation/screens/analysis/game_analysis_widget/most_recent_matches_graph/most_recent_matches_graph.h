#pragma once

#include "data/models/game_analysis/game_analysis_match_model.h"
#include "data/models/game_analysis/game_analysis_recent20_model.h"
#include "presentation/screens/analysis/game_analysis_widget/most_recent_matches_graph/most_recent_matches_line_chart.h"

#include <QList>
#include <QWidget>

#include <optional>

namespace kestrevan {

class CustomContainer;
class DisplayText;
class GameAnalysisProvider;
class RecentMatchesAxisTitle;

// What the graph shows, from the match-history provider's held first page (all absent without one).
struct MostRecentMatchesGraphInputs {
    std::optional<qint64> failedCount;
    std::optional<qint64> pendingCount;
    std::optional<GameAnalysisRecent20Model> recent20;
    // The first page's matches without those whose replay was never recorded, in the page's order.
    std::optional<QList<GameAnalysisMatchModel>> recentMatches;

    static MostRecentMatchesGraphInputs of(const GameAnalysisProvider &provider);
};

// One figure of the results row: a value over its label.
struct RecentMatchesFigure {
    QString value;
    QString label;
    // The value's colour; the type's own when unset.
    std::optional<QRgb> color;

    friend bool operator==(const RecentMatchesFigure &, const RecentMatchesFigure &) = default;
};

// The match-history tab's panel of recent results: the title with the number of recent matches,
// the win rate, wins, losses and the pending and failed counts, the chart of the recent matches'
// scores (newest last) under its turned axis title, and the legend of the dot colours. It keeps
// nothing between builds: the screen hands it new inputs on every build.
class MostRecentMatchesGraph final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kAxisTitle = QStringLiteral("Kestrevan score");
    // Scaled units.
    static constexpr double kTitleSize = 21;
    static constexpr double kTitleGap = 12;   // height
    static constexpr double kFigureGap = 24;  // width
    static constexpr double kChartGap = 32;   // height
    static constexpr double kAxisTitleGap = 8; // width
    static constexpr double kLegendGap = 16;  // height
    static constexpr double kLegendDot = 12;
    static constexpr double kLegendTextGap = 8; // width
    static constexpr double kLegendEntryGap = 24; // width
    // Logical pixels.
    static constexpr double kLegendRing = 2;

    MostRecentMatchesGraph(MostRecentMatchesGraphInputs inputs, RecentMatchOpen open, QWidget *parent = nullptr);

    // The screen's rebuild.
    void setInputs(MostRecentMatchesGraphInputs inputs);
    const MostRecentMatchesGraphInputs &inputs() const { return m_inputs; }

    // "Most Recent " + the number of recent matches (left out when there are none) + " Games".
    static QString titleText(const std::optional<QList<GameAnalysisMatchModel>> &recentMatches);
    // The results row, divider left out; a count absent, 0 or negative leaves its figure out.
    static QList<RecentMatchesFigure> figures(const MostRecentMatchesGraphInputs &inputs);
    // The recent matches as the chart plots them: the page's last match first.
    static std::optional<QList<GameAnalysisMatchModel>> chartMatches(const MostRecentMatchesGraphInputs &inputs);

    CustomContainer *panel() const { return m_panel; }
    MostRecentMatchesLineChart *chart() const { return m_chart; }
    DisplayText *title() const { return m_title; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    QWidget *figuresRow() const;
    void layoutChartRow();
    QWidget *legendRow() const;

    MostRecentMatchesGraphInputs m_inputs;
    QWidget *m_content = nullptr;
    CustomContainer *m_panel = nullptr;
    DisplayText *m_title = nullptr;
    QWidget *m_chartRow = nullptr;
    RecentMatchesAxisTitle *m_axisTitle = nullptr;
    MostRecentMatchesLineChart *m_chart = nullptr;
};

// A circle of the legend, optionally ringed.
class RecentMatchesLegendDot final : public QWidget {
    Q_OBJECT

public:
    RecentMatchesLegendDot(QRgb color, bool ring, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRgb m_color;
    bool m_ring;
};

// A painted line of the graph: the rule between its figures.
class RecentMatchesRule final : public QWidget {
    Q_OBJECT

public:
    explicit RecentMatchesRule(QRgb color, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRgb m_color;
};

// The chart's axis title, turned a quarter counter-clockwise (read bottom to top).
class RecentMatchesAxisTitle final : public QWidget {
    Q_OBJECT

public:
    explicit RecentMatchesAxisTitle(QString text, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

} // namespace kestrevan
