/*
 * Checks the conversions between a coach role and its grid index, position, hotkey slot, label and
 * key. The table test runs each role through the conversions both ways, and the other two cover
 * numbers out of range and loosely typed role names. Lookups in coach_roles answer nullopt for
 * unknown input, while the map functions throw std::invalid_argument.
 */
#include "data/models/coach_roles.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kestrevan {
namespace {

TEST(CoachRolesTest, NumberingsOfEveryRole)
{
    struct Row {
        CoachRole role;
        int gridIndex;
        int position;
        const char *label;
        const char *key;
    };
    // The grid order is not the position order: offlane is index 1 but position 3, and mid is 2 in
    // both. Only these two rows would reveal a conversion that simply adds one to the index.
    const Row rows[] = {
        {CoachRole::carry, 0, 1, "Carry", "carry"},
        {CoachRole::offlane, 1, 3, "Offlane", "offlane"},
        {CoachRole::mid, 2, 2, "Mid", "mid"},
        {CoachRole::softSupport, 3, 4, "Soft Support", "soft_support"},
        {CoachRole::hardSupport, 4, 5, "Hard Support", "hard_support"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(coach_roles::fromGridIndex(row.gridIndex), row.role);
        EXPECT_EQ(coach_roles::gridIndex(row.role), row.gridIndex);
        EXPECT_EQ(mapUiIndexToApiPosition(row.gridIndex), row.position);
        EXPECT_EQ(mapUiIndexToRoleKey(row.gridIndex), QLatin1String(row.key));
        EXPECT_EQ(coach_roles::fromPosition(row.position), row.role);
        EXPECT_EQ(coach_roles::hotkeySlot(row.role), QString::number(row.position));
        EXPECT_EQ(coach_roles::fromHotkeySlot(QString::number(row.position)), row.role);
        EXPECT_EQ(coach_roles::label(row.role), QLatin1String(row.label));
        EXPECT_EQ(mapUiRoleToApiRoleKey(QLatin1String(row.label)), QLatin1String(row.key));
    }
}

TEST(CoachRolesTest, OutOfRangeNumbersAreRefused)
{
    for (const int index : {-1, 5}) {
        // Written as try and catch because EXPECT_THROW checks the type alone, and the message
        // with the index matters here. Without an exception, the line after the call records the
        // failure.
        try {
            mapUiIndexToRoleKey(index);
            ADD_FAILURE() << index;
        } catch (const std::invalid_argument &error) {
            EXPECT_EQ(std::string(error.what()), "Invalid role index: " + std::to_string(index));
        }
        EXPECT_THROW(mapUiIndexToApiPosition(index), std::invalid_argument);
    }
    for (const int position : {0, 6})
        EXPECT_EQ(coach_roles::fromPosition(position), std::nullopt);
    // "12" starts with a valid slot but is refused, so the whole text has to match.
    for (const char *slot : {"", "0", "6", "12", "x"})
        EXPECT_EQ(coach_roles::fromHotkeySlot(QString::fromLatin1(slot)), std::nullopt) << slot;
}

// Text is trimmed, lower-cased, and each run of spaces or tabs becomes one underscore before the
// lookup. The error quotes the normalised form, so " Safe  Lane " is reported as safe_lane.
TEST(CoachRolesTest, RoleTextNormalisation)
{
    EXPECT_EQ(mapUiRoleToApiRoleKey(QStringLiteral("  soft \t  Support ")), u"soft_support");
    EXPECT_EQ(mapUiRoleToApiRoleKey(QStringLiteral("HARD_SUPPORT")), u"hard_support");
    EXPECT_EQ(coach_roles::fromText(u"Mid"), CoachRole::mid);
    EXPECT_EQ(coach_roles::fromText(u"support"), std::nullopt);
    try {
        mapUiRoleToApiRoleKey(QStringLiteral(" Safe  Lane "));
        ADD_FAILURE();
    } catch (const std::invalid_argument &error) {
        EXPECT_STREQ(error.what(), "Unknown role title after normalize: safe_lane");
    }
}

} // namespace
} // namespace kestrevan
