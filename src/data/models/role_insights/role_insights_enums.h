#pragma once

#include "data/models/coach_roles.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace kestrevan {

// The enumerations the role insights share. Declaration order is index order: several rules sort
// or compare by it. Colours are plain ARGB numbers, so this layer needs no GUI module.

// The five positions, carry first: the coach's roles, whose keys name a role in every server
// document the insights read.
using RiRole = CoachRole;

enum class RiVerdict { strength, inconsistent, areaToImprove };
enum class RiCategory { economy, heroImpact, objectiveImpact, survival, supportContribution, otherStats };
enum class RiTag { standout, solid, opportunity, critical };
enum class RiViewMode { performance, allStats };
enum class RiMiniGoalsState { loading, unavailable, none, running, complete };
enum class RiWebLayer { wheel, player };

namespace RiRoleX {
// Carry first.
const std::array<RiRole, 5> &all();
// "carry" … "hard_support".
QString key(RiRole role);
// "Carry" … "Hard Support".
QString label(RiRole role);
} // namespace RiRoleX

namespace RiVerdictX {
// The verdict whose key is exactly `key`; none for any other text.
std::optional<RiVerdict> fromKey(QStringView key);
QString key(RiVerdict verdict);
quint32 color(RiVerdict verdict);
QString dockName(RiVerdict verdict);
} // namespace RiVerdictX

namespace RiCategoryX {
inline constexpr int kCount = 6;
QString label(RiCategory category);
// The category's identifier: "economy" … "otherStats", as the enumerators are spelled.
QString key(RiCategory category);
} // namespace RiCategoryX

} // namespace kestrevan
