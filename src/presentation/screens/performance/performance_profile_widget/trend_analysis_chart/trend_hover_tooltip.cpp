/*
 * Turns one trend row into tooltip texts, then lays them out and paints them. TrendHoverFields::of
 * settles the value, date, time, label and status once, and the widget keeps that result. linesFor
 * is the single source of layout: heightForWidth measures its boxes and paintEvent draws them, so
 * the reported height and the painted card agree for the same width. Nothing is cached between the
 * two, so a change of width or scale is picked up at the next call.
 */
#include "presentation/screens/performance/performance_profile_widget/trend_analysis_chart/trend_hover_tooltip.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "core/utils/date_formatter.h"
#include "core/utils/number_text.h"

#include <QJsonValue>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

// "start_time" as whole seconds: a number is truncated, anything else (missing included) is 0.
qint64 tooltipStartSeconds(const TrendRow &row)
{
    const QJsonValue value = row.value(QStringLiteral("start_time"));
    // A string such as "1700000000" is not a JSON number and so gives 0 too; the finite check
    // keeps infinities and NaN away from the cast below.
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return 0;
    const double seconds = std::trunc(value.toDouble());
    // Casting a double outside the range of qint64 is undefined, so huge values fall back to 0
    // before the cast.
    if (std::abs(seconds) > 9.0e15)
        return 0;
    return static_cast<qint64>(seconds);
}

// The order of the tests decides: a failed row says so even while its match is pending, and
// pending hides any result. After that a known status->won, even when it is false, overrides the
// row's own "result"; without it, any result other than "won" in either case reads as a loss.
QString tooltipStatusText(const TrendRow &row, bool failed, const std::optional<PgaTrendStatus> &status)
{
    if (failed)
        return QStringLiteral("Failed");
    if (status && status->pendingOrFailed)
        return QStringLiteral("Pending");
    const bool won = status && status->won
                         ? *status->won
                         : row.value(QStringLiteral("result")).toString().toLower() == QStringLiteral("won");
    return won ? QStringLiteral("Win") : QStringLiteral("Loss");
}

// A line box for `text` in `style`, shrunk as a whole to fit `width`.
TextStyle tooltipFitted(const TextStyle &style, const QString &text, double width)
{
    const double natural = TextPainter::width(style, text);
    // The font size scales by the ratio of room to natural width: a text 120 wide at size 16 in a
    // 90 wide column gets size 12. The style stays as it is when the text already fits, when there
    // is no positive width to divide by or fit into, or when it carries no size to scale.
    if (natural <= width || natural <= 0 || width <= 0 || !style.size)
        return style;
    return style.withSize(*style.size * width / natural);
}

double tooltipLineHeight(const TextStyle &style, const QString &text)
{
    return TextPainter::size(style, text).height();
}

} // namespace

TrendHoverFields TrendHoverFields::of(const TrendRow &row, const QString &metric,
                                      const std::optional<PgaTrendStatus> &status)
{
    TrendHoverFields fields;
    fields.value = realText(TrendChartRules::numericValue(row, TrendChartRules::metricKey(metric)));
    // Date and time come from the same number of seconds, so they describe one moment; an unusable
    // start time shows as second 0 of the Unix epoch.
    const qint64 seconds = tooltipStartSeconds(row);
    fields.date = DateFormatter::formatUnixDate(seconds);
    fields.time = DateFormatter::formatUnixTime(seconds);
    fields.label = TrendChartRules::isScoreMetric(metric) ? QStringLiteral("score") : metric;
    // Failure depends on this score whichever metric is plotted, and it has to be set before the
    // status text, which reads it.
    fields.failed = row.value(QStringLiteral("kestrevan_score")).isNull();
    fields.status = tooltipStatusText(row, fields.failed, status);
    return fields;
}

