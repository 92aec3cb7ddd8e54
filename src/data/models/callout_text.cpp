/*
 * Checks callout messages, converts between seconds and m:ss text, and turns role keys and rule
 * ids into display text. The role functions share one table, which sets both the labels and the
 * order of the keys. validateCalloutText returns the text to show the user, or none when the
 * message passes, and its checks run in a fixed order, so only the first problem is reported.
 */
#include "data/models/callout_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

namespace kestrevan {

namespace {

// The message in validateCalloutText spells this number out, so change both together. The length
// is counted in UTF-16 units after trimming.
constexpr qsizetype kMaxCalloutLength = 120;

struct RoleLabel {
    QLatin1String key;
    QLatin1String label;
};

constexpr std::array<RoleLabel, 6> kRoleLabels{{
    {QLatin1String("all"), QLatin1String("All roles")},
    {QLatin1String("carry"), QLatin1String("Carry")},
    {QLatin1String("mid"), QLatin1String("Mid")},
    {QLatin1String("offlane"), QLatin1String("Offlane")},
    {QLatin1String("soft_support"), QLatin1String("Soft Support")},
    {QLatin1String("hard_support"), QLatin1String("Hard Support")},
}};

bool hasBlockedWord(const QString &text)
{
    // Words are runs of a-z: an apostrophe or a hyphen ends one.
    static const QRegularExpression word(QStringLiteral("[a-z]+"));
    // Lowercasing comes first because the pattern knows only a-z. Whole runs are compared, so a
    // blocked word inside a longer one does not match.
    for (auto it = word.globalMatch(text.toLower()); it.hasNext();) {
        const QStringView found = it.next().capturedView();
        if (std::find(kBlockedCalloutWords.begin(), kBlockedCalloutWords.end(), found) != kBlockedCalloutWords.end())
            return true;
    }
    return false;
}

} // namespace

std::optional<QString> validateCalloutText(const QString &text)
{
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z][A-Za-z ,.'\\-!?]*$"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Message is required.");
    if (trimmed.size() > kMaxCalloutLength)
        return QStringLiteral("Message must be 120 characters or fewer.");
    // The pattern below would refuse digits too; testing them first gives the user the more useful
    // advice to spell them out.
    if (std::any_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return QStringLiteral("Numbers can't be read aloud clearly. Spell them out, for example 'three'.");
    // The first character must be a letter: "Go!" passes, "!Go" does not.
    if (!allowed.match(trimmed).hasMatch())
        return QStringLiteral("Use letters and simple punctuation only (, . ' - ! ?). Symbols and numbers are hard "
                              "for the coach voice to read.");
    if (hasBlockedWord(trimmed))
        return QStringLiteral("Keep the reminder clean. Offensive language is not allowed.");
    return std::nullopt;
}

QString formatMmss(int seconds)
{
    // Widened before the sign is dropped, because the lowest int has no positive counterpart. -75
    // gives "-1:15" and 5 gives "0:05".
    const qint64 magnitude = std::llabs(qint64(seconds));
    return (seconds < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 60) + QLatin1Char(':') +
           QStringLiteral("%1").arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

std::optional<int> parseMmss(const QString &text)
{
    // [0-9], not \d: \d would take digits of every script.
    static const QRegularExpression mmss(QStringLiteral("^([0-9]{1,3}):([0-5][0-9])$"));
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // "12:05" gives 725. "1:75" fits neither pattern and gives none. A sign is accepted only in
    // the plain seconds form.
    if (const auto match = mmss.match(trimmed); match.hasMatch())
        return match.capturedView(1).toInt() * 60 + match.capturedView(2).toInt();
    if (!whole.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The pattern sets no limit on the digits, so a number too large for int fails here and
    // becomes none.
    const int seconds = trimmed.toInt(&ok);
    return ok ? std::optional<int>(seconds) : std::nullopt;
}

QStringList calloutRoleKeys()
{
    QStringList keys;
    for (const RoleLabel &role : kRoleLabels)
        keys.append(role.key);
    return keys;
}

QString roleLabel(const QString &roleKey)
{
    for (const RoleLabel &role : kRoleLabels)
        if (role.key == roleKey)
            return role.label;
    return roleKey;
}

QString rolesSummary(const QStringList &roles)
{
    // A single "all" outweighs any other roles in the list.
    if (roles.isEmpty() || roles.contains(QLatin1String("all")))
        return roleLabel(QStringLiteral("all"));
    QStringList labels;
    for (const QString &role : roles)
        labels.append(roleLabel(role));
    return labels.join(QStringLiteral(", "));
}

QString humanizeRuleId(const QString &ruleId)
{
    static const QRegularExpression pos5(QStringLiteral("\\bpos5\\b"));
    static const QRegularExpression pos4(QStringLiteral("\\bpos4\\b"));
    QString text = ruleId;
    // Underscores must go first: \b counts an underscore as part of a word, so "pos5" in
    // "ward_pos5" has no boundary before it until the space is there. The result is "Ward (pos
    // 5)".
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    text.replace(pos5, QStringLiteral("(pos 5)"));
    text.replace(pos4, QStringLiteral("(pos 4)"));
    // An empty id has no first character to index.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace kestrevan
