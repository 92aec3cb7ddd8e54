#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace kestrevan {

// Which published benchmark bracket a player's rank is measured against, and which stats the
// benchmark explorer reads from a hero's benchmark file.

// Lowest first; nothing above "divine" has benchmarks of its own.
inline constexpr std::array<const char *, 7> kRiBenchmarkBrackets{"herald",  "guardian", "crusader", "archon",
                                                                  "legend",  "ancient",  "divine"};

// Why the explorer shows a bracket other than the one the rank names.
enum class RiBracketReason {
    entry,  // no rank, or uncalibrated: herald as a starting target
    folded, // immortal: measured against divine
};

// How a stat's benchmark moves with game length.
enum class RiBenchmarkShape { flat, slow, fast, plateau, coarse };

struct RiBenchmarkField {
    const char *statKey;
    const char *jsonField;
    RiBenchmarkShape shape;
};

// The explorer's stats in display order, with the file field each is read from.
const std::array<RiBenchmarkField, 16> &riBenchmarkFields();
// The field row of `statKey`; null for a stat outside the table.
const RiBenchmarkField *riBenchmarkFieldFor(QStringView statKey);
// Slow for a key outside the table.
RiBenchmarkShape riBenchmarkShapeFor(QStringView statKey);

// The rank name trimmed, lower-cased, blanks joined by "_", a trailing star number dropped
// ("Legend 5" -> "legend"); none for an empty name. The rest may be empty ("5" -> "").
std::optional<QString> _rankKey(const QString &rankName);
// One of the seven bracket keys, or none when the rank is not recognised.
std::optional<QString> riBenchmarkBracketFor(const QString &rankName);
// None when the bracket is the one the rank names.
std::optional<RiBracketReason> riBracketReasonFor(const QString &rankName);

} // namespace kestrevan
