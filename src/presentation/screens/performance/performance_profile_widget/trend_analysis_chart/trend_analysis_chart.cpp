/*
 * Builds the trend card: turns match rows into chart data, lays out the parts, paints the labels
 * and places hover targets over the dots. Changes of rows, metric, range, provider status or UI
 * scale all end in build(), which brings the child widgets in line with the current selection.
 * While painting, the dots report their positions to m_dots, whose callback runs build() again so
 * that the hover targets follow them. Child geometry and painted texts both come from layoutFor(),
 * so they line up only when computed for the same body width.
 */
#include "presentation/screens/performance/performance_profile_widget/trend_analysis_chart/trend_analysis_chart.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/chart_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "core/utils/string_extensions.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/screens/performance/performance_profile_widget/trend_analysis_chart/capturing_dot_painter.h"
#include "presentation/screens/performance/performance_profile_widget/trend_analysis_chart/trend_line_bars.h"
#include "presentation/screens/performance/performance_profile_widget/trend_analysis_chart/trend_range_field.h"
#include "presentation/widgets/common/responsive_context.h"
#include "presentation/widgets/custom/custom_container.h"
#include "presentation/widgets/custom/custom_hover_container.h"
#include "presentation/widgets/custom/line_chart/line_chart.h"
#include "presentation/widgets/custom/perf_chip.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/motion/sweep_relay.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace kestrevan {

using Rules = TrendChartRules;

// The card's content: painted texts and axes, laid out by the chart.
class TrendChartBody final : public QWidget {
public:
    // Starts without a parent and is handed to the card once the other parts exist. It keeps a
    // plain reference to the chart, so it must not outlive it.
    explicit TrendChartBody(TrendAnalysisChart &chart) : QWidget(nullptr), m_chart(chart)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override
    {
        // A body of zero width has no usable height, so the hint is then worked out for a width of
        // 800.
        const int w = width() > 0 ? width() : 800;
        return {w, heightForWidth(w)};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The child widgets are placed by hand, not by a QLayout, so a change of size has to place
        // them again.
        m_chart.layoutBody();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_chart.paintBody(painter);
    }

private:
    TrendAnalysisChart &m_chart;
};

// Where everything of the card's content goes at one width.
struct TrendAnalysisChart::Layout {
    QRectF icon;
    QRectF title;
    QRectF subtitle;
    QList<QRectF> chips;
    QRectF range;
    // An upright strip for the turned label: its width is the text's height, and its height is the
    // plot's.
    QRectF axisTitle;
    QRectF tickLabels;
    QRectF yTicks;
    // The plot without its bleed; layoutBody() adds the bleed when it places m_plotArea.
    QRectF plot;
    QRectF xTicks;
    QRectF xLabels;
    QRectF caption;
    QRectF legend;
    // The legend's bottom edge, not yet rounded to whole pixels.
    double height = 0;
};

namespace {

TextStyle trendSubtitleStyle()
{
    return AppTextStyles::sessionHeadingSubTitle();
}

QString trendCaption()
{
    return StringExtensions::capitalizeWords(QStringLiteral("match number"));
}

QString trendLegendText(bool coached)
{
    return StringExtensions::capitalizeWords(coached ? QStringLiteral("with kestrevan")
                                                     : QStringLiteral("without kestrevan"));
}

} // namespace

TrendChartProviders TrendChartProviders::of(PGADetailProvider *pga, PerformanceProvider *performance)
{
    // The QPointer in the callback becomes null when the provider is destroyed, so a late call
    // does nothing instead of reaching a dead object.
    return {pga, [performance = QPointer<PerformanceProvider>(performance)](int limit) {
                if (performance)
                    performance->updateTrendData(limit);
            }};
}

int TrendChartBody::heightForWidth(int width) const
{
    // Rounds up so that the legend's last fraction of a pixel is not cut off: a content height of
    // 512.3 gives 513.
    return static_cast<int>(std::ceil(m_chart.layoutFor(width).height));
}

