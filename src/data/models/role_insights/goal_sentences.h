#pragma once

#include "data/models/role_insights/role_insights_enums.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace kestrevan {

// The mini goals' words: the goal categories that label goals per role and the sentence of each
// goal, as segments of plain text that the view styles by emphasis.

enum class RiGoalCategory {
    economy,
    laning,
    lanePressure,
    visionControl,
    heroImpact,
    survival,
    objectiveFocus,
    experience,
    experienceGrowth,
    mapControl,
};

namespace RiGoalCategoryX {
// The label shown on a goal ("LANE PRESSURE").
QString label(RiGoalCategory category);
// The stat category the goal category belongs to.
RiCategory category(RiGoalCategory category);
} // namespace RiGoalCategoryX

// How a segment is styled: plain text, the stat's name, a target value, or the words that open
// the benchmark explorer.
enum class RiGoalEmphasis { plain, stat, value, benchmarkLink };
// "plain", "stat", "value", "benchmarkLink".
QString riGoalEmphasisName(RiGoalEmphasis emphasis);

// Reach at least a value, or stay at or below one.
enum class RiGoalShape { floor, ceiling };

struct RiGoalSegment {
    QString text;
    RiGoalEmphasis emphasis = RiGoalEmphasis::plain;

    // "text (emphasis)".
    QString toString() const;

    friend bool operator==(const RiGoalSegment &, const RiGoalSegment &) = default;
};

// The goal category of a stat for a role ("soft_support" and "hard_support" share one table);
// none when the role does not list the stat.
std::optional<RiGoalCategory> riGoalCategoryFor(QStringView roleKey, QStringView statKey);
// "deaths" and "death_participation".
bool riLowerIsBetter(QStringView statKey);
// "Hit the benchmark for last hits in 5 games", or its shaped form for a stat with a fixed target.
QList<RiGoalSegment> riGoalSentence(int target, const QString &label, QStringView statKey);
// The label as it reads inside a sentence: the first character lower-cased unless the first word
// is an abbreviation of two or more capitals ("GPM efficiency" stays).
QString _midSentence(const QString &label);

} // namespace kestrevan
