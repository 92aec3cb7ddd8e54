/*
 * Condenses a hero's benchmark buckets into one typical value plus a few low-high ranges for a
 * stat, and turns those numbers into display text. from() finds the stat's field row, filters the
 * buckets into samples sorted by minute, takes the typical value from the most sampled one, and
 * groups the rest into bands if the stat's shape has them. riBenchmarkGroupText later formats both
 * ends of each band through riFormatBenchmark. No state is kept between calls.
 */
#include "data/models/role_insights/benchmark_summary.h"

#include "data/models/role_insights/benchmark_brackets.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrevan {

namespace {

struct BenchmarkSample {
    int minute = 0;
    double value = 0;
    double total = 0;
};

// Reads the number before the first underscore, so "30_35" gives 30. A key that does not start
// with a whole number gives none, and from() then skips that bucket.
std::optional<int> bucketMinute(const QString &key)
{
    bool ok = false;
    const int minute = key.section(QLatin1Char('_'), 0, 0).toInt(&ok);
    return ok ? std::optional<int>(minute) : std::nullopt;
}

// Each mark is the first minute of the next band, so {30, 45} means below 30, 30 to 44, and 45 up.
// No marks means one band over all samples.
std::vector<int> bandMarks(RiBenchmarkShape shape)
{
    switch (shape) {
    case RiBenchmarkShape::slow:
        return {30, 45};
    case RiBenchmarkShape::plateau:
        return {35};
    default:
        return {};
    }
}

// The fast shape has bands but no marks, so it ends up with a single overall range. Flat and
// coarse keep only the typical value.
bool hasBands(RiBenchmarkShape shape)
{
    return shape == RiBenchmarkShape::slow || shape == RiBenchmarkShape::plateau ||
           shape == RiBenchmarkShape::fast;
}

// Halves go away from zero, so 7.25 reads 7.3 whatever the printf rounding mode does.
QString fixed(double value, int decimals)
{
    const double scale = decimals == 0 ? 1.0 : 10.0;
    const double rounded = std::round(value * scale) / scale;
    // Negative zero also equals 0, so -0.04 reads "0.0" and not "-0.0".
    return QString::number(rounded == 0 ? 0.0 : rounded, 'f', decimals);
}

} // namespace

std::optional<RiBenchmarkSummary> RiBenchmarkSummary::from(const RiBenchmarkByDuration &byDuration,
                                                           QStringView statKey)
{
    const RiBenchmarkField *field = riBenchmarkFieldFor(statKey);
    if (!field)
        return std::nullopt;
    const bool skipsEarly = statKey == QLatin1String("gpm") || statKey == QLatin1String("xpm") ||
                            statKey == QLatin1String("net_worth");
    std::vector<BenchmarkSample> samples;
    for (const RiBenchmarkBucket &bucket : byDuration) {
        const std::optional<int> minute = bucketMinute(bucket.key);
        const QJsonValue total = bucket.fields.value(QLatin1String("total_games"));
        const QJsonValue value = bucket.fields.value(QLatin1String(field->jsonField));
        // A missing field reads as an undefined JSON value, so isDouble() drops absent and
        // non-numeric entries alike.
        if (!minute || !total.isDouble() || total.toDouble() < kMinGames || !value.isDouble())
            continue;
        if (skipsEarly && *minute < kEarlyMinute)
            continue;
        samples.push_back({*minute, value.toDouble(), total.toDouble()});
    }
    if (samples.empty())
        return std::nullopt;
    std::stable_sort(samples.begin(), samples.end(),
                     [](const BenchmarkSample &a, const BenchmarkSample &b) { return a.minute < b.minute; });

    RiBenchmarkSummary summary;
    // Points into samples, which must not grow or be reordered while it is in use. The strict
    // comparison below keeps the shorter game length when two buckets have equally many games.
    const BenchmarkSample *most = &samples.front();
    for (const BenchmarkSample &sample : samples) {
        if (sample.total > most->total)
            most = &sample;
    }
    summary.typical = most->value;

    const RiBenchmarkShape shape = field->shape;
    if (!hasBands(shape))
        return summary;
    const std::vector<int> marks = bandMarks(shape);
    std::vector<std::optional<std::pair<double, double>>> bands(marks.size() + 1);
    for (const BenchmarkSample &sample : samples) {
        size_t band = 0;
        // With marks {30, 45}, minute 30 passes the first mark and stops at the second, landing in
        // band 1.
        while (band < marks.size() && sample.minute >= marks[band])
            ++band;
        auto &range = bands[band];
        range = range ? std::make_pair(std::min(range->first, sample.value), std::max(range->second, sample.value))
                      : std::make_pair(sample.value, sample.value);
    }
    // Empty bands are dropped, so a range's position does not tell which band it came from:
    // without samples below 30, a slow stat's first range starts at the 30 mark or later.
    for (const auto &range : bands) {
        if (range)
            summary.bands.append(*range);
    }
    return summary;
}

QString riFormatBenchmark(QStringView statKey, std::optional<double> value)
{
    if (!value || !std::isfinite(*value))
        return QStringLiteral("-");
    const double v = *value;
    if (statKey == QLatin1String("kill_participation") || statKey == QLatin1String("death_participation"))
        return fixed(v, 0) + QLatin1Char('%');
    if (statKey == QLatin1String("net_worth") || statKey == QLatin1String("hero_damage") ||
        statKey == QLatin1String("tower_damage")) {
        return v >= 1000 ? fixed(v / 1000, 1) + QLatin1Char('k') : fixed(v, 0);
    }
    // 7 reads "7" and 7.25 reads "7.3".
    return fixed(v, v == std::floor(v) ? 0 : 1);
}

QStringList riBenchmarkGroupText(QStringView statKey, const RiBenchmarkSummary &summary)
{
    QStringList texts;
    for (const auto &[low, high] : summary.bands) {
        const QString lowText = riFormatBenchmark(statKey, low);
        const QString highText = riFormatBenchmark(statKey, high);
        // The texts are compared, not the values: 7.21 and 7.24 both read "7.2" and collapse to
        // one number.
        texts.append(lowText == highText ? lowText : lowText + QLatin1Char('-') + highText);
    }
    return texts;
}

} // namespace kestrevan
