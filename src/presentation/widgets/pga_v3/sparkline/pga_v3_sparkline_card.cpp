/*
 * Shows one series as a card: title and change badge, final value, chart, axis labels and legend.
 * The change and tone are worked out once in the constructor; place() then computes the geometry,
 * which resizeEvent() stores and paintEvent() draws from. Title, badge, chart and benchmark label
 * are child widgets, the rest is painted directly. Pointer moves come from the chart through
 * callbacks into hoverAt() and clearHover(), which update the shared hover state and let
 * rebuildHover() bring the chart mark and the read-out in line with it. With an empty series no
 * children exist, so the methods that use them return early.
 */
#include "presentation/widgets/pga_v3/sparkline/pga_v3_sparkline_card.h"

#include "core/theme/pga_v3_kit_styles.h"
#include "core/theme/pga_v3_text_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_atoms.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_box_paint.h"
#include "presentation/widgets/pga_v3/sparkline/pga_v3_benchmark_dash.h"
#include "presentation/widgets/pga_v3/tip/pga_v3_tip_card.h"

#include <QPainter>

#include <cmath>

namespace kestrevan {

namespace {

// Sizes before zoom. place() and paintEvent() both add up the swatch widths and gaps, so the two
// sums must stay alike or the benchmark label drifts away from its dashed swatch.
constexpr double kSparkSwatchWidth = 14;
constexpr double kSparkSwatchHeight = 2;
constexpr double kSparkSwatchGap = 5;
constexpr double kSparkLegendSpacing = 10;
constexpr double kSparkHoverValueGap = 3;
constexpr double kSparkHoverBenchGap = 2;

const PgaV3SparklineStyle &pgaSparkStyle()
{
    return pgaV3KitStyle().sparkline;
}

TextStyle pgaSparkSmall(QRgb color)
{
    return PgaV3TextStyles::number({.color = color, .size = 10});
}

} // namespace

// m_change is declared before m_tone in the class, so it is already set when toneFor() reads it;
// swapping the two declarations would break this.
PgaV3SparklineCard::PgaV3SparklineCard(const QString &title, const QList<double> &series,
                                       const QList<std::optional<double>> &benchmarkSeries,
                                       const QString &benchmarkLabel, const QString &endLabel, QWidget *parent)
    : QWidget(parent), m_title(title), m_series(series), m_benchmark(benchmarkSeries),
      m_benchmarkLabel(benchmarkLabel.toUpper()), m_endLabel(endLabel),
      m_change(changeFor(series, benchmarkSeries)), m_tone(toneFor(m_change))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (m_series.isEmpty())
        return; // nothing at all, not even the title
    setAccessibleName(title);
    m_titleLabel = new PgaV3Label(title, this);
    m_badge = new PgaV3DeltaBadge(badgeText(), m_tone, this);
    m_chart = new PgaV3SparklineChart(this);
    m_chart->setPainter({m_series, m_benchmark, std::nullopt});
    m_chart->onHover = [this](QPointF pos) { hoverAt(pos); };
    m_chart->onLeave = [this] { clearHover(); };
    m_legendLabel = new DisplayText(m_benchmarkLabel, [] { return PgaV3TextStyles::label(); }, Qt::AlignLeft, 0, this);
    // A zoom change may leave the widget's size as it is, and then no resize event follows, so the
    // placement is recomputed by hand. The null event is fine because resizeEvent() ignores its
    // argument.
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        updateGeometry();
        resizeEvent(nullptr);
        update();
    });
}

PgaV3SparklineCard::~PgaV3SparklineCard()
{
    // The QPointer is null when no read-out was ever made or it is already destroyed, and deleting
    // null does nothing.
    delete m_hoverCard.data();
}

double PgaV3SparklineCard::changeFor(const QList<double> &series, const QList<std::optional<double>> &benchmarkSeries)
{
    if (series.isEmpty())
        return 0;
    double reference = 0;
    // Searches backwards for the last present value, so trailing gaps are passed over. A series
    // ending in 550 against 400, 500 and a gap uses 500 and gives 10 %.
    for (auto it = benchmarkSeries.crbegin(); it != benchmarkSeries.crend(); ++it) {
        if (*it) {
            reference = **it;
            break;
        }
    }
    // Covers both a missing reference and a last present value of 0, either of which would divide
    // by zero below.
    if (reference == 0)
        return 0;
    return (series.last() - reference) / reference * 100;
}

