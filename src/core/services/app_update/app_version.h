#pragma once

#include <QHashFunctions>
#include <QString>

#include <compare>
#include <optional>

namespace kestrevan {

// An application version: three non-negative numbers, ordered major, then minor, then patch.
struct AppVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;

    // "x.y.z" with each part 0 or one to six digits without a leading zero; anything else,
    // a build suffix included, is none.
    static std::optional<AppVersion> tryParse(const QString &text);
    // The running application's version text: cut at the first "+" (the build number), trimmed,
    // then read strictly.
    static std::optional<AppVersion> tryParseInstalled(const QString &text);

    QString toString() const;
    int compareTo(const AppVersion &other) const;

    friend bool operator==(const AppVersion &, const AppVersion &) = default;
    friend std::strong_ordering operator<=>(const AppVersion &, const AppVersion &) = default;
};

inline size_t qHash(const AppVersion &version, size_t seed = 0)
{
    return qHashMulti(seed, version.major, version.minor, version.patch);
}

} // namespace kestrevan
