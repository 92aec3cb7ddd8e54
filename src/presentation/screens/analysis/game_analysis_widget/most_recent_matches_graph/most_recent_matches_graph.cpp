/*
 * Builds the panel of recent results from a set of inputs. The constructor makes the parts that
 * last: the panel, its content widget and the chart row. build() then runs for new inputs and
 * changes of scale, replacing the title, figures and legend around that row. The static helpers
 * turn inputs into text, figures and chart order without touching any widget. Height is asked of
 * the panel for a given width, and resizeEvent() places the panel by hand. The small painted
 * widgets at the end serve the legend, the divider and the axis title.
 */
#include "presentation/screens/analysis/game_analysis_widget/most_recent_matches_graph/most_recent_matches_graph.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/recent_matches_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "core/utils/number_text.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/screens/analysis/game_analysis_widget/game_analysis_layout.h"
#include "presentation/widgets/custom/custom_container.h"
#include "presentation/widgets/display/display_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

// Shown for the win rate, wins and losses while no page is held (only behind the locked card).
const QString kGraphMissingFigure = QStringLiteral("—");

// Returns a widget without a parent; the layout it is added to gives it one. The label also names
// the widget: "Win Rate" becomes "recent-figure-win-rate", so changing a label changes the object
// name too.
QWidget *graphFigure(const RecentMatchesFigure &figure)
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("recent-figure-") + figure.label.toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
    auto *column = game_analysis_layout::bare(new QVBoxLayout(view));
    // Copied out because the style function below outlives the figure, which belongs to a list
    // local to figuresRow().
    const std::optional<QRgb> color = figure.color;
    auto *value = new DisplayText(figure.value, [color] {
        const TextStyle style = AppTextStyles::numberLgAt(UiScale::instance().textUnit());
        return color ? style.withColor(*color) : style;
    }, Qt::AlignLeft, 1);
    value->setObjectName(QStringLiteral("recent-figure-value"));
    column->addWidget(value);
    auto *label = new DisplayText(figure.label, [] { return AppTextStyles::roleCardStatLabel(); }, Qt::AlignLeft, 1);
    label->setObjectName(QStringLiteral("recent-figure-label"));
    column->addWidget(label);
    return view;
}

} // namespace

// Without a held page the two counts and the summary stay unset, which figures() shows as dashes
// and left-out counts. The match list is taken from the provider separately, not from the page.
MostRecentMatchesGraphInputs MostRecentMatchesGraphInputs::of(const GameAnalysisProvider &provider)
{
    MostRecentMatchesGraphInputs inputs;
    if (const std::optional<GameAnalysisResponseModel> &page = provider.gameAnalysis()) {
        inputs.failedCount = page->matchesFailed;
        inputs.pendingCount = page->matchesPending;
        inputs.recent20 = page->recent20;
    }
    inputs.recentMatches = provider.recentMatches();
    return inputs;
}

MostRecentMatchesGraph::MostRecentMatchesGraph(MostRecentMatchesGraphInputs inputs, RecentMatchOpen open,
                                               QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("most-recent-matches-graph"));
    m_content = new QWidget;
    // The column spans the panel: the chart takes the width the row leaves it.
    QSizePolicy contentPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    contentPolicy.setHeightForWidth(true);
    m_content->setSizePolicy(contentPolicy);
    // A direct child of the content widget from the start, which is how build() finds it among the
    // others and spares it.
    m_chartRow = new QWidget(m_content);
    m_chartRow->setObjectName(QStringLiteral("recent-matches-chart-row"));
    m_axisTitle = new RecentMatchesAxisTitle(kAxisTitle, m_chartRow);
    m_axisTitle->setObjectName(QStringLiteral("recent-matches-axis-title"));
    // Reads m_inputs, not the parameter, which has already been moved from.
    m_chart = new MostRecentMatchesLineChart(chartMatches(m_inputs), std::move(open), m_chartRow);
    m_panel = new CustomContainer(m_content, {}, this);
    // Registered last because build() uses the chart, the content widget and the panel.
    UiScale::follow(this, [this] { build(); });
}

