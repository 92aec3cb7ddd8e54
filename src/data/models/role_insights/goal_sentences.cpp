/*
 * Picks the category label group of a goal for a role and words the goal as a list of styled
 * segments. For the category, the role key becomes a column and the stat key a row of a table
 * built on first use. For the sentence, the stat key decides between a fixed target and the
 * benchmark wording, while the label supplies the stat's name. The two lookups are independent, so
 * a stat with no category for a role still gets a sentence.
 */
#include "data/models/role_insights/goal_sentences.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace kestrevan {

namespace {

struct RiGoalCategoryRow {
    const char *label;
    RiCategory category;
};

// Indexed directly by the value of RiGoalCategory, so the rows must keep the enum's order and a
// new category needs its row at the same position. For example, lanePressure is 2 and reads the
// third row. Several goal categories may share one stat category.
constexpr std::array<RiGoalCategoryRow, 10> kRiGoalCategoryRows{{
    {"ECONOMY", RiCategory::economy},
    {"LANING", RiCategory::economy},
    {"LANE PRESSURE", RiCategory::economy},
    {"VISION CONTROL", RiCategory::supportContribution},
    {"HERO IMPACT", RiCategory::heroImpact},
    {"SURVIVAL", RiCategory::survival},
    {"OBJ. FOCUS", RiCategory::objectiveImpact},
    {"EXPERIENCE", RiCategory::otherStats},
    {"XP GROWTH", RiCategory::otherStats},
    {"MAP CONTROL", RiCategory::otherStats},
}};

// One stat's goal category per role column: carry, mid, offlane, the supports.
struct RiGoalCategoryEntry {
    const char *statKey;
    std::array<std::optional<RiGoalCategory>, 4> byColumn;
};

const QHash<QString, std::array<std::optional<RiGoalCategory>, 4>> &riGoalCategoryTable()
{
    using G = RiGoalCategory;
    // Marks a role column that does not list the stat.
    constexpr std::nullopt_t no = std::nullopt;
    // Static storage lets the lambda below read the entries without capturing them.
    static const std::array<RiGoalCategoryEntry, 19> entries{{
        {"net_worth", {G::economy, G::economy, G::economy, G::economy}},
        {"last_hits", {G::economy, G::economy, G::economy, no}},
        {"gpm_efficiency", {G::economy, G::economy, G::economy, no}},
        {"last_hits_at_10", {G::laning, G::laning, G::lanePressure, no}},
        {"denies_at_10", {G::laning, G::laning, G::lanePressure, G::heroImpact}},
        {"net_worth_difference_at_10", {G::laning, G::laning, no, no}},
        {"enemy_carry_cs_at_10", {no, no, G::lanePressure, no}},
        {"hero_damage", {G::heroImpact, G::heroImpact, G::heroImpact, G::heroImpact}},
        {"kill_participation", {G::heroImpact, G::heroImpact, G::heroImpact, G::heroImpact}},
        {"kills", {G::heroImpact, G::heroImpact, G::heroImpact, G::heroImpact}},
        {"assists", {G::heroImpact, G::heroImpact, G::heroImpact, G::heroImpact}},
        {"deaths", {G::survival, G::survival, G::survival, G::survival}},
        {"building_damage_10_30", {G::objectiveFocus, G::objectiveFocus, G::objectiveFocus, no}},
        {"tower_damage", {G::objectiveFocus, G::objectiveFocus, G::objectiveFocus, no}},
        {"xpm", {no, G::experience, G::experience, G::experienceGrowth}},
        {"obs_placed", {no, no, no, G::visionControl}},
        {"sen_placed", {no, no, no, G::visionControl}},
        {"total_camps_stacked", {no, no, no, G::experienceGrowth}},
        {"watchers_captured", {no, no, no, G::mapControl}},
    }};
    // Built once, on the first call; later calls share the same hash, so the returned reference
    // stays valid.
    static const QHash<QString, std::array<std::optional<RiGoalCategory>, 4>> table = [] {
        QHash<QString, std::array<std::optional<RiGoalCategory>, 4>> byKey;
        for (const RiGoalCategoryEntry &entry : entries)
            byKey.insert(QString::fromLatin1(entry.statKey), entry.byColumn);
        return byKey;
    }();
    return table;
}

// The cast relies on RiRole running carry, mid, offlane and then the two supports, in step with
// the table's columns. Values 3 and 4 both give column 3. An unknown role key gives none.
std::optional<int> riGoalColumn(QStringView roleKey)
{
    const std::optional<RiRole> role = coach_roles::fromKey(roleKey);
    if (!role)
        return std::nullopt;
    return std::min(int(*role), 3); // both supports read the last column
}

// A goal with a fixed target in place of the benchmark.
struct RiShapedGoal {
    const char16_t *statKey;
    RiGoalShape shape;
    const char16_t *valueText;
};

// The value text is only wording; no number is parsed from it here. A stat listed here never gets
// the benchmark link in its sentence.
constexpr std::array<RiShapedGoal, 3> kRiShapedGoals{{
    {u"gpm_efficiency", RiGoalShape::floor, u"100%+"},
    {u"net_worth_difference_at_10", RiGoalShape::floor, u"+500 or more"},
    {u"enemy_carry_cs_at_10", RiGoalShape::ceiling, u"45 or fewer"},
}};

// Null tells riGoalSentence to use the benchmark wording. A found pointer refers to the constant
// array and needs no ownership.
const RiShapedGoal *riShapedGoal(QStringView statKey)
{
    for (const RiShapedGoal &goal : kRiShapedGoals) {
        if (statKey == QStringView(goal.statKey))
            return &goal;
    }
    return nullptr;
}

RiGoalSegment riPlain(const QString &text) { return {text, RiGoalEmphasis::plain}; }

} // namespace