PgaV3Tone PgaV3SparklineCard::toneFor(double change)
{
    // The limits themselves count as flat: 2.0 is flat, 2.1 is up.
    if (change > 2)
        return PgaV3Tone::up;
    if (change < -2)
        return PgaV3Tone::down;
    return PgaV3Tone::flat; // NaN included
}

int PgaV3SparklineCard::hoverIndexFor(double x, double width, qsizetype n)
{
    // Without this, one sample would divide by n - 1 = 0 and an empty list would give the clamp
    // below an upper bound under its lower one.
    if (n <= 1 || width <= 0)
        return 0;
    const double clamped = std::clamp(x, 0.0, width);
    // With 4 samples in a width of 300 they lie 100 apart: x = 149 gives 1.49 and sample 1, x =
    // 150 gives 1.5 and sample 2.
    const auto index = static_cast<qsizetype>(std::round(clamped / width * double(n - 1)));
    return int(std::clamp<qsizetype>(index, 0, n - 1));
}

QRectF PgaV3SparklineCard::hoverCardRect(double hoverX, double hoverY, double chartWidth, double cardHeight)
{
    const double width = zoomed(kHoverCardWidth);
    // Centred on the pointer, then pushed inside. In a chart 300 wide at zoom 1, a pointer at 20
    // gives left 0, and one at 280 gives 232, whose right edge of 328 is too far, so left becomes
    // 204. The right edge is checked last and wins in a chart narrower than the read-out.
    double left = std::max(0.0, hoverX - width / 2);
    if (left + width > chartWidth)
        left = chartWidth - width;
    return {left, hoverY + zoomed(kHoverCardDrop), width, cardHeight};
}

QString PgaV3SparklineCard::badgeText() const
{
    return PgaV3Format::fmtDelta(m_change, 1, false) + QLatin1Char('%');
}

QString PgaV3SparklineCard::valueText() const
{
    return m_series.isEmpty() ? QString() : PgaV3Format::fmtK(m_series.last());
}

std::optional<QPointF> PgaV3SparklineCard::hoverPoint() const
{
    if (!m_hoverX || !m_hoverY)
        return std::nullopt;
    return QPointF(*m_hoverX, *m_hoverY);
}

PgaV3TipCard *PgaV3SparklineCard::hoverCard() const
{
    // Leaving the chart hides the read-out but keeps the object for the next hover, so existence
    // alone does not mean it is shown.
    return m_hoverCard && m_hoverCard->isVisible() ? m_hoverCard.data() : nullptr;
}

QStringList PgaV3SparklineCard::hoverTexts(int i) const
{
    QStringList out;
    if (i < 0 || i >= m_series.size())
        return out;
    // The order is fixed, since rebuildHover() reads the entries by position: time label, value,
    // then the benchmark value if there is one. The last sample is labelled with the end label,
    // the others with their index.
    out << (i == m_series.size() - 1 ? m_endLabel : QString::number(i)) << PgaV3Format::fmtK(m_series.at(i));
    if (i < m_benchmark.size() && m_benchmark.at(i))
        out << PgaV3Format::fmtK(*m_benchmark.at(i));
    return out;
}

void PgaV3SparklineCard::hoverAt(QPointF pos)
{
    const qsizetype n = m_series.size();
    if (n <= 0 || !m_chart)
        return;
    const double w = m_chart->width();
    // A position outside the chart is pulled to its edge. The inner max keeps the upper bound from
    // falling below 0, as std::clamp requires.
    const double x = std::clamp(pos.x(), 0.0, std::max(0.0, w));
    const double y = std::clamp(pos.y(), 0.0, std::max(0.0, double(m_chart->height())));
    const int index = hoverIndexFor(x, w, n);
    // Compares the position as well as the index, because the read-out follows the pointer even
    // while the nearest sample stays the same.
    if (m_hoverIndex == index && m_hoverX == x && m_hoverY == y)
        return;
    m_hoverIndex = index;
    m_hoverX = x;
    m_hoverY = y;
    rebuildHover();
}

