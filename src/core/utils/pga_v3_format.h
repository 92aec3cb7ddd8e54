#pragma once

#include "data/models/coach_roles.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace kestrevan {

// A value against its benchmark: better, worse, or about equal.
enum class PgaV3Tone { up, down, flat };

// How the analysis views judge a value against its benchmark and turn numbers, times, roles and
// hero names into text. Pure functions: every view formats and judges a number the same way.
class PgaV3Format {
public:
    PgaV3Format() = delete;

    // Flat when the gap is inside 5 % of the benchmark, or inside 1 for small benchmarks.
    static PgaV3Tone tone(double raw, double benchmark, bool higherIsBetter);
    // False only for "deaths" and "death_participation".
    static bool higherIsBetter(QStringView statKey);
    // The filled part (0..1) of a bar whose middle marks the benchmark.
    static double benchFill(double raw, double benchmark, bool higherIsBetter);

    // A signed change with as few extra decimals (at most two more than `d`) as still show it:
    // 12.3 is "+12", 0.3 is "+0.3", -0.04 is "-0.04", 0.004 is "0". Not a number: "—".
    static QString fmtDelta(double value, int d = 0, bool group = false);
    // Fixed-point with `decimals` decimals, with "," between thousands when `group` is set.
    static QString fmtNum(double value, int decimals, bool group);
    // 15234 is "15.2k"; below 1000 the rounded integer.
    static QString fmtK(double value);
    // "m:ss" with minutes not wrapped into hours; none or not a number: "—".
    static QString fmtTime(std::optional<double> seconds);

    // The role of an already lower-cased and trimmed position alias ("pos 4", "safelane", "5"),
    // none when no role has it. The one alias table of the analysis: its readers and its views
    // choose a role through it.
    static std::optional<CoachRole> roleForAlias(QStringView alias);
    // The role of any position text; carry when it names none.
    static CoachRole role(QStringView position);
    // The role key ("carry", ..., "hard_support") of any position text.
    static QString normalizeRole(QStringView position);

    // Up to two letters for a hero portrait placeholder: "Anti-Mage" is "AM", "Axe" is "AX"; a name
    // with no letters between its separators is "??".
    static QString heroInitials(QStringView name);
};

// An integer with "," between thousands and no sign for positives: 1234567 is "1,234,567",
// -1000 is "-1,000", 999 is "999". The integer format of every role phase view.
QString fmtN(qint64 n);

} // namespace kestrevan
