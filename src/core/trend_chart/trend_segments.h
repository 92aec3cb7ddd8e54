#pragma once

#include <QList>

namespace kestrevan {

// A stretch of the trend line over the visible rows `start` to `end` (inclusive). Runs are the
// stretches of equal coached flags; a connector joins the last point of one run to the first of
// the next and takes the style of the run it leads into.
struct TrendSegment {
    bool coached = false;
    bool connector = false;
    int end = 0;
    int start = 0;

    friend bool operator==(const TrendSegment &, const TrendSegment &) = default;
};

// The segments of the rows with coached flags `flags`: every connector, in order, then every run,
// in order, so that the runs are drawn over the connectors.
QList<TrendSegment> trendSegments(const QList<bool> &flags);

} // namespace kestrevan