TrendAnalysisChart::TrendAnalysisChart(QList<TrendRow> rows, TrendChartProviders providers, QWidget *parent)
    : QWidget(parent), m_style(trendAnalysisChartStyle()), m_rows(std::move(rows)),
      m_providers(std::move(providers)), m_selectedMetric(Rules::scoreMetric()),
      m_selectedRange(Rules::initialRange()), m_dots([this](const DotPositionSettler::Positions &) { onSettled(); })
{
    setObjectName(QStringLiteral("trend-analysis-chart"));
    m_metricRelay = new SweepRelay(this);

    m_body = new TrendChartBody(*this);

    // The chips are made once, in the order of Rules::metrics(); buildChips() later matches them
    // to that list by index.
    const QStringList metrics = Rules::metrics();
    for (int i = 0; i < metrics.size(); ++i) {
        auto *chip = new PerfChip({.label = metrics[i]}, m_body);
        chip->setObjectName(metricTabKey(metrics[i]));
        m_chips.append(chip);
    }
    m_rangeField = new TrendRangeField(Rules::ranges(), m_selectedRange,
                                       [this](const std::optional<QString> &value) { chooseRange(value); }, m_body);
    m_yTicks = new PainterView<YAxisTicksPainter>({.color = m_style.axis}, m_body);
    m_xTicks = new PainterView<XAxisTicksPainter>({.color = m_style.axis}, m_body);

    // The frame is created before the chart, so Qt stacks the chart above it. Hover targets are
    // added to the same parent later and lie above both.
    m_plotArea = new QWidget(m_body);
    m_plotArea->setObjectName(QStringLiteral("trend-plot"));
    m_frame = new PainterView<DashedFramePainter>({.color = m_style.frame}, m_plotArea);
    m_lineChart = new LineChart({}, m_plotArea);
    const int bleed = zoomedPx(kPlotBleed);
    m_lineChart->setContentsMargins(bleed, bleed, bleed, bleed);
    // The card last: it measures its content, which needs every part above.
    CustomContainerOptions card;
    card.hasInnerShadow = true;
    m_card = new CustomContainer(m_body, card, this);

    // With this as the context object, Qt ends the connection when the chart is destroyed.
    if (m_providers.pga)
        connect(m_providers.pga, &ChangeNotifier::changed, this, [this] { build(); });

    // Recorded now so that a first setRows() with the same ids is not taken for a change of
    // matches.
    m_matchIds = trendMatchIds(m_rows);
    preloadPgaStatuses();
    // After the first frame: each new chart refetches the trend once, for the initial range.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The call is queued with the chart as its context object, so Qt drops it if the chart
            // is destroyed first. The flag keeps the request to one per chart.
            if (m_trendFetchRequested)
                return;
            m_trendFetchRequested = true;
            if (m_providers.updateTrendData)
                m_providers.updateTrendData(kInitialTrendCount);
        },
        Qt::QueuedConnection);
    UiScale::follow(this, [this] { build(); });
}

TrendAnalysisChart::~TrendAnalysisChart()
{
    // The callback held by m_dots captures a plain this and leads to build(), so it is shut down
    // before the members go.
    m_dots.dispose();
    // The provider may have been destroyed first; the QPointer is then null and the release is
    // skipped.
    if (m_providers.pga)
        m_providers.pga->releaseTrendIds();
}

QString TrendAnalysisChart::metricTabKey(const QString &label)
{
    return kMetricTabPrefix + label;
}

double TrendAnalysisChart::plotHeightFor(double windowHeight)
{
    // Works in unzoomed pixels: a window of 800 gives 336, one of 500 gives 210 and is raised to
    // 220, and one of 1000 gives 420 and is cut to 380.
    return std::clamp(kPlotHeightShare * windowHeight, kMinPlotHeight, kMaxPlotHeight);
}

double TrendAnalysisChart::plotWidthFor(double availableWidth)
{
    // A width of 800 leaves 715; a width below the inset of 85 gives 0, not a negative size.
    return std::max(0.0, availableWidth - kPlotWidthInset);
}

