#include "core/utils/pga_v3_format.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace kestrevan {

namespace {

struct RoleAliases {
    CoachRole role;
    std::initializer_list<const char16_t *> aliases;
};

// Tried from top to bottom.
const RoleAliases kRoleAliases[] = {
    {CoachRole::carry, {u"carry", u"1", u"pos1", u"pos 1", u"safelane", u"safe core", u"safecore"}},
    {CoachRole::mid, {u"mid", u"2", u"pos2", u"pos 2", u"mid core", u"midcore"}},
    {CoachRole::offlane, {u"offlane", u"3", u"pos3", u"pos 3", u"off", u"offlane core", u"offlanecore"}},
    {CoachRole::softSupport,
     {u"soft_support", u"soft support", u"softsupport", u"4", u"pos4", u"pos 4", u"offlane support",
      u"offlanesupport"}},
    {CoachRole::hardSupport,
     {u"hard_support", u"hard support", u"hardsupport", u"5", u"pos5", u"pos 5", u"safe support",
      u"safesupport"}},
};

double roundedTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// "1234567.89" as "1,234,567.89"; an integer part under four characters stays as it is.
QString groupThousands(const QString &text)
{
    const bool negative = text.startsWith(u'-');
    const QString unsigned_ = negative ? text.mid(1) : text;
    const qsizetype dot = unsigned_.indexOf(u'.');
    const QString integer = dot < 0 ? unsigned_ : unsigned_.left(dot);
    const QString rest = dot < 0 ? QString() : unsigned_.mid(dot);
    if (integer.size() < 4)
        return text;
    QString grouped;
    grouped.reserve(integer.size() + integer.size() / 3);
    for (qsizetype i = 0; i < integer.size(); ++i) {
        if (i > 0 && (integer.size() - i) % 3 == 0)
            grouped += u',';
        grouped += integer.at(i);
    }
    return (negative ? QStringLiteral("-") : QString()) + grouped + rest;
}

const QString kNoValue = QStringLiteral("—");

} // namespace

PgaV3Tone PgaV3Format::tone(double raw, double benchmark, bool higherIsBetter)
{
    const double delta = raw - benchmark;
    const double tolerance = std::max(std::abs(benchmark) * 0.05, 1.0);
    if (std::abs(delta) < tolerance)
        return PgaV3Tone::flat;
    const bool better = higherIsBetter ? delta > 0 : delta < 0;
    return better ? PgaV3Tone::up : PgaV3Tone::down;
}

bool PgaV3Format::higherIsBetter(QStringView statKey)
{
    return statKey != u"deaths" && statKey != u"death_participation";
}

double PgaV3Format::benchFill(double raw, double benchmark, bool higherIsBetter)
{
    if (benchmark <= 0 || raw < 0)
        return 0;
    double fill = 0;
    if (higherIsBetter)
        fill = raw / benchmark * 0.5;
    else
        fill = raw == 0 ? 1.0 : benchmark / raw * 0.5;
    if (std::isnan(fill))
        return 0;
    return std::clamp(fill, 0.0, 1.0);
}

QString PgaV3Format::fmtDelta(double value, int d, bool group)
{
    if (std::isnan(value))
        return kNoValue;
    int decimals = d;
    while (decimals < d + 2) {
        if (value == 0 || roundedTo(value, decimals) != 0)
            break;
        ++decimals;
    }
    if (roundedTo(value, decimals) == 0)
        return QStringLiteral("0");
    const QString text = fmtNum(value, decimals, group);
    return value > 0 ? u'+' + text : text;
}

QString PgaV3Format::fmtNum(double value, int decimals, bool group)
{
    const QString text = QString::number(value, 'f', std::max(decimals, 0));
    return group ? groupThousands(text) : text;
}

QString fmtN(qint64 n)
{
    return groupThousands(QString::number(n));
}

QString PgaV3Format::fmtK(double value)
{
    if (value >= 1000)
        return QString::number(value / 1000, 'f', 1) + u'k';
    return QString::number(std::round(value), 'f', 0);
}

QString PgaV3Format::fmtTime(std::optional<double> seconds)
{
    // An infinite time has no minutes either.
    if (!seconds || !std::isfinite(*seconds))
        return kNoValue;
    const auto minutes = static_cast<qint64>(std::trunc(*seconds / 60));
    double rest = std::fmod(*seconds, 60);
    if (rest < 0)
        rest += 60;
    return QString::number(minutes) + u':'
        + QStringLiteral("%1").arg(static_cast<int>(std::floor(rest)), 2, 10, QLatin1Char('0'));
}

std::optional<CoachRole> PgaV3Format::roleForAlias(QStringView alias)
{
    for (const RoleAliases &row : kRoleAliases) {
        for (const char16_t *known : row.aliases) {
            if (alias == QStringView(known))
                return row.role;
        }
    }
    return std::nullopt;
}

CoachRole PgaV3Format::role(QStringView position)
{
    return roleForAlias(position.trimmed().toString().toLower()).value_or(CoachRole::carry);
}

QString PgaV3Format::normalizeRole(QStringView position)
{
    return coach_roles::key(role(position));
}

QString PgaV3Format::heroInitials(QStringView name)
{
    static const QRegularExpression separators(QStringLiteral("[\\s'-]+"));
    const QStringList pieces = name.toString().split(separators, Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return QStringLiteral("??");
    if (pieces.size() == 1)
        return pieces.first().left(2).toUpper();
    return (QString(pieces.at(0).front()) + pieces.at(1).front()).toUpper();
}

} // namespace kestrevan
