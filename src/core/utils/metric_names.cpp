#include "core/utils/metric_names.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace kestrevan {

namespace {

const QHash<QString, QString> &displayTable()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("objective_score"), QStringLiteral("Objective participation")},
        {QStringLiteral("gpm_efficiency"), QStringLiteral("GPM efficiency")},
        {QStringLiteral("xpm_efficiency"), QStringLiteral("XPM efficiency")},
        {QStringLiteral("building_damage_10_30"), QStringLiteral("Building damage (10-30 min)")},
        {QStringLiteral("early_game_impact_score"), QStringLiteral("Early game impact")},
        {QStringLiteral("relative_core_impact_score"), QStringLiteral("Relative core impact")},
        {QStringLiteral("resilience_score"), QStringLiteral("Resilience")},
        {QStringLiteral("scaling_and_farming_efficiency_score"), QStringLiteral("Scaling and farming efficiency")},
        {QStringLiteral("tempo_setting_score"), QStringLiteral("Tempo setting")},
        {QStringLiteral("damage_output_efficiency"), QStringLiteral("Damage output efficiency")},
        {QStringLiteral("damage_output_efficiency_score"), QStringLiteral("Damage output efficiency")},
        {QStringLiteral("teamfight_participation"), QStringLiteral("Teamfight participation")},
        {QStringLiteral("gank_participation"), QStringLiteral("Gank participation")},
        {QStringLiteral("roaming_kill_participation"), QStringLiteral("Roaming kill participation")},
        {QStringLiteral("kill_participation"), QStringLiteral("Kill participation")},
        {QStringLiteral("death_participation"), QStringLiteral("Death participation")},
        {QStringLiteral("hero_damage"), QStringLiteral("Hero damage")},
        {QStringLiteral("net_worth"), QStringLiteral("Net worth")},
        {QStringLiteral("last_hits"), QStringLiteral("Last hits")},
        {QStringLiteral("last_hits_at_10"), QStringLiteral("Last hits @10")},
        {QStringLiteral("denies_at_10"), QStringLiteral("Denies @10")},
        {QStringLiteral("net_worth_at_10"), QStringLiteral("Net worth @10")},
        {QStringLiteral("net_worth_difference_at_10"), QStringLiteral("Net worth diff vs lane")},
        {QStringLiteral("enemy_carry_cs_at_10"), QStringLiteral("Pressure on enemy carry")},
        {QStringLiteral("lane_farm_efficiency"), QStringLiteral("Lane farm efficiency")},
        {QStringLiteral("first_item_timing"), QStringLiteral("First item timing")},
        {QStringLiteral("tower_take_down_time"), QStringLiteral("Tower takedown time")},
        {QStringLiteral("runes_secured_pct"), QStringLiteral("Runes secured %")},
        {QStringLiteral("shrine_of_wisdom_pct"), QStringLiteral("Shrine of wisdom")},
        {QStringLiteral("total_camps_stacked"), QStringLiteral("Camps stacked")},
        {QStringLiteral("total_dewards"), QStringLiteral("Dewards (obs + sen)")},
        {QStringLiteral("smoke_used"), QStringLiteral("Smoke used")},
        {QStringLiteral("obs_placed"), QStringLiteral("Observer wards")},
        {QStringLiteral("sen_placed"), QStringLiteral("Sentry wards")},
        {QStringLiteral("observer_wards_placed"), QStringLiteral("Observer wards")},
        {QStringLiteral("sentry_wards_placed"), QStringLiteral("Sentry wards")},
        {QStringLiteral("watchers_captured"), QStringLiteral("Watchers taken")},
        {QStringLiteral("death_type"), QStringLiteral("Death quality")},
        {QStringLiteral("support_contribution"), QStringLiteral("Support contribution (gold)")},
    };
    return table;
}

bool isAcronym(const QString &piece)
{
    static const QStringList acronyms{QStringLiteral("gpm"), QStringLiteral("xpm"), QStringLiteral("kda"),
                                      QStringLiteral("cs"),  QStringLiteral("lh"),  QStringLiteral("xp"),
                                      QStringLiteral("hp"),  QStringLiteral("cc"),  QStringLiteral("obs"),
                                      QStringLiteral("bkb")};
    return acronyms.contains(piece);
}

bool isSentenceStart(const QString &before)
{
    // Trailing white space only; the characters that end a sentence or open a list.
    qsizetype end = before.size();
    while (end > 0 && before.at(end - 1).isSpace())
        --end;
    if (end == 0)
        return true;
    const QChar last = before.at(end - 1);
    return last == u'.' || last == u'!' || last == u'?' || last == u':';
}

bool keepsCapitals(const QString &displayName)
{
    const QString firstWord = displayName.section(u' ', 0, 0);
    return firstWord.size() >= 2 && firstWord == firstWord.toUpper();
}

} // namespace

QString humaniseIdentifier(const QString &identifier)
{
    QString text = identifier.trimmed().toLower();
    if (text.isEmpty())
        return text;

    static const QRegularExpression trailingRange(QStringLiteral(R"((?<![0-9])([0-9]+)_([0-9]+)$)"));
    QString range;
    const QRegularExpressionMatch match = trailingRange.match(text);
    if (match.hasMatch()) {
        range = match.captured(1) + u'\u2013' + match.captured(2) + QStringLiteral(" min");
        text.truncate(match.capturedStart());
        while (text.endsWith(u'_'))
            text.chop(1);
    }

    QStringList pieces = text.split(u'_', Qt::SkipEmptyParts);
    if (pieces.size() >= 2 && pieces.last() == u"score")
        pieces.removeLast();
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (isAcronym(pieces[i]))
            pieces[i] = pieces[i].toUpper();
        else if (i == 0)
            pieces[i][0] = pieces[i][0].toUpper();
    }
    if (!range.isEmpty())
        pieces.append(range);
    return pieces.join(u' ');
}

QString metricDisplayName(const QString &identifier)
{
    const auto &table = displayTable();
    const auto known = table.constFind(identifier);
    return known != table.constEnd() ? *known : humaniseIdentifier(identifier);
}

QString humaniseMetricIdentifiers(const QString &sentence)
{
    if (!sentence.contains(u'_'))
        return sentence;

    static const QRegularExpression identifier(QStringLiteral(R"(\b[a-z]+(?:_[a-z0-9]+)+\b)"));
    QString result;
    qsizetype copied = 0;
    auto matches = identifier.globalMatch(sentence);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const qsizetype start = match.capturedStart();
        result += QStringView(sentence).mid(copied, start - copied);

        QString name = metricDisplayName(match.captured());
        if (!isSentenceStart(sentence.left(start)) && !keepsCapitals(name) && !name.isEmpty())
            name[0] = name[0].toLower();
        result += name;
        copied = match.capturedEnd();
    }
    result += QStringView(sentence).mid(copied);
    return result;
}

} // namespace kestrevan