void PgaV3SparklineCard::clearHover()
{
    // Leaving and hiding can both end up here, so a second call with nothing hovered does no work.
    if (!m_hoverIndex && !m_hoverX && !m_hoverY)
        return;
    m_hoverIndex.reset();
    m_hoverX.reset();
    m_hoverY.reset();
    rebuildHover();
}

// Brings the chart and the read-out in line with the hover state. The index and both coordinates
// are set and reset together, so the coordinates may be dereferenced once the index is known to be
// present. The lists handed to the chart share their data with the members, which is how it
// recognises them as unchanged.
void PgaV3SparklineCard::rebuildHover()
{
    if (!m_chart)
        return;
    // The chart repaints only when the hovered sample changes, not for every pointer move.
    m_chart->setPainter({m_series, m_benchmark, m_hoverIndex});
    if (!m_hoverIndex || *m_hoverIndex >= m_series.size()) {
        if (m_hoverCard)
            m_hoverCard->hide();
        return;
    }
    const int i = *m_hoverIndex;
    const PgaV3SparklineStyle &st = pgaSparkStyle();
    const QStringList texts = hoverTexts(i);
    QList<PgaV3TipCard::Row> rows{{texts.at(0), pgaSparkSmall(st.hoverTime), std::nullopt, 0},
                                  {texts.at(1), pgaSparkSmall(st.hoverValue), st.series, kSparkHoverValueGap}};
    if (texts.size() > 2)
        rows.append({texts.at(2), pgaSparkSmall(st.hoverBenchmarkValue), st.benchmark, kSparkHoverBenchGap});
    // Created on the first hover, then reused.
    if (!m_hoverCard)
        m_hoverCard = new PgaV3TipCard(m_chart);
    m_hoverCard->setRows(rows);
    // The rows are set before the size is asked for. Just the height is taken from it; the width
    // is fixed by hoverCardRect().
    const QSize natural = m_hoverCard->sizeFor();
    m_hoverCard->showOver(hoverCardRect(*m_hoverX, *m_hoverY, m_chart->width(), natural.height()));
}

// Stacks the rows from top to bottom with y as the running upper edge. It changes no state, so
// heightForWidth() can try out a width without moving anything.
PgaV3SparklineCard::Placement PgaV3SparklineCard::place(int width) const
{
    Placement p;
    if (m_series.isEmpty())
        return p;
    const int inset = zoomedPx(kInset);
    const int inner = std::max(0, width - 2 * inset);
    int y = inset;
    const QSize badge = m_badge->sizeHint();
    const int titleHeight = pgaV3HeightFor(m_titleLabel, inner);
    // The taller of title and badge sets the row height, and each is centred in it.
    const int rowHeight = std::max(titleHeight, badge.height());
    const int titleWidth = std::max(0, inner - badge.width() - zoomedPx(kBadgeGap));
    p.title = QRect(inset, y + (rowHeight - titleHeight) / 2, std::min(titleWidth, m_titleLabel->sizeHint().width()),
                    titleHeight);
    p.badge = QRect(inset + inner - badge.width(), y + (rowHeight - badge.height()) / 2, badge.width(), badge.height());
    y += rowHeight + zoomedPx(kValueGap);

    const double valueHeight = PgaV3TextStyles::numberXl().lineHeight();
    p.value = QRectF(inset, y, inner, valueHeight);
    // Text heights can be fractional; rounding up keeps the next row from overlapping this one.
    y += int(std::ceil(valueHeight)) + zoomedPx(kChartGap);

    p.chart = QRect(inset, y, inner, zoomedPx(kChartHeight));
    y += p.chart.height() + zoomedPx(kAxisGap);

    const double axisHeight = pgaSparkSmall(0).lineHeight();
    p.axis = QRectF(inset, y, inner, axisHeight);
    y += int(std::ceil(axisHeight)) + zoomedPx(kLegendGap);

    const TextStyle label = PgaV3TextStyles::label();
    // Adds up what paintEvent() draws before the label: swatch, gap, the "YOU" text, spacing,
    // dashed swatch, gap. At zoom 1 with "YOU" 20 wide this is 16 + 19 + 20 + 29 = 84.
    const double benchLeft = inset + zoomed(kSparkSwatchWidth + kSparkSwatchGap) + TextPainter::width(label, kYou) +
                             zoomed(kSparkLegendSpacing + kSparkSwatchWidth + kSparkSwatchGap);
    const int benchWidth = std::max(0, inset + inner - int(std::ceil(benchLeft)));
    p.benchmarkLabel = QRect(int(std::ceil(benchLeft)), y, benchWidth, pgaV3HeightFor(m_legendLabel, benchWidth));
    // The benchmark label can be taller than one line, so the card grows with it, while the
    // swatches and "YOU" stay centred on the first line's height.
    const double legendHeight = std::max<double>(label.lineHeight(), p.benchmarkLabel.height());
    p.legend = QRectF(inset, y, inner, label.lineHeight());
    y += int(std::ceil(legendHeight));
    p.height = y + inset;
    return p;
}

