#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace kestrevan {

// The checks and display formats every view of the callouts editor shares. Pure functions.

// Words a callout may not hold, lower case, matched as whole words.
inline constexpr std::array<QLatin1String, 14> kBlockedCalloutWords{
    QLatin1String("fuck"),    QLatin1String("fucking"), QLatin1String("shit"),  QLatin1String("bitch"),
    QLatin1String("cunt"),    QLatin1String("asshole"), QLatin1String("bastard"), QLatin1String("dick"),
    QLatin1String("cock"),    QLatin1String("pussy"),   QLatin1String("whore"), QLatin1String("slut"),
    QLatin1String("retard"),  QLatin1String("faggot"),
};

// Why the coach's voice cannot speak `text` well, or none when it can: required, at most 120
// UTF-16 units after trimming, no digits, letters and , . ' - ! ? only (a letter first), clean.
std::optional<QString> validateCalloutText(const QString &text);

// Game seconds as m:ss; minutes are not capped ("90:00"), negatives get a leading "-".
QString formatMmss(int seconds);
// "m:ss" (1-3 digit minutes, seconds 00-59) or whole seconds with an optional sign; else none.
std::optional<int> parseMmss(const QString &text);

// The role keys in the order the editor shows them: "all", "carry", "mid", "offlane",
// "soft_support", "hard_support".
QStringList calloutRoleKeys();
// "all" -> "All roles", "carry" -> "Carry", ...; an unknown key as it is.
QString roleLabel(const QString &roleKey);
// "All roles" for none or when "all" is among them; otherwise the labels joined by ", ".
QString rolesSummary(const QStringList &roles);
// "ward_check_pos5" -> "Ward check (pos 5)".
QString humanizeRuleId(const QString &ruleId);

} // namespace kestrevan
