/*
 * Lookup tables give each verdict and category its key and display text, and each verdict its
 * colour; one reverse lookup turns a verdict key back into its enumerator. The tables are indexed
 * by the enumerator's numeric value, so their rows must stay in declaration order. Role keys and
 * labels are simply forwarded from coach_roles.
 */
#include "data/models/role_insights/role_insights_enums.h"

namespace kestrevan {

namespace {

struct RiVerdictRow {
    const char *key;
    quint32 color;
    const char *dockName;
};

// Row i belongs to the enumerator of value i: inconsistent is 1 and reads the second row. fromKey
// casts the row index back on the same assumption, so reordering either side alone swaps verdicts.
constexpr std::array<RiVerdictRow, 3> kRiVerdictRows{{
    {"strength", 0xFF3DFF7C, "Consistent strength"},
    {"inconsistent", 0xFFFFE03D, "Unstable swing"},
    {"area_to_improve", 0xFFFF6E6E, "Area to improve"},
}};

// kCount fixes the length, so a list one entry short would still compile and end in a null
// pointer.
constexpr std::array<const char *, RiCategoryX::kCount> kRiCategoryLabels{
    "Economy", "Hero Impact", "Objective Impact", "Survival", "Utility", "Other Stats"};
constexpr std::array<const char *, RiCategoryX::kCount> kRiCategoryKeys{
    "economy", "heroImpact", "objectiveImpact", "survival", "supportContribution", "otherStats"};

// The index is not range-checked: the verdict must be one of the declared enumerators.
const RiVerdictRow &riVerdictRow(RiVerdict verdict) { return kRiVerdictRows[size_t(verdict)]; }

} // namespace

namespace RiRoleX {

const std::array<RiRole, 5> &all() { return coach_roles::all(); }
QString key(RiRole role) { return coach_roles::key(role); }
QString label(RiRole role) { return coach_roles::label(role); }

} // namespace RiRoleX

namespace RiVerdictX {

std::optional<RiVerdict> fromKey(QStringView key)
{
    for (size_t i = 0; i < kRiVerdictRows.size(); ++i) {
        if (key == QLatin1String(kRiVerdictRows[i].key))
            return RiVerdict(i);
    }
    return std::nullopt;
}

QString key(RiVerdict verdict) { return QString::fromLatin1(riVerdictRow(verdict).key); }
quint32 color(RiVerdict verdict) { return riVerdictRow(verdict).color; }
QString dockName(RiVerdict verdict) { return QString::fromLatin1(riVerdictRow(verdict).dockName); }

} // namespace RiVerdictX

namespace RiCategoryX {

QString label(RiCategory category) { return QString::fromLatin1(kRiCategoryLabels[size_t(category)]); }
QString key(RiCategory category) { return QString::fromLatin1(kRiCategoryKeys[size_t(category)]); }

} // namespace RiCategoryX

} // namespace kestrevan
