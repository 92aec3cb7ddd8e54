#include "core/utils/number_text.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

TEST(RealText, IsTheShortestTextThatReadsBackWithAFractionOrAnExponent)
{
    struct Row {
        double value;
        const char *text;
    };
    const Row rows[] = {
        {600, "600.0"},
        {7.25, "7.25"},
        {6.666666666666667, "6.666666666666667"},
        {0, "0.0"},
        {-3, "-3.0"},
        {0.000001, "0.000001"},
        {1e-7, "1e-7"},
        {-2.5e-9, "-2.5e-9"},
        {1e21, "1e+21"},
        {1.5e300, "1.5e+300"},
        {999999999999999900000.0, "999999999999999900000.0"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(realText(row.value), QString::fromLatin1(row.text));
        if (std::isfinite(row.value))
            EXPECT_EQ(realText(row.value).toDouble(), row.value) << "reads back";
    }
}

} // namespace