void TrendAnalysisChart::setRows(QList<TrendRow> rows)
{
    m_rows = std::move(rows);
    const QStringList ids = trendMatchIds(m_rows);
    // The comparison includes the order, because a match that changes place moves its dot even
    // when the set of ids is the same.
    if (ids != m_matchIds) {
        // Stored before preloadPgaStatuses(), which reads this member both for its empty check and
        // in its queued call.
        m_matchIds = ids;
        m_dots.expectAnimation();
        preloadPgaStatuses();
    }
    // Runs for unchanged ids too, because a row's values can differ under the same id.
    build();
}

void TrendAnalysisChart::selectMetric(const QString &label)
{
    // A tap on the active chip stops here, so m_dots is not told to expect an animation that no
    // change would start.
    if (label == m_selectedMetric)
        return;
    m_selectedMetric = label;
    m_dots.expectAnimation();
    build();
}

void TrendAnalysisChart::chooseRange(const std::optional<QString> &value)
{
    if (!value || *value == m_selectedRange)
        return;
    m_selectedRange = *value;
    m_dots.expectAnimation();
    // Draws the new range from the rows already held, so the card does not wait for the refetch. A
    // range label that yields no count sends no request.
    build();
    if (const std::optional<int> count = Rules::parseRangeCount(*value); count && m_providers.updateTrendData)
        m_providers.updateTrendData(*count);
}

void TrendAnalysisChart::preloadPgaStatuses()
{
    if (m_matchIds.isEmpty())
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The ids are read when the call runs, not when it is queued, so after two quick
            // changes both calls send the latest list. The provider is checked at this point
            // because it may be destroyed in between.
            if (m_providers.pga)
                m_providers.pga->preloadTrendStatuses(m_matchIds);
        },
        Qt::QueuedConnection);
}

QList<TrendRow> TrendAnalysisChart::visibleRows() const
{
    return Rules::visibleRows(m_rows, positionCount());
}

int TrendAnalysisChart::positionCount() const
{
    return Rules::rangeCount(m_selectedRange);
}

TrendYAxis TrendAnalysisChart::yAxis() const
{
    // The maximum comes from the visible rows only, so a new range can change the y axis as well
    // as the number of positions.
    return trendYAxis(Rules::fixedStep(m_selectedMetric), Rules::getDynamicMaxY(visibleRows(), m_selectedMetric));
}

QStringList TrendAnalysisChart::yTickLabels() const
{
    // Holds one label per tick in tick order; paintBody() depends on this when it indexes the
    // labels by tick.
    QStringList labels;
    for (const double value : yAxis().ticks)
        labels.append(QString::number(static_cast<qint64>(value)));
    return labels;
}

QStringList TrendAnalysisChart::xLabels() const
{
    const int n = positionCount();
    const int step = Rules::density(n).labelStep;
    QStringList labels;
    // Positions count from 0 and labels from 1, so position 4 reads "5". paintBody() applies the
    // same test and numbering when it draws.
    for (int i = 0; i < n; ++i)
        if (Rules::showsXLabel(i, step))
            labels.append(QString::number(i + 1));
    return labels;
}

std::optional<PgaTrendStatus> TrendAnalysisChart::statusFor(const TrendRow &row) const
{
    // Without a provider or a match id there is no status, and lineChartData() then treats the dot
    // as not pending.
    const QString id = trendMatchId(row);
    if (!m_providers.pga || id.isEmpty())
        return std::nullopt;
    return m_providers.pga->trendStatusFor(id);
}

QList<CustomHoverContainer *> TrendAnalysisChart::hoverTargets() const
{
    // A target that has been deleted leaves a null QPointer and is skipped, so the result can be
    // shorter than m_hoverTargets. buildHoverTargets() uses that difference to notice a lost
    // target.
    QList<CustomHoverContainer *> targets;
    for (const QPointer<CustomHoverContainer> &target : m_hoverTargets)
        if (target)
            targets.append(target);
    return targets;
}

