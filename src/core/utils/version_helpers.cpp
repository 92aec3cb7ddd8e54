#include "core/utils/version_helpers.h"

#include <QRegularExpression>

namespace kestrevan {

QString formatAppVersion(const QString &version, const QString &buildNumber)
{
    return buildNumber.isEmpty() ? version : version + u'+' + buildNumber;
}

QString CoachVersion::toString() const
{
    return QStringLiteral("%1.%2.%3+%4").arg(major).arg(minor).arg(patch).arg(build);
}

size_t qHash(const CoachVersion &version, size_t seed) noexcept
{
    return qHashMulti(seed, version.major, version.minor, version.patch, version.build);
}

std::optional<CoachVersion> parseCoachVersion(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // [0-9], not \d: only ASCII digits count. Anchored at the very end of the text (\z): "$"
    // would also match before a final line feed.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral(R"(([0-9]+)\.([0-9]+)\.([0-9]+)(?:\+([0-9]+))?)")));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;

    CoachVersion version;
    bool okMajor = false, okMinor = false, okPatch = false;
    version.major = match.captured(1).toLongLong(&okMajor);
    version.minor = match.captured(2).toLongLong(&okMinor);
    version.patch = match.captured(3).toLongLong(&okPatch);
    if (!okMajor || !okMinor || !okPatch)
        return std::nullopt;
    if (match.hasCaptured(4)) {
        bool okBuild = false;
        const qint64 build = match.captured(4).toLongLong(&okBuild);
        version.build = okBuild ? build : 0;
    }
    return version;
}

int compareCoachVersions(const QString &a, const QString &b)
{
    const CoachVersion x = parseCoachVersion(a).value_or(CoachVersion{});
    const CoachVersion y = parseCoachVersion(b).value_or(CoachVersion{});
    for (auto [p, q] : {std::pair{x.major, y.major}, std::pair{x.minor, y.minor}, std::pair{x.patch, y.patch},
                        std::pair{x.build, y.build}}) {
        if (p != q)
            return p < q ? -1 : 1;
    }
    return 0;
}

} // namespace kestrevan
