/*
 * Parses strict three-part version texts and writes and compares them; installed versions may also
 * carry a "+" suffix, which is cut off first.
 */
#include "core/services/app_update/app_version.h"

#include <QRegularExpression>

namespace kestrevan {

std::optional<AppVersion> AppVersion::tryParse(const QString &text)
{
    // ASCII digits only, and anchored at the very end: "$" alone would also take a trailing newline.
    static const QRegularExpression strict(QRegularExpression::anchoredPattern(
        QStringLiteral("(0|[1-9][0-9]{0,5})\\.(0|[1-9][0-9]{0,5})\\.(0|[1-9][0-9]{0,5})")));
    const QRegularExpressionMatch match = strict.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Six digits at most per part, so the largest is 999999 and toInt() cannot overflow.
    return AppVersion{match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()};
}

std::optional<AppVersion> AppVersion::tryParseInstalled(const QString &text)
{
    // "1.5.0+42" is read as "1.5.0"; a text without "+" is taken whole.
    return tryParse(text.section(u'+', 0, 0).trimmed());
}

QString AppVersion::toString() const
{
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
}

int AppVersion::compareTo(const AppVersion &other) const
{
    const auto order = *this <=> other;
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

} // namespace kestrevan