// The order matters: data and painters are set before layoutBody(), and the hover targets come
// after it because they need the plot size it stores.
void TrendAnalysisChart::build()
{
    const QList<TrendRow> visible = visibleRows();
    if (visible.isEmpty()) {
        // The card is hidden before updateGeometry(), because the size hints that the parent
        // layout then reads again are zero only for a hidden card. The parts inside keep their
        // last state until there are rows again.
        m_card->hide();
        updateGeometry();
        return;
    }
    const int n = positionCount();
    const TrendYAxis axis = yAxis();
    const TrendDensity density = Rules::density(n);

    buildChips();
    m_rangeField->setSelected(m_selectedRange);
    m_yTicks->setPainter({.maxY = axis.max, .ticks = axis.ticks, .color = m_style.axis});
    m_xTicks->setPainter({.count = n, .color = m_style.axis, .labelStep = density.labelStep});
    m_lineChart->setData(lineChartData(visible, n, axis));
    if (m_card->isHidden()) {
        m_card->show();
        updateGeometry();
    }
    layoutBody();
    // Needed even when the layout is unchanged, since a new metric or status changes the tooltips.
    // If layoutBody() has just built the same targets for a new size, the signature check makes
    // this call return early.
    buildHoverTargets(visible, m_plotSize);
    m_body->update();
}

void TrendAnalysisChart::buildChips()
{
    const QStringList metrics = Rules::metrics();
    // An unknown metric gives index -1, which is raised to 0. The relay is told the selection
    // before the loop, which reads each chip's edge and slot from it.
    m_metricRelay->select(int(std::max<qsizetype>(0, metrics.indexOf(m_selectedMetric))), this);
    for (int i = 0; i < m_chips.size(); ++i) {
        const QString label = metrics[i];
        const bool selected = label == m_selectedMetric;
        m_chips[i]->setOptions({.label = label,
                                .selected = selected,
                                .onTap = [this, label] { selectMetric(label); },
                                .height = kChipHeight,
                                .direction = m_metricRelay->edgeFor(selected),
                                .sweepSlot = m_metricRelay->slot(i)});
    }
}

LineChartData TrendAnalysisChart::lineChartData(const QList<TrendRow> &visible, int n, const TrendYAxis &axis)
{
    const TrendChartStyle &style = trendChartStyle();
    const int count = int(visible.size());
    // One flag per visible row, copied into the dot painters below. A status that arrives later
    // therefore shows only after build() has made new data.
    QList<bool> pending;
    pending.reserve(count);
    for (const TrendRow &row : visible) {
        const std::optional<PgaTrendStatus> status = statusFor(row);
        pending.append(status && status->pendingOrFailed);
    }

    // The x positions run from 0 to n - 1, so 20 positions span 0 to 19; the max keeps the end
    // from going negative when n is 0.
    LineChartData data{.minX = 0, .maxX = double(std::max(n - 1, 0)), .minY = 0, .maxY = axis.max};
    data.bars = trendLineBars(Rules::getLineChartBarData(visible, m_selectedMetric, n));
    // The dot painters are stored in the chart data and run at paint time, so they check a
    // QPointer instead of relying on a plain this.
    QPointer<TrendAnalysisChart> self(this);
    for (LineChartBar &bar : data.bars) {
        // Coaching is recognised by colour alone, so the bars must carry exactly style.coached for
        // their dots to get the coached fill and glow.
        const bool coached = bar.color == style.coached;
        const double radius = bar.dots.radius;
        // This callable runs after the method has returned, so [=] copies what it needs. Although
        // style is a reference, the capture copies the object itself and leaves nothing dangling.
        bar.dots.painter = CapturingDotPainter::forLine([=](const LineChartDot &dot) {
            // The spot's x is an axis position; the result is the row index that both the pending
            // flags and m_dots use. value() yields false for an index outside the list.
            const int index = Rules::dotIndex(dot.spot.x(), count);
            return CapturingDotPainter{
                .color = coached ? style.coached : style.uncoached,
                .glowColor = coached ? std::optional<QRgb>(style.coachedGlow) : std::nullopt,
                .radius = radius,
                .index = index,
                .pending = pending.value(index),
                .onCaptured = [self](int i, QPointF offset) {
                    if (self)
                        self->onDotPositionCaptured(i, offset);
                },
            };
        });
    }
    const LineChartStroke grid{.color = m_style.frame, .width = 1, .dash = {Rules::kDashOn, Rules::kDashOff}};
    const int labelStep = Rules::density(n).labelStep;
    data.horizontalGrid = {.interval = axis.step, .stroke = grid};
    // An interval of 1 offers a line at every position, and show keeps those that fit the label
    // step.
    data.verticalGrid = {.interval = 1, .stroke = grid,
                         .show = [labelStep](double x) { return Rules::showsVerticalGridLine(x, labelStep); }};
    return data;
}

