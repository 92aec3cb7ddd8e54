/*
 * Checks how trendSegments splits a list of flags into runs and connectors: one run per stretch of
 * equal flags, with start and end both inclusive, and one connector wherever the flag changes.
 */
#include "core/trend_chart/trend_segments.h"

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

TrendSegment run(bool coached, int start, int end)
{
    return {.coached = coached, .connector = false, .end = end, .start = start};
}

TrendSegment connector(bool coached, int start, int end)
{
    return {.coached = coached, .connector = true, .end = end, .start = start};
}

} // namespace

TEST(TrendSegments, SplitsRunsAndJoinsThemWithConnectorsListedFirst)
{
    // A connector covers the two neighbouring rows of a change and takes the later row's flag: in
    // F F T T F, rows 1 and 2 give connector(T, 1, 2).
    const bool F = false;
    const bool T = true;
    const struct {
        const char *name;
        QList<bool> flags;
        QList<TrendSegment> segments;
    } cases[] = {
        {"no rows", {}, {}},
        {"one row", {T}, {run(T, 0, 0)}},
        {"one run", {F, F, F}, {run(F, 0, 2)}},
        {"F F T T F",
         {F, F, T, T, F},
         {connector(T, 1, 2), connector(F, 3, 4), run(F, 0, 1), run(T, 2, 3), run(F, 4, 4)}},
        {"alternating",
         {T, F, T, F},
         {connector(F, 0, 1), connector(T, 1, 2), connector(F, 2, 3), run(T, 0, 0), run(F, 1, 1), run(T, 2, 2),
          run(F, 3, 3)}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(trendSegments(c.flags), c.segments) << c.name;
}