// A list of 17 matches gives "Most Recent 17 Games"; an absent list and an empty one give the same
// title.
QString MostRecentMatchesGraph::titleText(const std::optional<QList<GameAnalysisMatchModel>> &recentMatches)
{
    const QString count = recentMatches && !recentMatches->isEmpty() ? QString::number(recentMatches->size())
                                                                      : QString();
    return QStringLiteral("Most Recent ") + count + QStringLiteral(" Games");
}

// The first three figures are present in every case, with dashes when there is no summary, so the
// win rate stays at index 0, where figuresRow() expects it for the divider. With 11 wins, 8
// losses, 1 pending and 0 failed, the figures after the win rate are "11W", "8L" and "1P".
QList<RecentMatchesFigure> MostRecentMatchesGraph::figures(const MostRecentMatchesGraphInputs &inputs)
{
    const MostRecentMatchesGraphStyle &style = mostRecentMatchesGraphStyle();
    const std::optional<GameAnalysisRecent20Model> &recent = inputs.recent20;
    QList<RecentMatchesFigure> figures{
        {recent ? realText(recent->winRate) + QStringLiteral("%") : kGraphMissingFigure, QStringLiteral("Win Rate"), {}},
        {recent ? QString::number(recent->wins) + QStringLiteral("W") : kGraphMissingFigure, QStringLiteral("Wins"),
         style.win},
        {recent ? QString::number(recent->losses) + QStringLiteral("L") : kGraphMissingFigure,
         QStringLiteral("Losses"), style.loss},
    };
    if (inputs.pendingCount && *inputs.pendingCount >= 1)
        figures.append({QString::number(*inputs.pendingCount) + QStringLiteral("P"), QStringLiteral("Pending"), {}});
    if (inputs.failedCount && *inputs.failedCount >= 1)
        figures.append({QString::number(*inputs.failedCount) + QStringLiteral("F"), QStringLiteral("Failed"), {}});
    return figures;
}

// Keeps an absent list apart from an empty one. A page of C, B, A becomes A, B, C, and the chart's
// indexes, including the one passed to its openMatch(), count in this reversed order.
std::optional<QList<GameAnalysisMatchModel>> MostRecentMatchesGraph::chartMatches(const MostRecentMatchesGraphInputs &inputs)
{
    if (!inputs.recentMatches)
        return std::nullopt;
    QList<GameAnalysisMatchModel> reversed(inputs.recentMatches->crbegin(), inputs.recentMatches->crend());
    return reversed;
}

// Inputs are not compared with the old ones: each call rebuilds the texts, while the chart decides
// for itself whether its hover targets must change.
void MostRecentMatchesGraph::setInputs(MostRecentMatchesGraphInputs inputs)
{
    m_inputs = std::move(inputs);
    build();
}

// Replaces the content in a fixed order: the chart gets its matches, old widgets go, then the old
// layout, and the new column is filled from top to bottom. m_title points to a new widget after
// each run, so a pointer from title() must not be kept across builds.
void MostRecentMatchesGraph::build()
{
    // The chart row is kept across builds (the chart's open card with it); the rest is built anew.
    m_chart->setMatches(chartMatches(m_inputs));
    // Direct children only: a recursive search would also list grandchildren, which die with their
    // parents and would then be deleted a second time.
    for (QWidget *child : m_content->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child != m_chartRow)
            delete child;
    // A widget takes a new layout only once the old one is gone. Deleting a layout leaves its
    // widgets alive, so the chart row survives this.
    delete m_content->layout();

    auto *column = game_analysis_layout::bare(new QVBoxLayout(m_content));
    m_title = new DisplayText(titleText(m_inputs.recentMatches), [] { return AppTextStyles::roleCardStatValue(); },
                              Qt::AlignLeft, 1);
    m_title->setObjectName(QStringLiteral("recent-matches-title"));
    column->addWidget(m_title);
    column->addSpacing(game_analysis_layout::heightPx(kTitleGap));
    column->addWidget(figuresRow());
    // The chart's bleed above its frame is part of this gap.
    column->addSpacing(std::max(0, game_analysis_layout::heightPx(kChartGap) - zoomedPx(MostRecentMatchesLineChart::kBleed)));
    layoutChartRow();
    column->addWidget(m_chartRow);
    column->addSpacing(game_analysis_layout::heightPx(kLegendGap));
    column->addWidget(legendRow());
    // The height of this widget comes from the panel, so both have to report that their hints
    // changed.
    m_panel->updateGeometry();
    updateGeometry();
}

