#include "core/trend_chart/trend_segments.h"

namespace kestrevan {

QList<TrendSegment> trendSegments(const QList<bool> &flags)
{
    const int n = static_cast<int>(flags.size());
    QList<TrendSegment> runs;
    int start = 0;
    for (int i = 1; i <= n; ++i) {
        if (i == n || flags[i] != flags[start]) {
            runs.append({.coached = flags[start], .connector = false, .end = i - 1, .start = start});
            start = i;
        }
    }
    QList<TrendSegment> segments;
    segments.reserve(runs.size() * 2);
    for (qsizetype i = 1; i < runs.size(); ++i)
        segments.append({.coached = runs[i].coached, .connector = true, .end = runs[i].start, .start = runs[i - 1].end});
    segments.append(runs);
    return segments;
}

} // namespace kestrevan
