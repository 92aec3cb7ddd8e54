/*
 * Converts a coach role between its position, hotkey digit, grid index, label, key and free text.
 * A constant table in position order holds the texts and grid indices, and most conversions look
 * there. Lookups by position, hotkey, key or text return none for unknown input, while those
 * starting from a grid index or a UI role title throw std::invalid_argument.
 */
#include "data/models/coach_roles.h"

#include <QRegularExpression>

#include <stdexcept>

namespace kestrevan {

namespace {

struct RoleRow {
    CoachRole role;
    int gridIndex;
    const char *label;
    const char *key;
};

// Position order: a row's index + 1 is its position.
constexpr std::array<RoleRow, coach_roles::kCount> kRows = {{
    {CoachRole::carry, 0, "Carry", "carry"},
    {CoachRole::mid, 2, "Mid", "mid"},
    {CoachRole::offlane, 1, "Offlane", "offlane"},
    {CoachRole::softSupport, 3, "Soft Support", "soft_support"},
    {CoachRole::hardSupport, 4, "Hard Support", "hard_support"},
}};

// Uses the enumerator's number as the row index, so CoachRole must number its roles in the order
// of kRows. Reordering only one of them would return another role's label and key without any
// error.
const RoleRow &rowOf(CoachRole role) { return kRows[static_cast<size_t>(role)]; }

// Brings a title into key form: " Soft  Support " becomes "soft_support", since a run of
// whitespace turns into one underscore.
QString normalised(QStringView text)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    return text.trimmed().toString().toLower().replace(whitespace, QStringLiteral("_"));
}

} // namespace

namespace coach_roles {

const std::array<CoachRole, kCount> &all()
{
    static const std::array<CoachRole, kCount> roles = {CoachRole::carry, CoachRole::mid,
                                                        CoachRole::offlane, CoachRole::softSupport,
                                                        CoachRole::hardSupport};
    return roles;
}

int position(CoachRole role) { return static_cast<int>(role) + 1; }

std::optional<CoachRole> fromPosition(int position)
{
    if (position < 1 || position > kCount)
        return std::nullopt;
    return kRows[static_cast<size_t>(position - 1)].role;
}

QString hotkeySlot(CoachRole role) { return QString::number(position(role)); }

std::optional<CoachRole> fromHotkeySlot(QStringView slot)
{
    if (slot.size() != 1)
        return std::nullopt;
    // digitValue gives -1 for a character that is not a digit, and the range check in fromPosition
    // rejects it along with 0 and 6 to 9.
    return fromPosition(slot.at(0).digitValue());
}

int gridIndex(CoachRole role) { return rowOf(role).gridIndex; }

CoachRole fromGridIndex(int index)
{
    for (const RoleRow &row : kRows) {
        if (row.gridIndex == index)
            return row.role;
    }
    throw std::invalid_argument("Invalid role index: " + std::to_string(index));
}

QString label(CoachRole role) { return QString::fromLatin1(rowOf(role).label); }
QString key(CoachRole role) { return QString::fromLatin1(rowOf(role).key); }

std::optional<CoachRole> fromKey(QStringView key)
{
    for (const RoleRow &row : kRows) {
        if (key == QLatin1String(row.key))
            return row.role;
    }
    return std::nullopt;
}

std::optional<CoachRole> fromText(QStringView text) { return fromKey(normalised(text)); }

} // namespace coach_roles

// Grid order differs from position order: index 1 is offlane, which is position 3, and index 2 is
// mid, which is position 2.
int mapUiIndexToApiPosition(int index)
{
    return coach_roles::position(coach_roles::fromGridIndex(index));
}

QString mapUiIndexToRoleKey(int index) { return coach_roles::key(coach_roles::fromGridIndex(index)); }

QString mapUiRoleToApiRoleKey(const QString &role)
{
    const QString text = normalised(role);
    // The returned key comes from the table; the normalised text serves only for the lookup and
    // the error message.
    if (const auto found = coach_roles::fromKey(text))
        return coach_roles::key(*found);
    throw std::invalid_argument("Unknown role title after normalize: " + text.toStdString());
}

} // namespace kestrevan
