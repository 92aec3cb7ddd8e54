/*
 * Plots match scores as a curve and lays a tappable hover square over each point. One list,
 * m_matches, feeds both halves: chartData() describes the curve, dots, grid and labels for the
 * line chart child, while _buildHoverTargets() works out the same positions again for the overlay
 * widgets. The two calculations must agree, or the squares drift away from their dots.
 * rebuildTargets() runs after new matches, a resize or a change of scale, and skips its work when
 * a signature shows nothing changed. A tap goes through openMatch() and locationFor() to the
 * callback given by the owner.
 */
#include "presentation/screens/analysis/game_analysis_widget/most_recent_matches_graph/most_recent_matches_line_chart.h"

#include "core/navigation/app_route_paths.h"
#include "core/network/api_path.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/argb.h"
#include "core/theme/recent_matches_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/screens/analysis/game_analysis_widget/recent_match_tooltip/tool_tip_content_widget.h"
#include "presentation/widgets/custom/custom_hover_container.h"
#include "presentation/widgets/custom/line_chart/line_chart.h"

#include <QPainter>

#include <cmath>

namespace kestrevan {

namespace {

// The status is compared in lower case, so "Pending" and "FAILED" count as well.
bool recentPendingOrFailed(const GameAnalysisMatchModel &match)
{
    const QString status = match.status.toLower();
    return status == QStringLiteral("pending") || status == QStringLiteral("failed");
}

MostRecentZeroPointDotPainter recentDotFor(const GameAnalysisMatchModel &match)
{
    const MostRecentMatchesGraphStyle &style = mostRecentMatchesGraphStyle();
    // A pending or failed match still takes its colour from the result; the flag only marks it in
    // addition.
    return {.color = match.isWon() ? style.win : style.loss,
            .radius = MostRecentZeroPointDotPainter::kRadius,
            .pendingOrFailed = recentPendingOrFailed(match)};
}

TextStyle recentAxisLabelStyle()
{
    return AppTextStyles::roleCardStatLabel();
}

} // namespace

// The pressable surface is turned off, leaving paintContent() to supply the fill.
RecentMatchTarget::RecentMatchTarget(std::function<void()> onTap, QWidget *parent)
    : PressableWidget(PressableSurfaceParams{.enabled = false}, parent), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("recent-match-target"));
    setCursor(Qt::PointingHandCursor);
}

void RecentMatchTarget::paintContent(QPainter &painter, const QRectF &rect)
{
    // Nearly clear, yet filled: the square is where the pointer is taken.
    painter.fillRect(rect, QColor::fromRgba(AppColors::hoverTargetTransparent()));
}

void RecentMatchTarget::onActivated()
{
    if (m_onTap)
        m_onTap();
}