// Called from the dot painters during painting. The index is the row's index among the visible
// rows, the same key buildHoverTargets() looks up.
void TrendAnalysisChart::onDotPositionCaptured(int index, QPointF offset)
{
    // The chart paints in its own coordinates; the settler keeps plot coordinates.
    m_dots.report(index, offset - m_lineChart->plotRect().topLeft());
}

void TrendAnalysisChart::onSettled()
{
    build();
}

void TrendAnalysisChart::buildHoverTargets(const QList<TrendRow> &visible, QSizeF plotSize)
{
    // The settler learns the current plot size before it is asked for positions, because positions
    // taken at another size would put the targets beside their dots.
    m_dots.setSize(plotSize);
    const DotPositionSettler::Positions positions = m_dots.positionsFor(plotSize);
    QList<std::pair<QPointF, TrendHoverFields>> signature;
    for (int i = 0; i < visible.size(); ++i) {
        const auto position = positions.find(i);
        // A dot without a known position gets no target for now; a later build() adds it once the
        // settler has one.
        if (position == positions.end())
            continue;
        signature.append({position->second, TrendHoverFields::of(visible[i], m_selectedMetric, statusFor(visible[i]))});
    }
    // Rebuilding would close an open tooltip, so targets with the same positions and fields are
    // kept. The count is compared as well, so that a target deleted in the meantime forces a
    // rebuild.
    if (signature == m_hoverSignature && hoverTargets().size() == signature.size())
        return;
    m_hoverSignature = signature;
    for (const QPointer<CustomHoverContainer> &target : std::as_const(m_hoverTargets))
        if (target) {
            // deleteLater() waits for the event loop, so the old target is hidden at once to keep
            // it from showing or catching the mouse beside its replacement.
            target->hide();
            target->deleteLater();
        }
    m_hoverTargets.clear();

    const double bleed = zoomed(kPlotBleed);
    const double size = zoomed(kHoverTargetSize);
    for (const auto &[position, fields] : signature) {
        auto *area = new QWidget;
        auto *target = new CustomHoverContainer(area, new TrendAnalysisHoverTooltip(fields), kTooltipWidth, m_plotArea);
        target->setObjectName(QStringLiteral("trend-hover-target"));
        // Centres the target on the dot in m_plotArea coordinates, where the plot starts one bleed
        // in. At zoom 1 a dot at (100, 50) gives a top left of (109, 59), and the 30 px square has
        // its centre at (124, 74).
        const QPointF topLeft = position + QPointF(bleed - size / 2, bleed - size / 2);
        target->setGeometry(QRectF(topLeft, QSizeF(size, size)).toRect());
        // Qt does not show a child added to an already visible parent by itself.
        target->show();
        m_hoverTargets.append(target);
    }
}

double TrendAnalysisChart::windowHeight() const
{
    const QWidget *top = window();
    // When the chart is its own window, its height depends on the plot height computed from this
    // value, so the layout size is used instead. Dividing by the zoom gives unzoomed pixels: 1000
    // at a zoom of 1.25 is 800.
    if (top && top != this && top->height() > 0)
        return top->height() / UiScale::instance().zoom();
    return UiScale::instance().layoutSize().height();
}

bool TrendAnalysisChart::isDesktop() const
{
    return ResponsiveContext(this).isDesktop();
}

