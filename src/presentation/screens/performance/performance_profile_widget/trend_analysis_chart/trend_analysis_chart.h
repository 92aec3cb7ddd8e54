#pragma once

#include "core/theme/trend_analysis_styles.h"
#include "core/trend_chart/dot_position_settler.h"
#include "core/trend_chart/trend_axis.h"
#include "core/trend_chart/trend_chart_rules.h"
#include "presentation/screens/performance/performance_profile_widget/trend_analysis_chart/trend_axis_painters.h"
#include "presentation/screens/performance/performance_profile_widget/trend_analysis_chart/trend_hover_tooltip.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace kestrevan {

class CustomContainer;
class CustomHoverContainer;
class LineChart;
class PGADetailProvider;
class PerfChip;
class PerformanceProvider;
class SweepRelay;
class TrendRangeField;
struct LineChartData;

// What the chart borrows from the provider tree: the analysis provider whose trend statuses the
// dots and tooltips show, and the profile provider's trend refetch, read only when it is called.
struct TrendChartProviders {
    QPointer<PGADetailProvider> pga;
    std::function<void(int limit)> updateTrendData;

    // `PerformanceProvider::updateTrendData`, as long as the provider lives.
    static TrendChartProviders of(PGADetailProvider *pga, PerformanceProvider *performance);
};

// The profile's trend card: the chosen metric of the recent matches as a line whose coached
// stretches are solid blue and the others dashed slate, over its own y axis, x axis, dashed frame,
// caption and legend, with metric chips and a range field above it. Hovering a point shows that
// match's tooltip. A change of range asks the profile provider for that many rows; the analysis
// provider is asked for the status of every listed match and redraws the chart as statuses arrive.
// Without rows to show the chart is empty: no card, no controls.
class TrendAnalysisChart final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kMetricTabPrefix = QStringLiteral("trend-metric-tab-");
    static inline const QString kTitleIcon = QStringLiteral(":/assets/icons/arrow_trending.svg");
    static inline const QString kSubtitle = QStringLiteral("Performance trends over the last games");
    // The plot: a share of the window's height within bounds, and the card's width less the axis.
    static constexpr double kPlotHeightShare = 0.42;
    static constexpr double kMinPlotHeight = 220;
    static constexpr double kMaxPlotHeight = 380;
    static constexpr double kPlotWidthInset = 85;
    static constexpr int kInitialTrendCount = 20;
    static constexpr double kHoverTargetSize = 30;
    static constexpr double kTooltipWidth = 220;
    static constexpr double kChipHeight = 36;
    // Room round the plot for glows and hover targets that reach past its edges.
    static constexpr double kPlotBleed = 24;
    // Lengths of the layout (fixed pixels unless named as units).
    static constexpr double kHeaderGap = 40;
    static constexpr double kAxisTitleGap = 10;
    static constexpr double kTickLabelStrip = 24;
    static constexpr double kTickLabelHeight = 14;
    static constexpr double kTickGap = 2.5;
    static constexpr double kTickMarks = 8;
    static constexpr double kXLabelStrip = 50;
    static constexpr double kXLabelWidth = 24;
    static constexpr double kXLabelTop = 2;
    static constexpr double kCaptionGap = 10;
    static constexpr double kLegendGap = 8;      // height units
    static constexpr double kLegendDot = 8;
    static constexpr double kLegendTextGap = 4;  // width units
    static constexpr double kLegendGroupGap = 24; // width units
    static constexpr double kTitleIconWidth = 16;
    static constexpr double kChipGap = 8;        // width units
    static constexpr double kControlsGap = 12;   // width units
    static constexpr double kStackedControlsGap = 32; // units

    TrendAnalysisChart(QList<TrendRow> rows, TrendChartProviders providers, QWidget *parent = nullptr);
    ~TrendAnalysisChart() override;

    // The value key of a metric's chip: "trend-metric-tab-" and the label.
    static QString metricTabKey(const QString &label);
    static double plotHeightFor(double windowHeight);
    static double plotWidthFor(double availableWidth);

    // New rows from the screen. A new list of match ids (or a new order) moves the points and asks
    // for their statuses; the same ids only redraw.
    void setRows(QList<TrendRow> rows);
    const QList<TrendRow> &rows() const { return m_rows; }

    // A tap on a metric chip, and a choice in the range field (none: closed without one).
    void selectMetric(const QString &label);
    void chooseRange(const std::optional<QString> &value);

    QString selectedMetric() const { return m_selectedMetric; }
    QString selectedRange() const { return m_selectedRange; }
    QStringList matchIds() const { return m_matchIds; }
    bool trendFetchRequested() const { return m_trendFetchRequested; }
    // The rows in view, the x positions and the y axis of the current build.
    QList<TrendRow> visibleRows() const;
    int positionCount() const;
    TrendYAxis yAxis() const;
    // The texts of the y tick labels (bottom up) and of the labelled x positions, as drawn.
    QStringList yTickLabels() const;
    QStringList xLabels() const;

    CustomContainer *card() const { return m_card; }
    QList<PerfChip *> metricChips() const { return m_chips; }
    TrendRangeField *rangeField() const { return m_rangeField; }
    LineChart *lineChart() const { return m_lineChart; }
    // The framed plot with its bleed; the plot itself starts `kPlotBleed` in.
    QWidget *plotArea() const { return m_plotArea; }
    QSizeF plotSize() const { return m_plotSize; }
    const DotPositionSettler &dots() const { return m_dots; }
    QList<CustomHoverContainer *> hoverTargets() const;
    // The analysis status of one row's match, as the dots and tooltips show it.
    std::optional<PgaTrendStatus> statusFor(const TrendRow &row) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class TrendChartBody;
    struct Layout;

    void build();
    void buildChips();
    LineChartData lineChartData(const QList<TrendRow> &visible, int n, const TrendYAxis &axis);
    void buildHoverTargets(const QList<TrendRow> &visible, QSizeF plotSize);
    void preloadPgaStatuses();
    void onDotPositionCaptured(int index, QPointF offset);
    void onSettled();
    Layout layoutFor(double width) const;
    void layoutBody();
    void paintBody(QPainter &painter);
    double windowHeight() const;
    bool isDesktop() const;

    TrendAnalysisChartStyle m_style;
    QList<TrendRow> m_rows;
    TrendChartProviders m_providers;
    QString m_selectedMetric;
    QString m_selectedRange;
    bool m_trendFetchRequested = false;
    QStringList m_matchIds;
    DotPositionSettler m_dots;
    SweepRelay *m_metricRelay = nullptr;

    CustomContainer *m_card = nullptr;
    QWidget *m_body = nullptr;
    QList<PerfChip *> m_chips;
    TrendRangeField *m_rangeField = nullptr;
    PainterView<YAxisTicksPainter> *m_yTicks = nullptr;
    PainterView<XAxisTicksPainter> *m_xTicks = nullptr;
    QWidget *m_plotArea = nullptr;
    PainterView<DashedFramePainter> *m_frame = nullptr;
    LineChart *m_lineChart = nullptr;
    QList<QPointer<CustomHoverContainer>> m_hoverTargets;
    // What the hover targets were built from, so an unchanged build keeps them (and an open card).
    QList<std::pair<QPointF, TrendHoverFields>> m_hoverSignature;
    QSizeF m_plotSize;
};

} // namespace kestrevan