QSize PgaV3SparklineCard::sizeHint() const
{
    if (m_series.isEmpty())
        return {0, 0};
    const int width = zoomedPx(320);
    return {width, heightForWidth(width)};
}

int PgaV3SparklineCard::heightForWidth(int width) const
{
    return place(width).height;
}

void PgaV3SparklineCard::resizeEvent(QResizeEvent *)
{
    if (m_series.isEmpty())
        return;
    m_placed = place(width());
    m_titleLabel->setGeometry(m_placed.title);
    m_badge->setGeometry(m_placed.badge);
    m_chart->setGeometry(m_placed.chart);
    m_legendLabel->setGeometry(m_placed.benchmarkLabel);
    // The read-out's box depends on the chart's width, so an open one is positioned again.
    if (m_hoverIndex)
        rebuildHover();
}

// Drops the hover state along with the visibility, so the card comes back without a mark or
// read-out.
void PgaV3SparklineCard::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    clearHover();
}

void PgaV3SparklineCard::paintEvent(QPaintEvent *)
{
    if (m_series.isEmpty())
        return;
    const PgaV3SurfaceStyle &surface = pgaV3KitStyle().surface;
    const PgaV3SparklineStyle &st = pgaSparkStyle();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintPgaV3Box(painter, rect(), surface.fill, surface.border, surface.radius);

    TextPainter::draw(painter, m_placed.value, Qt::AlignLeft | Qt::AlignVCenter, valueText(),
                      PgaV3TextStyles::numberXl());
    const TextStyle axis = pgaSparkSmall(st.axis);
    TextPainter::draw(painter, m_placed.axis, Qt::AlignLeft | Qt::AlignVCenter, kStart, axis);
    TextPainter::draw(painter, m_placed.axis, Qt::AlignRight | Qt::AlignVCenter, m_endLabel, axis);

    // Legend: a solid swatch and "YOU", then a dashed swatch before the benchmark's label.
    const TextStyle label = PgaV3TextStyles::label();
    const QRectF legend = m_placed.legend;
    const double mid = legend.center().y();
    double x = legend.left();
    const QRectF solid(x, mid - zoomed(kSparkSwatchHeight) / 2, zoomed(kSparkSwatchWidth), zoomed(kSparkSwatchHeight));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(st.series));
    painter.drawRoundedRect(solid, zoomed(1), zoomed(1));
    x += zoomed(kSparkSwatchWidth + kSparkSwatchGap);
    const double you = TextPainter::width(label, kYou);
    TextPainter::draw(painter, QRectF(x, legend.top(), you, legend.height()), Qt::AlignLeft | Qt::AlignVCenter, kYou,
                      label);
    x += you + zoomed(kSparkLegendSpacing);
    painter.setBrush(Qt::NoBrush);
    // Uses the same pen and dash routine as the chart's benchmark line. A 14 long swatch shows
    // dashes at 0-4 and 8-12.
    painter.setPen(PgaV3BenchmarkDash::paint());
    painter.drawPath(PgaV3BenchmarkDash::dashPath(
        PgaV3BenchmarkDash::polyline({QPointF(x, mid), QPointF(x + zoomed(kSparkSwatchWidth), mid)})));
}

} // namespace kestrevan