// Lays out the win rate, a gap, the rule, another gap and then the counts with one gap between
// neighbours. The gap before the rule is added at index 0, the one after it at the start of index
// 1.
QWidget *MostRecentMatchesGraph::figuresRow() const
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("recent-matches-figures"));
    auto *layout = game_analysis_layout::bare(new QHBoxLayout(row));
    const int gap = game_analysis_layout::widthPx(kFigureGap);
    const QList<RecentMatchesFigure> all = figures(m_inputs);
    for (int i = 0; i < all.size(); ++i) {
        if (i > 0)
            layout->addSpacing(gap);
        layout->addWidget(graphFigure(all[i]));
        if (i == 0) {
            // The rule between the win rate and the counts.
            layout->addSpacing(gap);
            auto *rule = new RecentMatchesRule(mostRecentMatchesGraphStyle().figureDivider);
            rule->setObjectName(QStringLiteral("recent-figures-divider"));
            rule->setFixedSize(1, int(std::lround(AppDimensions::space2xl())));
            layout->addWidget(rule, 0, Qt::AlignVCenter);
        }
    }
    // Takes up the spare width, so the figures stay packed at the left.
    layout->addStretch(1);
    return row;
}

// Only the layout is renewed, because the gap depends on the scale; the axis title and the chart
// are the same widgets each time.
void MostRecentMatchesGraph::layoutChartRow()
{
    delete m_chartRow->layout();
    auto *layout = game_analysis_layout::bare(new QHBoxLayout(m_chartRow));
    layout->addWidget(m_axisTitle);
    layout->addSpacing(game_analysis_layout::widthPx(kAxisTitleGap));
    // The only item with a stretch factor, so extra width goes to the chart.
    layout->addWidget(m_chart, 1);
}

// Pairs each outcome colour with a plain and a ringed dot, the ring standing for a pending or
// failed match. The row starts with an indent, and the gap between entries is skipped before the
// first.
QWidget *MostRecentMatchesGraph::legendRow() const
{
    const MostRecentMatchesGraphStyle &style = mostRecentMatchesGraphStyle();
    const struct {
        QRgb color;
        bool ring;
        QString text;
    } entries[] = {
        {style.win, false, QStringLiteral("Victory")},
        {style.loss, false, QStringLiteral("Defeat")},
        {style.win, true, QStringLiteral(" Pending/Failed Victory")},
        {style.loss, true, QStringLiteral(" Pending/Failed Defeat")},
    };
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("recent-matches-legend"));
    auto *layout = game_analysis_layout::bare(new QHBoxLayout(row));
    layout->addSpacing(int(std::lround(AppDimensions::space4xlR())));
    bool first = true;
    for (const auto &entry : entries) {
        if (!first)
            layout->addSpacing(game_analysis_layout::widthPx(kLegendEntryGap));
        first = false;
        layout->addWidget(new RecentMatchesLegendDot(entry.color, entry.ring), 0, Qt::AlignVCenter);
        layout->addSpacing(game_analysis_layout::widthPx(kLegendTextGap));
        auto *text = new DisplayText(entry.text, [] { return AppTextStyles::profileLastPlayed(); }, Qt::AlignLeft, 1);
        text->setObjectName(QStringLiteral("recent-legend-text"));
        layout->addWidget(text);
    }
    layout->addStretch(1);
    return row;
}

