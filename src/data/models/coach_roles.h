#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace kestrevan {

// The five roles and their numberings. Meta positions and hotkey slots count 1 to 5 from carry to
// hard support; the custom role grid shows carry, offlane, mid, soft support, hard support
// (indexes 0 to 4). Labels ("Soft Support") are what the user sees and what the coach's role
// override takes; keys ("soft_support") are what the goals data is stored under.
enum class CoachRole { carry, mid, offlane, softSupport, hardSupport };

namespace coach_roles {

inline constexpr int kCount = 5;

// In position order, carry first.
const std::array<CoachRole, kCount> &all();

int position(CoachRole role);
std::optional<CoachRole> fromPosition(int position);
// The hotkey slot of a role: its position as text, "1" to "5".
QString hotkeySlot(CoachRole role);
std::optional<CoachRole> fromHotkeySlot(QStringView slot);

int gridIndex(CoachRole role);
// Throws std::invalid_argument "Invalid role index: <index>" outside 0 to 4.
CoachRole fromGridIndex(int index);

QString label(CoachRole role);
QString key(CoachRole role);
std::optional<CoachRole> fromKey(QStringView key);
// Trimmed, lower-cased, whitespace runs as "_", then one of the five keys; "Soft Support" and
// " soft   support " both give soft support.
std::optional<CoachRole> fromText(QStringView text);

} // namespace coach_roles

// The grid's role at `index` as a meta position or a key; both throw std::invalid_argument
// "Invalid role index: <index>" outside 0 to 4.
int mapUiIndexToApiPosition(int index);
QString mapUiIndexToRoleKey(int index);
// A role text as its key; throws std::invalid_argument "Unknown role title after normalize: <text>"
// for anything but the five roles.
QString mapUiRoleToApiRoleKey(const QString &role);

} // namespace kestrevan
