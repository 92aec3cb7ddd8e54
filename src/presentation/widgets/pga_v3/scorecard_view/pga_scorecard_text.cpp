/*
 * Makes the texts shown for stat values and stat keys. A value is sorted by its JSON type first
 * and, if it is a number, by words found in its key; integers are cut and grouped by helpers
 * shared with the phase views.
 */
#include "presentation/widgets/pga_v3/scorecard_view/pga_scorecard_text.h"

#include "core/utils/pga_v3_format.h"
#include "presentation/widgets/pga_v3/carry_phases/carry_phase_format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace kestrevan {

QString scRoundedWhole(double value)
{
    // Adding 0.0 turns a rounded -0 into 0, so "-0" never shows.
    return QString::number(std::round(value) + 0.0, 'f', 0);
}

QString _fmtValue(QStringView key, const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return QStringLiteral("—");
    if (value.isBool())
        return value.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    if (!value.isDouble()) {
        if (value.isString())
            return value.toString();
        if (value.isArray())
            return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    const double number = value.toDouble();
    // Tested before the score and efficiency words, so a key holding both "participation" and
    // "score" becomes a percent.
    if (key.contains(u"participation"))
        return scRoundedWhole(number) + u'%';
    if (key.contains(u"score") || key.contains(u"efficiency"))
        return QString::number(number, 'f', 2);
    // A plain 3.5 becomes "3.50", while 3.0 has no fraction and goes on to the integer form.
    if (std::isfinite(number) && number != std::trunc(number))
        return QString::number(number, 'f', 2);
    return _formatInt(_toInt(value));
}

QString _formatInt(qint64 n)
{
    return fmtN(n);
}

QString _humanise(QStringView key)
{
    static const QRegularExpression kObs(QStringLiteral("\\bobs\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kSen(QStringLiteral("\\bsen\\b"), QRegularExpression::CaseInsensitiveOption);
    QString text = key.toString();
    text.replace(QStringLiteral("wisdom_runes"), QStringLiteral("shrines_of_wisdom"));
    // Must run while the underscores still stand. An underscore counts as a word character, so \b
    // finds no separate "obs" in "obs_placed".
    text.replace(kObs, QStringLiteral("observer"));
    text.replace(kSen, QStringLiteral("sentry"));
    text.replace(u'_', u' ');
    // Dropping empty parts keeps word[0] valid when underscores are doubled or lead the key.
    QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    for (QString &word : words)
        word[0] = word[0].toUpper();
    return words.join(u' ');
}

qint64 _toInt(const QJsonValue &value)
{
    return CarryPhaseFormat::intOf(value);
}

} // namespace kestrevan
