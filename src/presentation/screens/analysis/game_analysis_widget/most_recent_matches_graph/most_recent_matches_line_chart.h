#pragma once

#include "data/models/game_analysis/game_analysis_match_model.h"
#include "presentation/screens/analysis/game_analysis_widget/most_recent_matches_graph/most_recent_zero_point_painters.h"
#include "presentation/widgets/custom/pressable_widget.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace kestrevan {

class CustomHoverContainer;
class LineChart;
struct LineChartData;

// Goes to a location of the application (the router's `go`).
using RecentMatchOpen = std::function<void(const QString &location)>;

// Where one point's mark and pointer target go, in the chart view's frame (W × H, the plot
// starting 49 in and ending 40 above the bottom).
struct RecentMatchPointTarget {
    QPointF centre;
    MostRecentZeroPointDotPainter dot;
    // The chart leaves this point undotted (the first point, or a score of exactly 0): a mark draws it.
    bool marked = false;
};

// The invisible square over one point: it shows the match card while the pointer is over it and
// opens the match when clicked.
class RecentMatchTarget final : public PressableWidget {
    Q_OBJECT

public:
    explicit RecentMatchTarget(std::function<void()> onTap, QWidget *parent = nullptr);

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;

private:
    std::function<void()> m_onTap;
};

// The recent matches' product scores on the line-chart component, one point per match at
// x = 1, 2, … on fixed axes (x 1 to 20, y 0 to 10), coloured by result and ringed while the
// analysis is pending or failed, with a dashed grid, its own axes and side labels. Over each point
// lies a pointer target that shows the match card and opens the match's analysis on a click.
class MostRecentMatchesLineChart final : public QWidget {
    Q_OBJECT

public:
    // Logical pixels.
    static constexpr double kHeight = 250;
    static constexpr double kLeftReserved = 49;
    static constexpr double kBottomReserved = 40;
    static constexpr double kTargetSize = 20;
    static constexpr double kTooltipWidth = 220;
    static constexpr double kTickLength = 6;
    static constexpr double kLabelGap = 4; // scaled units
    static constexpr double kLabelHeight = 14;
    static constexpr double kLineWidth = 3;
    static constexpr double kSmoothness = 0.25;
    static constexpr double kDashOn = 3;
    static constexpr double kDashOff = 6;
    static constexpr double kMinX = 1;
    static constexpr double kMaxX = 20;
    static constexpr double kMaxY = 10;
    static constexpr double kYLabelInterval = 2;
    // Room above and right of the frame, so dots and marks on its top and right edges are not cut.
    static constexpr double kBleed = 12;

    MostRecentMatchesLineChart(std::optional<QList<GameAnalysisMatchModel>> matches, RecentMatchOpen open,
                               QWidget *parent = nullptr);
    ~MostRecentMatchesLineChart() override;

    // A rebuild with new matches.
    void setMatches(std::optional<QList<GameAnalysisMatchModel>> matches);
    const std::optional<QList<GameAnalysisMatchModel>> &matches() const { return m_matches; }

    // The chart's points: (i + 1, score) for the match at i, none left out, clamped or sorted.
    QList<QPointF> dataPoints() const;
    LineChartData chartData() const;
    // The marks and pointer targets for a frame of `width` × `height` (at UI zoom `zoom`).
    static QList<RecentMatchPointTarget> _buildHoverTargets(const std::optional<QList<GameAnalysisMatchModel>> &matches,
                                                           double width, double height, double zoom = 1);
    // Where a click on `match` goes: the match's analysis, only for an id of digits alone.
    static std::optional<QString> locationFor(const GameAnalysisMatchModel &match);
    // A click on the point at `index`.
    void openMatch(int index);

    // The frame: the view less the bleed.
    QRectF frame() const;
    LineChart *lineChart() const { return m_lineChart; }
    QList<CustomHoverContainer *> hoverTargets() const;
    QList<MostRecentZeroPointGlowPainter *> marks() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildTargets();

    std::optional<QList<GameAnalysisMatchModel>> m_matches;
    RecentMatchOpen m_open;
    LineChart *m_lineChart = nullptr;
    QList<QPointer<QWidget>> m_overlays;
    QList<QPointer<CustomHoverContainer>> m_targets;
    QList<QPointer<MostRecentZeroPointGlowPainter>> m_marks;
    // What the targets were built from, so an unchanged rebuild keeps them (and an open card).
    QByteArray m_targetSignature;
};

} // namespace kestrevan