MostRecentMatchesLineChart::MostRecentMatchesLineChart(std::optional<QList<GameAnalysisMatchModel>> matches,
                                                       RecentMatchOpen open, QWidget *parent)
    : QWidget(parent), m_matches(std::move(matches)), m_open(std::move(open))
{
    setObjectName(QStringLiteral("most-recent-matches-line-chart"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // chartData() reads m_matches, so the list must be set before this call.
    m_lineChart = new LineChart(chartData(), this);
    UiScale::follow(this, [this] {
        updateGeometry();
        m_lineChart->setData(chartData());
        // The signature holds the frame size and the matches but not the zoom. Without clearing
        // it, a change of zoom that leaves the frame as it was would keep squares of the old size.
        m_targetSignature.clear();
        rebuildTargets();
    });
}

MostRecentMatchesLineChart::~MostRecentMatchesLineChart() = default;

// The owner calls this on every build, often with equal matches; the check in rebuildTargets()
// then keeps the overlays, and an open card with them.
void MostRecentMatchesLineChart::setMatches(std::optional<QList<GameAnalysisMatchModel>> matches)
{
    m_matches = std::move(matches);
    m_lineChart->setData(chartData());
    rebuildTargets();
}

// The x value is the position in the list counted from 1, so scores 6.2, 0 and 8 give (1, 6.2),
// (2, 0) and (3, 8). A score of 0 stays in the curve.
QList<QPointF> MostRecentMatchesLineChart::dataPoints() const
{
    QList<QPointF> points;
    if (!m_matches)
        return points;
    for (int i = 0; i < m_matches->size(); ++i)
        points.append(QPointF(i + 1, m_matches->at(i).kestrevanScore));
    return points;
}

// Returns a complete description by value. The functions stored in it run later, when the chart
// paints, so they capture copies and not references to locals.
LineChartData MostRecentMatchesLineChart::chartData() const
{
    const MostRecentMatchesGraphStyle &style = mostRecentMatchesGraphStyle();
    QList<MostRecentZeroPointDotPainter> dots;
    // Filled in the same order as dataPoints(), since the dot painter below finds its entry by the
    // index of the spot.
    if (m_matches)
        for (const GameAnalysisMatchModel &match : *m_matches)
            dots.append(recentDotFor(match));

    LineChartData data;
    data.minX = kMinX;
    data.maxX = kMaxX;
    data.minY = 0;
    data.maxY = kMaxY;
    LineChartBar bar;
    bar.spots = dataPoints();
    bar.color = style.line;
    bar.width = kLineWidth;
    bar.curved = true;
    bar.smoothness = kSmoothness;
    bar.preventOvershoot = true;
    bar.fillBelow = LinearGradientSpec{{0, -1}, {0, 1}, {style.areaTop, AppColors::mostRecentGraphGradientEnd()}, {}};
    bar.dots.show = true;
    bar.dots.radius = MostRecentZeroPointDotPainter::kRadius;
    // The first point and scores of 0 get their dot from a mark over the chart.
    bar.dots.showDot = [](const QPointF &spot, int) { return spot.x() > 1 && spot.y() > 0; };
    bar.dots.painter = [dots](QPainter &painter, const LineChartDot &dot) {
        if (dot.index >= 0 && dot.index < dots.size())
            dots[dot.index].paint(painter, dot.position);
    };
    data.bars = {bar};

    // The alpha is kept on a scale of 0 to 255, while the helper takes an opacity from 0 to 1.
    const QRgb gridColor = argb::withOpacity(style.axis, style.gridAlpha / 255.0);
    const LineChartStroke grid{.color = gridColor, .width = 1, .dash = {kDashOn, kDashOff}};
    data.horizontalGrid = {.interval = kYLabelInterval, .stroke = grid,
                           .show = [](double y) { return y >= 0 && y <= kMaxY; }};
    data.verticalGrid = {.interval = 1, .stroke = grid, .show = {}};
    // Closes the plot at its top and right edges with the same dashed stroke as the grid.
    data.horizontalLines = {{.value = kMaxY, .stroke = grid}};
    data.verticalLines = {{.value = kMaxX, .stroke = grid}};

    const double z = UiScale::instance().zoom();
    const double labelGap = UiScale::instance().scaleWidth(kLabelGap);
    const QRgb axis = style.axis;
    data.leftLabels = LineChartSideLabels{
        .reservedSize = kLeftReserved * z,
        .interval = kYLabelInterval,
        .build = [z, labelGap, axis](QPainter &painter, const LineChartLabelSlot &slot) {
            // Rounded before the tests, so a slot value of 3.9999 counts as 4. Odd values return
            // before the tick is drawn, leaving them with neither tick nor number.
            const long value = std::lround(slot.value);
            if (value < 0 || value > long(kMaxY) || value % 2 != 0)
                return;
            const double tick = kTickLength * z;
            painter.fillRect(QRectF(slot.anchor.x() - tick, slot.anchor.y(), tick, 1), QColor::fromRgba(axis));
            // The text is right-aligned against the gap beside the tick, so numbers of one and two
            // digits end at the same place.
            const double right = slot.anchor.x() - tick - labelGap;
            const double height = kLabelHeight * z;
            TextPainter::draw(painter, QRectF(slot.cell.left(), slot.anchor.y() - height / 2, right - slot.cell.left(), height),
                              Qt::AlignRight | Qt::AlignVCenter, QString::number(value), recentAxisLabelStyle());
        }};
    const double labelGapDown = UiScale::instance().scaleHeight(kLabelGap);
    data.bottomLabels = LineChartSideLabels{
        .reservedSize = kBottomReserved * z,
        .interval = 1,
        .build = [z, labelGapDown, axis](QPainter &painter, const LineChartLabelSlot &slot) {
            const double tick = kTickLength * z;
            painter.fillRect(QRectF(slot.anchor.x(), slot.anchor.y(), 1, tick), QColor::fromRgba(axis));
            // A box as wide as the cell, centred on the tick, keeps the number in the middle under
            // it.
            const double width = slot.cell.width();
            TextPainter::draw(painter,
                              QRectF(slot.anchor.x() - width / 2, slot.anchor.y() + tick + labelGapDown, width,
                                     kLabelHeight * z),
                              Qt::AlignHCenter | Qt::AlignTop, QString::number(static_cast<qint64>(slot.value)),
                              recentAxisLabelStyle());
        }};
    return data;
}

// Gives centres relative to the frame, with the label strips at the left and bottom taken off
// first. Index 0 lies on the left edge of the plot, and y is flipped because widget coordinates
// grow downwards. If the plot were 190 by 200 with kMaxX 20 and kMaxY 10, index 3 with a score of
// 7.5 would lie 30 right of that edge and 50 below the top.
QList<RecentMatchPointTarget> MostRecentMatchesLineChart::_buildHoverTargets(
    const std::optional<QList<GameAnalysisMatchModel>> &matches, double width, double height, double zoom)
{
    QList<RecentMatchPointTarget> targets;
    if (!matches)
        return targets;
    const double left = kLeftReserved * zoom;
    const double w = width - left;
    const double h = height - kBottomReserved * zoom;
    for (int i = 0; i < matches->size(); ++i) {
        const double s = matches->at(i).kestrevanScore;
        // Not clamped: a score outside 0 to 10 sits outside the plot.
        const QPointF centre(left + i * w / (kMaxX - 1), h - (s / kMaxY) * h);
        // The counterpart of showDot in chartData(), which leaves out the first point and scores
        // of 0. Change both together, or a dot is drawn twice or goes missing.
        targets.append({centre, recentDotFor(matches->at(i)), i == 0 || s == 0});
    }
    return targets;
}

std::optional<QString> MostRecentMatchesLineChart::locationFor(const GameAnalysisMatchModel &match)
{
    // The id comes from the service: it names a route segment only when it is a plain number.
    if (match.matchId.isEmpty() || !ApiPath::isDigits(match.matchId))
        return std::nullopt;
    return routes::withMatchId(routes::postgameAnalysis, match.matchId);
}

// The index is looked up in the list held at the time of the tap, so its range is checked again
// here. A match without a usable id does nothing.
void MostRecentMatchesLineChart::openMatch(int index)
{
    if (!m_matches || index < 0 || index >= m_matches->size())
        return;
    if (const std::optional<QString> location = locationFor(m_matches->at(index)); location && m_open)
        m_open(*location);
}

// The bleed is kept free at the top and right only. With a bleed of 6, a widget of 306 by 206 has
// a frame of 300 by 200 starting at (0, 6). A widget smaller than the bleed gives size 0, not a
// negative one.
QRectF MostRecentMatchesLineChart::frame() const
{
    const double bleed = zoomedPx(kBleed);
    return QRectF(0, bleed, std::max(0.0, width() - bleed), std::max(0.0, height() - bleed));
}

QList<CustomHoverContainer *> MostRecentMatchesLineChart::hoverTargets() const
{
    QList<CustomHoverContainer *> targets;
    // The guarded pointers turn null when a widget is destroyed elsewhere, so such entries are
    // skipped.
    for (const QPointer<CustomHoverContainer> &target : m_targets)
        if (target)
            targets.append(target);
    return targets;
}

QList<MostRecentZeroPointGlowPainter *> MostRecentMatchesLineChart::marks() const
{
    QList<MostRecentZeroPointGlowPainter *> marks;
    for (const QPointer<MostRecentZeroPointGlowPainter> &mark : m_marks)
        if (mark)
            marks.append(mark);
    return marks;
}

// Works out the positions, compares the signature, then removes the old overlays before making new
// ones. Needless rebuilding would close a card the user is looking at.
void MostRecentMatchesLineChart::rebuildTargets()
{
    const QRectF frame = this->frame();
    const double zoom = UiScale::instance().zoom();
    const QList<RecentMatchPointTarget> targets = _buildHoverTargets(m_matches, frame.width(), frame.height(), zoom);

    QByteArray signature = QByteArray::number(frame.width()) + ',' + QByteArray::number(frame.height());
    if (m_matches)
        for (const GameAnalysisMatchModel &match : *m_matches)
            signature += '|' + match.toJson().toJson();
    if (signature == m_targetSignature)
        return;
    m_targetSignature = signature;

    for (const QPointer<QWidget> &overlay : std::as_const(m_overlays))
        if (overlay) {
            // Hidden at once but destroyed only when control returns to the event loop, so an
            // overlay that is still handling an event is not deleted under itself.
            overlay->hide();
            overlay->deleteLater();
        }
    m_overlays.clear();
    m_targets.clear();
    m_marks.clear();

    const double markSide = zoomed(MostRecentZeroPointDotPainter::kSize);
    const double targetSide = zoomed(kTargetSize);
    const QPointer<MostRecentMatchesLineChart> self(this);
    for (int i = 0; i < targets.size(); ++i) {
        const RecentMatchPointTarget &point = targets[i];
        const QPointF centre = point.centre + frame.topLeft();
        // The mark is made before the hover square, so the square is stacked above it and receives
        // the pointer.
        if (point.marked) {
            auto *mark = new MostRecentZeroPointGlowPainter(point.dot, this);
            mark->setGeometry(QRectF(centre - QPointF(markSide, markSide) / 2, QSizeF(markSide, markSide)).toRect());
            mark->show();
            m_marks.append(mark);
            m_overlays.append(mark);
        }
        // The list is present here: without one there are no targets and the loop does not run.
        const GameAnalysisMatchModel &match = m_matches->at(i);
        // Holds the index and a guarded pointer, so a tap that arrives after the chart is gone
        // does nothing.
        auto *square = new RecentMatchTarget([self, i] {
            if (self)
                self->openMatch(i);
        });
        auto *target = new CustomHoverContainer(square, new ToolTipContentWidget(match, match.isWon()), kTooltipWidth,
                                                this);
        target->setObjectName(QStringLiteral("recent-match-hover"));
        target->setGeometry(
            QRectF(centre - QPointF(targetSide, targetSide) / 2, QSizeF(targetSide, targetSide)).toRect());
        target->show();
        m_targets.append(target);
        m_overlays.append(target);
    }
}

QSize MostRecentMatchesLineChart::sizeHint() const
{
    // The width covers just the label strip and the bleed; the expanding policy lets the layout
    // give the plot its real width.
    return {int(std::ceil(zoomed(kLeftReserved + kBleed))), int(std::ceil(zoomed(kHeight + kBleed)))};
}

QSize MostRecentMatchesLineChart::minimumSizeHint() const
{
    return sizeHint();
}

// Paints the two solid axes on this widget, beneath the line chart child. The corner uses the same
// reserved strips as the hover targets, so axes and points line up.
void MostRecentMatchesLineChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF frame = this->frame();
    const QColor axis = QColor::fromRgba(mostRecentMatchesGraphStyle().axis);
    const double zoom = UiScale::instance().zoom();
    const double left = frame.left() + kLeftReserved * zoom;
    const double bottom = frame.bottom() - kBottomReserved * zoom;
    // The x axis along the plot's foot, the y axis along its left side.
    painter.fillRect(QRectF(left, bottom, frame.right() - left, 1), axis);
    painter.fillRect(QRectF(left, frame.top(), 1, bottom - frame.top()), axis);
}

void MostRecentMatchesLineChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int bleed = zoomedPx(kBleed);
    // The same strip that frame() leaves out, so the curve and the overlays share one plot area.
    m_lineChart->setContentsMargins(0, bleed, bleed, 0);
    m_lineChart->setGeometry(rect());
    // Keeps the chart below the marks and squares, which would otherwise be covered and miss the
    // pointer.
    m_lineChart->lower();
    // Comes last, as the new positions depend on the new size.
    rebuildTargets();
}

} // namespace kestrevan
