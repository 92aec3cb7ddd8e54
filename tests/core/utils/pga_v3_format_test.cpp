#include "core/utils/pga_v3_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace kestrevan {
namespace {

TEST(PgaV3FormatTest, ToneAgainstTheBenchmark)
{
    struct Row {
        double raw, benchmark;
        bool higherIsBetter;
        PgaV3Tone tone;
    };
    const Row rows[] = {
        {105, 100, true, PgaV3Tone::up},  {104.9, 100, true, PgaV3Tone::flat}, {0.5, 0, true, PgaV3Tone::flat},
        {3, 5, false, PgaV3Tone::up},     {7, 5, false, PgaV3Tone::down},      {95, 100, true, PgaV3Tone::down},
        {-200, -100, true, PgaV3Tone::down},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.raw << " vs " << row.benchmark);
        EXPECT_EQ(PgaV3Format::tone(row.raw, row.benchmark, row.higherIsBetter), row.tone);
    }
    EXPECT_FALSE(PgaV3Format::higherIsBetter(u"deaths"));
    EXPECT_FALSE(PgaV3Format::higherIsBetter(u"death_participation"));
    EXPECT_TRUE(PgaV3Format::higherIsBetter(u"Deaths"));
    EXPECT_TRUE(PgaV3Format::higherIsBetter(u"anything_else"));
}

TEST(PgaV3FormatTest, BenchFill)
{
    struct Row {
        double raw, benchmark;
        bool higherIsBetter;
        double fill;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {50, 100, true, 0.25}, {100, 100, true, 0.5}, {300, 100, true, 1}, {0, 4, false, 1},
        {8, 4, false, 0.25},   {5, 0, true, 0},       {-1, 4, true, 0},    {nan, 4, true, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.raw << " vs " << row.benchmark);
        EXPECT_DOUBLE_EQ(PgaV3Format::benchFill(row.raw, row.benchmark, row.higherIsBetter), row.fill);
    }
}

// The formatting examples as one table: what each function gives for one input.
TEST(PgaV3FormatTest, TextExamples)
{
    struct Row {
        const char *call;
        std::function<QString()> text;
        const char *expected;
    };
    const Row rows[] = {
        {"fmtDelta 12.3", [] { return PgaV3Format::fmtDelta(12.3); }, "+12"},
        {"fmtDelta 0.3", [] { return PgaV3Format::fmtDelta(0.3); }, "+0.3"},
        {"fmtDelta -0.04", [] { return PgaV3Format::fmtDelta(-0.04); }, "-0.04"},
        {"fmtDelta 0.004", [] { return PgaV3Format::fmtDelta(0.004); }, "0"},
        {"fmtDelta 0", [] { return PgaV3Format::fmtDelta(0); }, "0"},
        {"fmtDelta 5, d 1", [] { return PgaV3Format::fmtDelta(5, 1); }, "+5.0"},
        {"fmtDelta 1234 grouped", [] { return PgaV3Format::fmtDelta(1234, 0, true); }, "+1,234"},
        {"fmtDelta NaN", [] { return PgaV3Format::fmtDelta(std::nan("")); }, "—"},
        {"fmtNum grouped", [] { return PgaV3Format::fmtNum(-1234567.891, 2, true); }, "-1,234,567.89"},
        {"fmtNum 999 grouped", [] { return PgaV3Format::fmtNum(999, 0, true); }, "999"},
        {"fmtNum 1000 grouped", [] { return PgaV3Format::fmtNum(1000.5, 1, true); }, "1,000.5"},
        {"fmtK 999.4", [] { return PgaV3Format::fmtK(999.4); }, "999"},
        {"fmtK 999.5", [] { return PgaV3Format::fmtK(999.5); }, "1000"},
        {"fmtK 1000", [] { return PgaV3Format::fmtK(1000); }, "1.0k"},
        {"fmtK 15234", [] { return PgaV3Format::fmtK(15234); }, "15.2k"},
        {"fmtTime 65", [] { return PgaV3Format::fmtTime(65); }, "1:05"},
        {"fmtTime 59.9", [] { return PgaV3Format::fmtTime(59.9); }, "0:59"},
        {"fmtTime 3600", [] { return PgaV3Format::fmtTime(3600); }, "60:00"},
        {"fmtTime none", [] { return PgaV3Format::fmtTime(std::nullopt); }, "—"},
        {"fmtTime NaN", [] { return PgaV3Format::fmtTime(std::nan("")); }, "—"},
        {"normalizeRole Pos 4", [] { return PgaV3Format::normalizeRole(u"  Pos 4 "); }, "soft_support"},
        {"normalizeRole Safe Support", [] { return PgaV3Format::normalizeRole(u"Safe Support"); }, "hard_support"},
        {"normalizeRole MidCore", [] { return PgaV3Format::normalizeRole(u"MidCore"); }, "mid"},
        {"normalizeRole off", [] { return PgaV3Format::normalizeRole(u"off"); }, "offlane"},
        {"normalizeRole support", [] { return PgaV3Format::normalizeRole(u"support"); }, "carry"},
        {"normalizeRole empty", [] { return PgaV3Format::normalizeRole(u""); }, "carry"},
        {"heroInitials Axe", [] { return PgaV3Format::heroInitials(u"Axe"); }, "AX"},
        {"heroInitials Anti-Mage", [] { return PgaV3Format::heroInitials(u"Anti-Mage"); }, "AM"},
        {"heroInitials Nature's Prophet", [] { return PgaV3Format::heroInitials(u"Nature's Prophet"); }, "NS"},
        {"heroInitials Io", [] { return PgaV3Format::heroInitials(u"Io"); }, "IO"},
        {"heroInitials X", [] { return PgaV3Format::heroInitials(u"X"); }, "X"},
        {"heroInitials empty", [] { return PgaV3Format::heroInitials(u""); }, "??"},
        {"heroInitials separators only", [] { return PgaV3Format::heroInitials(u" -' "); }, "??"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(row.text(), QString::fromUtf8(row.expected)) << row.call;
}

} // namespace
} // namespace kestrevan