QSize MostRecentMatchesGraph::sizeHint() const
{
    // The current width is used once there is one, so the hinted height fits the width the panel
    // really has; at width 0 the panel's own preferred width stands in.
    const int w = width() > 0 ? width() : m_panel->sizeHint().width();
    return {w, heightForWidth(w)};
}

QSize MostRecentMatchesGraph::minimumSizeHint() const
{
    // Width 0 lets the parent narrow the graph freely, but the height still has to hold the whole
    // panel.
    return {0, heightForWidth(width() > 0 ? width() : m_panel->sizeHint().width())};
}

int MostRecentMatchesGraph::heightForWidth(int width) const
{
    // A panel whose height does not depend on its width answers with its plain hint.
    return m_panel->hasHeightForWidth() ? m_panel->heightForWidth(width) : m_panel->sizeHint().height();
}

void MostRecentMatchesGraph::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The panel is a child without a layout around it, so nothing else would resize it.
    m_panel->setGeometry(rect());
}

RecentMatchesLegendDot::RecentMatchesLegendDot(QRgb color, bool ring, QWidget *parent)
    : QWidget(parent), m_color(color), m_ring(ring)
{
    setObjectName(QStringLiteral("recent-legend-dot"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Width and height are scaled separately, so the circle turns slightly oval where the two factors
// differ.
QSize RecentMatchesLegendDot::sizeHint() const
{
    const UiScale &scale = UiScale::instance();
    return {int(std::lround(scale.scaleWidth(MostRecentMatchesGraph::kLegendDot))),
            int(std::lround(scale.scaleHeight(MostRecentMatchesGraph::kLegendDot)))};
}

void RecentMatchesLegendDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(m_color));
    const QRectF box(rect());
    painter.drawEllipse(box);
    if (m_ring) {
        // The border lies inside the circle, as a decorated box draws it.
        const double ring = MostRecentMatchesGraph::kLegendRing;
        painter.setPen(QPen(QColor::fromRgba(mostRecentMatchesGraphStyle().legendRing), ring));
        painter.setBrush(Qt::NoBrush);
        // A stroke is centred on its path: with a ring of 2 the path moves in by 1, and the stroke
        // covers the outermost 2 pixels.
        painter.drawEllipse(box.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
    }
}

// Has no size hint of its own, so whoever creates it must fix its size, as figuresRow() does.
RecentMatchesRule::RecentMatchesRule(QRgb color, QWidget *parent) : QWidget(parent), m_color(color) {}

void RecentMatchesRule::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(m_color));
}

RecentMatchesAxisTitle::RecentMatchesAxisTitle(QString text, QWidget *parent) : QWidget(parent), m_text(std::move(text))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

// Width and height are swapped for the turned text: text 90 wide and 14 high asks for a widget 14
// wide and 90 high.
QSize RecentMatchesAxisTitle::sizeHint() const
{
    const QSizeF size = TextPainter::size(AppTextStyles::sessionHeadingSubTitle(), m_text);
    return {int(std::ceil(size.height())), int(std::ceil(size.width()))};
}

void RecentMatchesAxisTitle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Turned a quarter counter-clockwise about the bottom-left corner: the text runs upwards.
    painter.translate(0, height());
    // After the move and the turn, x runs up the widget and y runs to the right, which is why the
    // text box below is height() wide and width() high. In a widget of 14 by 90, the text point
    // (0, 0) lands at (0, 90) and (90, 0) at (0, 0).
    painter.rotate(-90);
    TextPainter::draw(painter, QRectF(0, 0, height(), width()), Qt::AlignCenter, m_text,
                      AppTextStyles::sessionHeadingSubTitle());
}

} // namespace kestrevan