TrendAnalysisChart::Layout TrendAnalysisChart::layoutFor(double width) const
{
    const UiScale &scale = UiScale::instance();
    Layout l;

    // Header: the title block on the left, the controls on the right.
    const TextStyle titleStyle = AppTextStyles::summaryCardTitle();
    const QString title = StringExtensions::capitalizeWords(QStringLiteral("trend analysis"));
    const QSizeF titleSize = TextPainter::size(titleStyle, title);
    const double icon = zoomed(kTitleIconWidth);
    // The row takes the taller of icon and text, and the icon is centred in it: a 16 px icon in a
    // 22 px row starts at 3.
    const double titleRow = std::max(icon, titleSize.height());
    l.icon = QRectF(0, (titleRow - icon) / 2, icon, icon);
    l.title = QRectF(icon + AppDimensions::paddingSmR(), 0, titleSize.width(), titleRow);
    const QSizeF subtitle = TextPainter::size(AppTextStyles::trendAnlaysisContent(), kSubtitle);
    l.subtitle = QRectF(0, titleRow, subtitle.width(), subtitle.height());
    const double titleBlock = titleRow + subtitle.height();

    double chipsWidth = 0;
    QList<double> chipWidths;
    for (const PerfChip *chip : m_chips) {
        chipWidths.append(chip->sizeHint().width());
        chipsWidth += chipWidths.last();
    }
    // There is one gap fewer than there are chips, and the max avoids a negative gap when there
    // are none.
    chipsWidth += scale.scaleWidth(kChipGap) * std::max<qsizetype>(0, chipWidths.size() - 1);
    const QSizeF range = m_rangeField->sizeHint();
    const double chipHeight = zoomed(kChipHeight);
    double controlsHeight = 0;
    double chipsLeft = 0, chipsTop = 0;
    // On a desktop the chips and the range field share one right-aligned row: with a width of
    // 1000, a field of 120, a gap of 12 and chips of 300, the chips start at 568. Otherwise the
    // field goes below the chips, and both stay right-aligned.
    if (isDesktop()) {
        const double gap = scale.scaleWidth(kControlsGap);
        chipsLeft = width - range.width() - gap - chipsWidth;
        l.range = QRectF(width - range.width(), (chipHeight - range.height()) / 2, range.width(), range.height());
        controlsHeight = std::max(chipHeight, range.height());
    } else {
        chipsLeft = width - chipsWidth;
        const double rangeTop = chipHeight + scale.scaleHeight(kStackedControlsGap);
        l.range = QRectF(width - range.width(), rangeTop, range.width(), range.height());
        controlsHeight = rangeTop + range.height();
    }
    double x = chipsLeft;
    for (const double w : chipWidths) {
        l.chips.append(QRectF(x, chipsTop, w, chipHeight));
        x += w + scale.scaleWidth(kChipGap);
    }
    // The chart row starts below the taller of the title block and the controls, so neither can
    // run into it.
    double y = std::max(titleBlock, controlsHeight) + zoomed(kHeaderGap);

    // The chart row: the turned metric label, the tick labels and marks, then the plot.
    const TextStyle axisStyle = trendSubtitleStyle();
    // The label is drawn turned, so its text height is the width it takes up here.
    const double axisTitle = TextPainter::size(axisStyle, m_selectedMetric).height();
    const double plotHeight = zoomed(plotHeightFor(windowHeight()));
    // The zoom is divided out first because the inset is in unzoomed pixels. The fixed strips left
    // of the plot add up to 10 + 24 + 2.5 + 8 + 2.5 = 47 of that inset of 85, which leaves 38 for
    // the metric label.
    const double plotWidth = zoomed(plotWidthFor(width / scale.zoom()));
    l.axisTitle = QRectF(0, y, axisTitle, plotHeight);
    l.tickLabels = QRectF(l.axisTitle.right() + zoomed(kAxisTitleGap), y, zoomed(kTickLabelStrip), plotHeight);
    l.yTicks = QRectF(l.tickLabels.right() + zoomed(kTickGap), y, zoomed(kTickMarks), plotHeight);
    // The x axis spans the plot's own width, so every label stands under its point.
    l.plot = QRectF(l.yTicks.right() + zoomed(kTickGap), y, plotWidth, plotHeight);
    l.xTicks = QRectF(l.plot.left(), l.plot.bottom(), plotWidth, zoomed(kTickMarks));
    l.xLabels = QRectF(l.plot.left(), l.xTicks.bottom(), plotWidth, zoomed(kXLabelStrip));
    y = l.xLabels.bottom() + zoomed(kCaptionGap);

    const QSizeF caption = TextPainter::size(axisStyle, trendCaption());
    l.caption = QRectF(0, y, width, caption.height());
    y = l.caption.bottom() + scale.scaleHeight(kLegendGap);
    // Measuring one entry is enough, since both use the same text style and differ only in colour.
    const double legendHeight = std::max(zoomed(kLegendDot), TextPainter::size(axisStyle, trendLegendText(true)).height());
    l.legend = QRectF(0, y, width, legendHeight);
    l.height = l.legend.bottom();
    return l;
}

