#include "core/trend_chart/trend_chart_rules.h"

#include "core/trend_chart/trend_axis.h"
#include "core/utils/string_extensions.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

const QString kScoreKey = QStringLiteral("kestrevan_score");
const QString kGpmKey = QStringLiteral("gpm");
const QString kXpmKey = QStringLiteral("xpm");

QString gpmLabel()
{
    return kGpmKey.toUpper();
}

QString xpmLabel()
{
    return kXpmKey.toUpper();
}

} // namespace

QString TrendChartRules::scoreMetric()
{
    return StringExtensions::capitalizeWords(QStringLiteral("Kestrevan score"));
}

QStringList TrendChartRules::metrics()
{
    return {scoreMetric(), gpmLabel(), xpmLabel()};
}

bool TrendChartRules::isScoreMetric(const QString &label)
{
    return label == scoreMetric();
}

QString TrendChartRules::metricKey(const QString &label)
{
    if (label == gpmLabel())
        return kGpmKey;
    if (label == xpmLabel())
        return kXpmKey;
    return kScoreKey;
}

std::optional<double> TrendChartRules::fixedStep(const QString &label)
{
    return isScoreMetric(label) ? std::optional<double>(kScoreStep) : std::nullopt;
}

QStringList TrendChartRules::ranges()
{
    return {QStringLiteral("Last 10 Games"), QStringLiteral("Last 20 Games"), QStringLiteral("Last 50 Games")};
}

QString TrendChartRules::initialRange()
{
    return ranges().at(1);
}

std::optional<int> TrendChartRules::parseRangeCount(const QString &label)
{
    QString digits;
    for (const QChar c : label)
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    bool ok = false;
    const int count = digits.toInt(&ok);
    return ok ? std::optional<int>(count) : std::nullopt;
}

int TrendChartRules::rangeCount(const QString &label)
{
    return parseRangeCount(label).value_or(kDefaultRangeCount);
}

QList<TrendRow> TrendChartRules::visibleRows(const QList<TrendRow> &rows, int n)
{
    if (rows.size() > n)
        return rows.mid(rows.size() - std::max(n, 0));
    return rows;
}

TrendDensity TrendChartRules::density(int n)
{
    if (n < kDenseFrom)
        return {.dotRadius = 4, .lineWidth = 3, .labelStep = 1};
    return {.dotRadius = 3, .lineWidth = 2, .labelStep = 2};
}

double TrendChartRules::numericValue(const TrendRow &row, const QString &key)
{
    const QJsonValue value = row.value(key);
    return value.isDouble() ? value.toDouble() : 0.0;
}

bool TrendChartRules::isCoached(const TrendRow &row)
{
    const QJsonValue value = row.value(QStringLiteral("isKestrevna"));
    return value.isBool() && value.toBool();
}

double TrendChartRules::getDynamicMaxY(const QList<TrendRow> &visibleRows, const QString &metric)
{
    if (isScoreMetric(metric) || visibleRows.isEmpty())
        return kScoreMax;
    const QString key = metricKey(metric);
    QList<double> values;
    values.reserve(visibleRows.size());
    for (const TrendRow &row : visibleRows)
        values.append(numericValue(row, key));
    return trendDynamicMaxY(values);
}

QList<TrendLineSegment> TrendChartRules::getLineChartBarData(const QList<TrendRow> &visibleRows,
                                                             const QString &metric, int n)
{
    const QString key = metricKey(metric);
    QList<QPointF> spots;
    QList<bool> flags;
    spots.reserve(visibleRows.size());
    flags.reserve(visibleRows.size());
    for (qsizetype i = 0; i < visibleRows.size(); ++i) {
        spots.append(QPointF(double(i), numericValue(visibleRows[i], key)));
        flags.append(isCoached(visibleRows[i]));
    }
    QList<TrendLineSegment> lines;
    for (const TrendSegment &segment : trendSegments(flags))
        lines.append(createLineSegment(spots.mid(segment.start, segment.end - segment.start + 1), segment.coached, n,
                                       !segment.connector));
    return lines;
}

TrendLineSegment TrendChartRules::createLineSegment(QList<QPointF> spots, bool coached, int n, bool showDots)
{
    const TrendDensity style = density(n);
    return {
        .spots = std::move(spots),
        .coached = coached,
        .showDots = showDots,
        .dash = coached ? QList<double>{} : QList<double>{kDashOn, kDashOff},
        .lineWidth = style.lineWidth,
        .dotRadius = style.dotRadius,
        .smoothness = kCurveSmoothness,
    };
}

int TrendChartRules::dotIndex(double spotX, int visibleCount)
{
    if (visibleCount <= 0 || !std::isfinite(spotX))
        return 0;
    return std::clamp(static_cast<int>(spotX), 0, visibleCount - 1);
}

bool TrendChartRules::showsXLabel(int i, int labelStep)
{
    return i == 0 || (labelStep > 0 && (i + 1) % labelStep == 0);
}

bool TrendChartRules::showsVerticalGridLine(double x, int labelStep)
{
    if (labelStep <= 0 || !std::isfinite(x))
        return false;
    return (std::llround(x) + 1) % labelStep == 0;
}

double TrendChartRules::labelSpacing(double plotWidth, int n)
{
    return n < 2 ? 0.0 : plotWidth / (n - 1);
}

double TrendChartRules::labelFontSize(std::optional<double> baseSize, double spacing)
{
    const double base = baseSize.value_or(kDefaultLabelSize);
    if (spacing < 16)
        return base * 0.7;
    if (spacing < 24)
        return base * 0.85;
    return base;
}

QString trendMatchId(const TrendRow &row)
{
    const QJsonValue value = row.value(QStringLiteral("match_id"));
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toInteger());
    return {};
}

QStringList trendMatchIds(const QList<TrendRow> &rows)
{
    QStringList ids;
    for (const TrendRow &row : rows)
        if (QString id = trendMatchId(row); !id.isEmpty())
            ids.append(id);
    return ids;
}

} // namespace kestrevan
