/*
 * Checks how the trend chart's vertical scale is worked out: a rounded maximum from the data, then
 * a step and tick list from that maximum. Both functions also get unusable input, such as NaN,
 * infinity, zero and negative numbers, and must fall back to a drawable axis.
 */
#include "core/trend_chart/trend_axis.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kestrevan;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

// The rule is the largest value times 1.1, rounded up to a hundred: 612 gives 673.2 and then 700.
// With no positive finite value the result is 100, so the axis never has zero height.
TEST(TrendDynamicMaxY, RoundsTheLargestFiniteValuePlusATenthUpToAHundred)
{
    const struct {
        QList<double> values;
        double max;
    } cases[] = {
        {{612}, 700},
        {{100}, 200}, // 110 rounds up to the next hundred
        {{90.9}, 100},
        {{0}, 100},
        {{}, 100},
        {{-40, -3}, 100},
        {{kNaN, 612, kInf, -kInf}, 700}, // NaN and infinities are skipped
        {{kNaN, kInf}, 100},
        {{250, 499, 12}, 600},
        {{std::numeric_limits<double>::max()}, 100}, // the rounded maximum would be infinite
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(trendDynamicMaxY(c.values), c.max) << c.values.size() << " values";
}

// Without a usable fixed step, the step is a fifth of the maximum, rounded up. A step that is
// zero, negative, NaN or far too fine falls back to the same rule: 0.1 on 10 would need 100 steps,
// so ceil(10 / 5) = 2 is used. A maximum that is not positive and finite becomes 100.
TEST(TrendYAxis, ScalesByTheFixedOrAFifthStepWithItsFallbacks)
{
    const struct {
        std::optional<double> step;
        double max;
        TrendYAxis axis;
    } cases[] = {
        {2.0, 10, {10, 2, {0, 2, 4, 6, 8, 10}}},                      // the score
        {std::nullopt, 700, {700, 140, {0, 140, 280, 420, 560, 700}}},
        {std::nullopt, 100, {100, 20, {0, 20, 40, 60, 80, 100}}},
        {0.1, 10, {10, 2, {0, 2, 4, 6, 8, 10}}},                      // 100 steps fall back
        {std::nullopt, 0, {100, 20, {0, 20, 40, 60, 80, 100}}},
        {std::nullopt, -5, {100, 20, {0, 20, 40, 60, 80, 100}}},
        {std::nullopt, kNaN, {100, 20, {0, 20, 40, 60, 80, 100}}},
        {std::nullopt, kInf, {100, 20, {0, 20, 40, 60, 80, 100}}},
        {0.0, 10, {10, 2, {0, 2, 4, 6, 8, 10}}},
        {-1.0, 10, {10, 2, {0, 2, 4, 6, 8, 10}}},
        {kNaN, 10, {10, 2, {0, 2, 4, 6, 8, 10}}},
        {3.0, 10, {10, 3, {0, 3, 6, 9}}},                             // the top tick may fall short
        {std::nullopt, 7, {7, 2, {0, 2, 4, 6}}},                      // ceil(7 / 5) = 2
    };
    for (const auto &c : cases) {
        const TrendYAxis axis = trendYAxis(c.step, c.max);
        EXPECT_DOUBLE_EQ(axis.max, c.axis.max) << c.max;
        EXPECT_DOUBLE_EQ(axis.step, c.axis.step) << c.max;
        EXPECT_EQ(axis.ticks, c.axis.ticks) << c.max;
    }
}

// Rounding the quotient straight down would give 2 steps and lose the top tick; the expected four
// are 0, 0.1, 0.2 and 0.3.
TEST(TrendYAxis, CountsTheTopTickDespiteRounding)
{
    // 0.3 / 0.1 is 2.9999999999999996 in doubles.
    EXPECT_EQ(trendYAxis(0.1, 0.3).ticks.size(), 4);
}