void TrendAnalysisChart::layoutBody()
{
    // Without a width there is nothing to place; the body's next resize event calls this again.
    if (!m_body || m_body->width() <= 0)
        return;
    const Layout l = layoutFor(m_body->width());
    for (int i = 0; i < m_chips.size() && i < l.chips.size(); ++i)
        m_chips[i]->setGeometry(l.chips[i].toRect());
    m_rangeField->setGeometry(l.range.toRect());
    m_yTicks->setGeometry(l.yTicks.toRect());
    m_xTicks->setGeometry(l.xTicks.toRect());
    const int bleed = zoomedPx(kPlotBleed);
    // Rounded once and then used for the plot area, the frame and the stored plot size, so that
    // these agree to the pixel.
    const QRect plot = l.plot.toRect();
    m_plotArea->setGeometry(plot.adjusted(-bleed, -bleed, bleed, bleed));
    m_frame->setGeometry(bleed, bleed, plot.width(), plot.height());
    m_lineChart->setContentsMargins(bleed, bleed, bleed, bleed);
    m_lineChart->setGeometry(m_plotArea->rect());
    // The bleed overlaps the axis strips, so the area is raised to let hover targets near the
    // edges receive the mouse. The header gap of 40 is larger than the bleed of 24, so the chips
    // and the range field stay uncovered.
    m_plotArea->raise();
    const QSizeF plotSize = QSizeF(plot.size());
    // A default QSizeF is (-1, -1), so the first layout always counts as a change.
    if (plotSize != m_plotSize) {
        m_plotSize = plotSize;
        buildHoverTargets(visibleRows(), m_plotSize);
    }
}