namespace RiGoalCategoryX {

QString label(RiGoalCategory category) { return QString::fromLatin1(kRiGoalCategoryRows[size_t(category)].label); }
RiCategory category(RiGoalCategory category) { return kRiGoalCategoryRows[size_t(category)].category; }

} // namespace RiGoalCategoryX

QString riGoalEmphasisName(RiGoalEmphasis emphasis)
{
    switch (emphasis) {
    case RiGoalEmphasis::plain:
        return QStringLiteral("plain");
    case RiGoalEmphasis::stat:
        return QStringLiteral("stat");
    case RiGoalEmphasis::value:
        return QStringLiteral("value");
    case RiGoalEmphasis::benchmarkLink:
        return QStringLiteral("benchmarkLink");
    }
    // Reached only for a value outside the named enumerators.
    return {};
}

QString RiGoalSegment::toString() const
{
    // Both arguments are filled in one pass, so a "%2" inside the text is left as it is.
    return QStringLiteral("%1 (%2)").arg(text, riGoalEmphasisName(emphasis));
}

std::optional<RiGoalCategory> riGoalCategoryFor(QStringView roleKey, QStringView statKey)
{
    const std::optional<int> column = riGoalColumn(roleKey);
    if (!column)
        return std::nullopt;
    const auto &table = riGoalCategoryTable();
    const auto found = table.constFind(statKey.toString());
    // None comes from two cases: the stat has no row, or its row is empty for this role. For
    // example, "last_hits" is economy for a carry but has no category for a support.
    return found == table.constEnd() ? std::nullopt : (*found)[size_t(*column)];
}

bool riLowerIsBetter(QStringView statKey)
{
    return statKey == u"deaths" || statKey == u"death_participation";
}

// Changes only the first character: "Last hits" becomes "last hits". A one-letter first word is
// lower-cased too, since a single capital does not count as an abbreviation. The empty check must
// come first because phrase[0] needs a character.
QString _midSentence(const QString &label)
{
    if (label.isEmpty())
        return label;
    const QString firstWord = label.section(QLatin1Char(' '), 0, 0);
    if (firstWord.size() > 1 && firstWord == firstWord.toUpper())
        return label; // an abbreviation such as "GPM"
    QString phrase = label;
    phrase[0] = phrase[0].toLower();
    return phrase;
}

QList<RiGoalSegment> riGoalSentence(int target, const QString &label, QStringView statKey)
{
    // This stat ignores the label, because the sentence must say whose creep score is meant.
    const QString phrase = statKey == u"enemy_carry_cs_at_10" ? QStringLiteral("the enemy carry's 10-minute CS")
                                                               : _midSentence(label);
    const RiGoalSegment stat{phrase, RiGoalEmphasis::stat};
    // The leading space belongs to the tail, so segments can be joined without separators: 1 gives
    // " in 1 game", 5 gives " in 5 games".
    const RiGoalSegment tail =
        riPlain(QStringLiteral(" in %1 game%2").arg(target).arg(target == 1 ? QString() : QStringLiteral("s")));

    const RiShapedGoal *shaped = riShapedGoal(statKey);
    if (!shaped) {
        // Label "Deaths" for the stat "deaths" with target 3 reads "Stay under the benchmark for
        // deaths in 3 games". The benchmark words are their own segment so that the view can style
        // them as a link.
        return {riPlain(riLowerIsBetter(statKey) ? QStringLiteral("Stay under ") : QStringLiteral("Hit ")),
                {QStringLiteral("the benchmark"), RiGoalEmphasis::benchmarkLink},
                riPlain(QStringLiteral(" for ")),
                stat,
                tail};
    }
    const RiGoalSegment value{QString::fromUtf16(shaped->valueText), RiGoalEmphasis::value};
    // A floor puts the value before the stat: "Reach 100%+ GPM efficiency in 5 games".
    if (shaped->shape == RiGoalShape::floor)
        return {riPlain(QStringLiteral("Reach ")), value, riPlain(QStringLiteral(" ")), stat, tail};
    // A ceiling puts the stat first: "Keep the enemy carry's 10-minute CS at 45 or fewer in 5
    // games".
    return {riPlain(QStringLiteral("Keep ")), stat, riPlain(QStringLiteral(" at ")), value, tail};
}

} // namespace kestrevan
