#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace kestrevan {

// The application's version text: "1.4.2+17", or "1.4.2" when the build number is empty.
QString formatAppVersion(const QString &version, const QString &buildNumber);

// A coach version: major.minor.patch with an optional build after "+" (0 when absent).
struct CoachVersion {
    qint64 major = 0;
    qint64 minor = 0;
    qint64 patch = 0;
    qint64 build = 0;

    // "1.7.0+0": the build is always written.
    QString toString() const;

    friend bool operator==(const CoachVersion &, const CoachVersion &) = default;
};

size_t qHash(const CoachVersion &version, size_t seed = 0) noexcept;

// The whole text is major.minor.patch with an optional "+build", ASCII digits only: no white space
// (not even a final line feed), no "v", no pre-release suffix.
// A major, minor or patch too large for 64 bits gives none; a build too large reads as 0.
std::optional<CoachVersion> parseCoachVersion(const QString &text);

// Negative when a is older than b, zero when equal, positive when newer (only the sign counts).
// A text that does not parse counts as 0.0.0+0.
int compareCoachVersions(const QString &a, const QString &b);

} // namespace kestrevan