void TrendAnalysisChart::paintBody(QPainter &painter)
{
    if (visibleRows().isEmpty())
        return;
    // Uses the same width as layoutBody(), so the painted texts line up with the child widgets.
    const Layout l = layoutFor(m_body->width());
    const UiScale &scale = UiScale::instance();

    SvgIcon::paint(painter, l.icon, kTitleIcon, m_style.coached);
    TextPainter::draw(painter, l.title, Qt::AlignLeft | Qt::AlignVCenter,
                      StringExtensions::capitalizeWords(QStringLiteral("trend analysis")),
                      AppTextStyles::summaryCardTitle());
    TextPainter::draw(painter, l.subtitle, Qt::AlignLeft | Qt::AlignVCenter, kSubtitle,
                      AppTextStyles::trendAnlaysisContent());

    // The metric label, turned a quarter counter-clockwise.
    const TextStyle axisStyle = trendSubtitleStyle();
    painter.save();
    // With the origin at the strip's bottom left and a turn of -90 degrees, x runs up the strip
    // and y runs to the right. That is why the rectangle below swaps height and width.
    painter.translate(l.axisTitle.left(), l.axisTitle.bottom());
    painter.rotate(-90);
    TextPainter::draw(painter, QRectF(0, 0, l.axisTitle.height(), l.axisTitle.width()), Qt::AlignCenter,
                      m_selectedMetric, axisStyle);
    painter.restore();

    const TrendYAxis axis = yAxis();
    const TextStyle tickStyle = AppTextStyles::roleCardStatLabel().withColor(m_style.axis);
    const double h = l.tickLabels.height();
    const QStringList yLabels = yTickLabels();
    // A maximum of zero gives no scale to place the ticks on, so no labels are drawn.
    if (axis.max > 0)
        for (int i = 0; i < axis.ticks.size(); ++i) {
            // Moves up by half the label height, 7 of 14 at zoom 1, so that the text is centred on
            // its tick.
            const double top = l.tickLabels.top() + YAxisTicksPainter::tickY(axis.ticks[i], axis.max, h)
                               - zoomed(kTickLabelHeight) / 2;
            TextPainter::draw(painter, QRectF(l.tickLabels.left(), top, l.tickLabels.width(), zoomed(kTickLabelHeight)),
                              Qt::AlignRight | Qt::AlignVCenter, yLabels[i], tickStyle);
        }

    const int n = positionCount();
    const int step = Rules::density(n).labelStep;
    const double spacing = Rules::labelSpacing(l.xLabels.width(), n);
    const TextStyle xStyle = tickStyle.withSize(Rules::labelFontSize(tickStyle.size, spacing));
    for (int i = 0; i < n; ++i) {
        if (!Rules::showsXLabel(i, step))
            continue;
        // Centres the label on its position: at zoom 1 with a spacing of 40, position 3 lies at
        // 120 and its 24 px box runs from 108 to 132.
        const double left = l.xLabels.left() + i * spacing - zoomed(kXLabelWidth) / 2;
        TextPainter::draw(painter,
                          QRectF(left, l.xLabels.top() + zoomed(kXLabelTop), zoomed(kXLabelWidth), zoomed(kTickLabelHeight)),
                          Qt::AlignCenter, QString::number(i + 1), xStyle);
    }

    TextPainter::draw(painter, l.caption, Qt::AlignCenter, trendCaption(), axisStyle);

    // The legend, centred: slate without the coach, blue with it.
    const double dot = zoomed(kLegendDot);
    const double textGap = scale.scaleWidth(kLegendTextGap);
    const double groupGap = scale.scaleWidth(kLegendGroupGap);
    const TextStyle without = axisStyle.withColor(m_style.axis);
    const TextStyle with = axisStyle.withColor(m_style.coached);
    const double withoutWidth = TextPainter::width(without, trendLegendText(false));
    const double withWidth = TextPainter::width(with, trendLegendText(true));
    // Half the legend's total width left of the centre: two dots, two text gaps, one group gap and
    // both texts. With 8, 4, 24 and texts of 100 and 80 the total is 228, so drawing starts 114
    // before the centre.
    double x = l.legend.center().x() - (2 * dot + 2 * textGap + groupGap + withoutWidth + withWidth) / 2;
    // Draws one entry and moves x past it, so the order of the calls is the order on screen.
    const auto entry = [&](QRgb color, const TextStyle &style, const QString &text, double textWidth) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(color));
        painter.drawEllipse(QRectF(x, l.legend.center().y() - dot / 2, dot, dot));
        x += dot + textGap;
        TextPainter::draw(painter, QRectF(x, l.legend.top(), textWidth, l.legend.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, text, style);
        x += textWidth + groupGap;
    };
    entry(m_style.axis, without, trendLegendText(false), withoutWidth);
    entry(m_style.coached, with, trendLegendText(true), withWidth);
}

QSize TrendAnalysisChart::sizeHint() const
{
    // A hidden card claims no space, so the parent layout closes up when there are no rows.
    if (m_card->isHidden())
        return {0, 0};
    const int w = width() > 0 ? width() : m_card->sizeHint().width();
    return {w, heightForWidth(w)};
}

QSize TrendAnalysisChart::minimumSizeHint() const
{
    // The width may shrink to 0, but the height is the one needed at the current width, so a
    // layout does not squeeze the card vertically.
    return m_card->isHidden() ? QSize(0, 0) : QSize(0, heightForWidth(width()));
}

int TrendAnalysisChart::heightForWidth(int width) const
{
    if (m_card->isHidden())
        return 0;
    return m_card->heightForWidth(width);
}

void TrendAnalysisChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The card fills the whole widget; when this resizes the body, its own resize event runs
    // layoutBody().
    m_card->setGeometry(rect());
}

} // namespace kestrevan