TrendAnalysisHoverTooltip::TrendAnalysisHoverTooltip(TrendHoverFields fields, QWidget *parent)
    : QWidget(parent), m_style(trendHoverTooltipStyle()), m_fields(std::move(fields))
{
    setObjectName(QStringLiteral("trend-hover-tooltip"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRgb TrendAnalysisHoverTooltip::statusColor(const QString &status)
{
    const TrendHoverTooltipStyle &style = trendHoverTooltipStyle();
    const QString lower = status.toLower();
    if (lower == QStringLiteral("win"))
        return style.win;
    if (lower == QStringLiteral("loss"))
        return style.loss;
    return style.neutral;
}

QList<TrendAnalysisHoverTooltip::Line> TrendAnalysisHoverTooltip::linesFor(double width) const
{
    const UiScale &scale = UiScale::instance();
    const auto type = [](int weight, QRgb color) { return TrendHoverTooltipStyle::tooltipType(weight, color); };
    QList<Line> lines;
    // The status takes the loss colour directly here, because statusColor knows only win and loss
    // and would give "Failed" the neutral one.
    if (m_fields.failed) {
        const struct {
            QString text;
            TextStyle style;
        } column[] = {
            {m_fields.date, type(700, m_style.date)},
            {m_fields.time, type(600, m_style.time)},
            {m_fields.status, type(700, m_style.loss)},
        };
        double y = 0;
        for (const auto &entry : column) {
            const TextStyle style = tooltipFitted(entry.style, entry.text, width);
            const double h = tooltipLineHeight(style, entry.text);
            lines.append({entry.text, style, QRectF(0, y, width, h), Qt::AlignHCenter | Qt::AlignVCenter});
            // The gap is added after the last line too, but it does not count towards the height,
            // since heightForWidth looks at the boxes and not at y.
            y += h + scale.scaleHeight(kStatusGap);
        }
        return lines;
    }

    TextStyle value = AppTextStyles::trendAnlaysisToolTipScore().withColor(m_style.value);
    TextStyle label = AppTextStyles::tooltipScore();
    label.height = kLabelLineHeight;
    TextStyle date = AppTextStyles::scoreDatePrimary();
    TextStyle time = AppTextStyles::scoreDateSecondary();
    TextStyle status = type(700, statusColor(m_fields.status));

    // Each column takes its natural width; when both do not fit they share the room by it.
    const double gap = scale.scaleWidth(kColumnGap);
    const double leftNatural = std::max(TextPainter::width(value, m_fields.value), TextPainter::width(label, m_fields.label));
    const double rightNatural = std::max({TextPainter::width(date, m_fields.date),
                                          TextPainter::width(time, m_fields.time),
                                          TextPainter::width(status, m_fields.status)});
    double leftWidth = leftNatural, rightWidth = rightNatural;
    const double room = std::max(0.0, width - gap);
    // With natural widths of 100 and 60, a width of 140 and a gap of 12, the room is 128: the left
    // column gets 128 × 100 / 160 = 80 and the right one the remaining 48. Taking the right width
    // as the remainder makes both columns and the gap add up to the full width. The second test
    // keeps the division away from zero.
    if (leftNatural + rightNatural > room && leftNatural + rightNatural > 0) {
        leftWidth = room * leftNatural / (leftNatural + rightNatural);
        rightWidth = room - leftWidth;
    }
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;

    // Fitting comes before measuring, because a shrunk text is also lower and the label's top is
    // the value's height.
    value = tooltipFitted(value, m_fields.value, leftWidth);
    label = tooltipFitted(label, m_fields.label, leftWidth);
    const double valueHeight = tooltipLineHeight(value, m_fields.value);
    lines.append({m_fields.value, value, QRectF(0, 0, leftWidth, valueHeight), left});
    lines.append({m_fields.label, label, QRectF(0, valueHeight, leftWidth, tooltipLineHeight(label, m_fields.label)), left});

    const double x = leftWidth + gap;
    date = tooltipFitted(date, m_fields.date, rightWidth);
    time = tooltipFitted(time, m_fields.time, rightWidth);
    status = tooltipFitted(status, m_fields.status, rightWidth);
    double y = 0;
    const double dateHeight = tooltipLineHeight(date, m_fields.date);
    lines.append({m_fields.date, date, QRectF(x, y, rightWidth, dateHeight), left});
    y += dateHeight + AppDimensions::height2xs();
    const double timeHeight = tooltipLineHeight(time, m_fields.time);
    lines.append({m_fields.time, time, QRectF(x, y, rightWidth, timeHeight), left});
    y += timeHeight + scale.scaleHeight(kStatusGap);
    lines.append({m_fields.status, status, QRectF(x, y, rightWidth, tooltipLineHeight(status, m_fields.status)), left});
    return lines;
}

int TrendAnalysisHoverTooltip::heightForWidth(int width) const
{
    // The two columns can end at different heights, so the lowest box decides and not the last
    // line in the list. Rounding up keeps a fractional last pixel row inside the card.
    double bottom = 0;
    for (const Line &line : linesFor(width))
        bottom = std::max(bottom, line.box.bottom());
    return static_cast<int>(std::ceil(bottom));
}

QSize TrendAnalysisHoverTooltip::sizeHint() const
{
    // A widget without a width yet is measured as 1 wide, so the layout always gets a positive
    // width.
    const int w = std::max(1, width());
    return {w, heightForWidth(w)};
}

void TrendAnalysisHoverTooltip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Line &line : linesFor(width()))
        TextPainter::draw(painter, line.box, line.alignment, line.text, line.style);
}

} // namespace kestrevan
