#include "core/callout_rules/condition_phrases.h"

#include <QStringList>

#include <cstdlib>

namespace kestrevan {

namespace {

struct CondPhraseBoolFact {
    const char *key;
    const char *pickerLabel;
    // The phrase of true, then the phrase of false when there is one.
    const char *whenTrue;
    const char *whenFalse;
};

constexpr CondPhraseBoolFact kCondPhraseBoolFacts[] = {
    {"hero.alive", "hero alive / dead", "is alive", "is dead"},
    {"hero.buyback_available", "buyback ready", "is ready", nullptr},
    {"hero.aghanims_scepter", "Aghanim's Scepter owned", "has Aghanim's Scepter", nullptr},
    {"hero.aghanims_shard", "Aghanim's Shard owned", "has Aghanim's Shard", nullptr},
    {"hero.stunned", "stunned", "is stunned", nullptr},
    {"hero.silenced", "silenced", "is silenced", nullptr},
    {"hero.muted", "muted", "is muted", nullptr},
    {"hero.disarmed", "disarmed", "is disarmed", nullptr},
    {"hero.has_debuff", "has debuff", "has a debuff", nullptr},
    {"hero.break", "broken (passives off)", "is broken", nullptr},
    {"map.daytime", "day / night", "is daytime", "is nighttime"},
};

struct CondPhraseNumberDefault {
    const char *key;
    const char *defaultText;
    const char *unit;
};

constexpr CondPhraseNumberDefault kCondPhraseNumberDefaults[] = {
    {"hero.health_percent", "30", "%"},     {"hero.mana_percent", "25", "%"},
    {"hero.level", "6", nullptr},           {"hero.xp", "5000", nullptr},
    {"hero.buyback_cost", "1500", nullptr}, {"player.gold", "2000", nullptr},
    {"player.kills", "5", nullptr},         {"player.deaths", "3", nullptr},
    {"player.assists", "10", nullptr},      {"player.gpm", "500", nullptr},
    {"player.xpm", "500", nullptr},         {"player.last_hits", "80", nullptr},
    {"player.denies", "15", nullptr},       {"player.kill_streak", "3", nullptr},
};

struct CondPhraseSubject {
    const char *key;
    const char *determiner;
    const char *noun;
};

constexpr CondPhraseSubject kCondPhraseSubjects[] = {
    {"hero.health_percent", "my", "health"},
    {"hero.mana_percent", "my", "mana"},
    {"hero.level", "my", "level"},
    {"hero.xp", "my", "total XP"},
    {"hero.buyback_cost", "my", "buyback cost"},
    {"hero.buyback_cooldown", "my", "buyback cooldown"},
    {"hero.respawn_seconds", "my", "respawn timer"},
    {"hero.alive", "my", "hero"},
    {"hero.aghanims_scepter", "my", "hero"},
    {"hero.aghanims_shard", "my", "hero"},
    {"hero.stunned", "my", "hero"},
    {"hero.silenced", "my", "hero"},
    {"hero.muted", "my", "hero"},
    {"hero.disarmed", "my", "hero"},
    {"hero.has_debuff", "my", "hero"},
    {"hero.break", "my", "hero"},
    {"hero.buyback_available", "my", "buyback"},
    {"player.gold", "my", "unspent gold"},
    {"player.kills", "my", "kills"},
    {"player.deaths", "my", "deaths"},
    {"player.assists", "my", "assists"},
    {"player.gpm", "my", "GPM"},
    {"player.xpm", "my", "XPM"},
    {"player.last_hits", "my", "last hits"},
    {"player.denies", "my", "denies"},
    {"player.kill_streak", "my", "kill streak"},
    {"map.clock_time", "the", "game clock"},
    {"map.daytime", "", "it"},
    {"map.ward_purchase_cooldown", "the", "ward cooldown"},
};

template <class Row, std::size_t N> const Row *condPhraseRowFor(const Row (&rows)[N], const QString &key)
{
    for (const Row &row : rows)
        if (key == QLatin1String(row.key))
            return &row;
    return nullptr;
}

std::optional<QString> condPhraseText(const char *text)
{
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

RulePhrase condPhraseWithoutValue(const QString &words, bool value)
{
    return {words,        QStringLiteral("eq"), std::nullopt, RuleValueKind::none,
            std::nullopt, std::nullopt,         value,        std::nullopt};
}

RulePhrase condPhraseDuration(const char *words, const char *op, const char *defaultText)
{
    return {QString::fromUtf8(words),       QString::fromUtf8(op), std::nullopt, RuleValueKind::duration,
            QString::fromUtf8(defaultText), std::nullopt,          true,         std::nullopt};
}

QString condPhraseJoin(const SubjectMeta &subject, const QString &words, const QString &value)
{
    return (subject.determiner + QLatin1Char(' ') + subject.noun + QLatin1Char(' ') + words + value)
        .trimmed();
}

QString condPhraseValueString(const std::variant<int, bool> &value)
{
    if (const bool *flag = std::get_if<bool>(&value))
        return *flag ? QStringLiteral("true") : QStringLiteral("false");
    return QString::number(std::get<int>(value));
}

QString condPhraseDescribeItem(const FactCatalog &catalog, const RuleCondition &condition,
                               const QStringList &parts)
{
    const QString &itemKey = parts[1];
    const QString &property = parts[2];
    const CatalogItem *item = nullptr;
    for (const CatalogItem &candidate : catalog.items)
        if (candidate.key == itemKey) {
            item = &candidate;
            break;
        }
    const SubjectMeta subject = item ? subjectMetaForItem(*item) : SubjectMeta{itemKey, QStringLiteral("my")};
    const QList<RulePhrase> phrases = item ? phrasesForItem(*item) : QList<RulePhrase>();
    const bool *flag = std::get_if<bool>(&condition.value);
    const RulePhrase *picked = nullptr;
    for (const RulePhrase &phrase : phrases)
        if (phrase.property == property && phrase.op == condition.op &&
            (!flag || *flag == phrase.boolValue)) {
            picked = &phrase;
            break;
        }
    if (!picked)
        for (const RulePhrase &phrase : phrases)
            if (phrase.property == property) {
                picked = &phrase;
                break;
            }
    const int *seconds = std::get_if<int>(&condition.value);
    const QString value = picked && picked->valueKind != RuleValueKind::none && seconds
                              ? QLatin1Char(' ') + _fmtMmss(*seconds)
                              : QString();
    return condPhraseJoin(subject, picked ? picked->phrase : property, value);
}

} // namespace

QString _fmtMmss(int seconds)
{
    return QString::number(seconds / 60) + QLatin1Char(':') +
           QStringLiteral("%1").arg(std::abs(seconds % 60), 2, 10, QLatin1Char('0'));
}

QList<RulePhrase> phrasesForFact(const CatalogFact &fact)
{
    if (fact.type == QLatin1String("bool")) {
        if (const CondPhraseBoolFact *row = condPhraseRowFor(kCondPhraseBoolFacts, fact.key)) {
            QList<RulePhrase> out{condPhraseWithoutValue(QString::fromUtf8(row->whenTrue), true)};
            if (row->whenFalse)
                out.append(condPhraseWithoutValue(QString::fromUtf8(row->whenFalse), false));
            return out;
        }
        return {condPhraseWithoutValue(QStringLiteral("is on"), true),
                condPhraseWithoutValue(QStringLiteral("is off"), false)};
    }
    if (fact.type == QLatin1String("duration")) {
        if (fact.key == QLatin1String("map.clock_time"))
            return {condPhraseDuration("passes", "gte", "10:00")};
        return {condPhraseDuration("drops below", "lt", "0:15"),
                condPhraseDuration("is longer than", "gt", "1:00")};
    }
    const CondPhraseNumberDefault *row = condPhraseRowFor(kCondPhraseNumberDefaults, fact.key);
    const QString defaultText = row ? QString::fromUtf8(row->defaultText) : QStringLiteral("0");
    const std::optional<QString> unit = row ? condPhraseText(row->unit) : std::nullopt;
    const auto number = [&](const char *words, const char *op) {
        return RulePhrase{QString::fromUtf8(words),
                          QString::fromUtf8(op),
                          std::nullopt,
                          RuleValueKind::number,
                          defaultText,
                          unit,
                          true,
                          std::nullopt};
    };
    return {number("drops below", "lt"), number("reaches", "gte")};
}

QList<RulePhrase> phrasesForItem(const CatalogItem &item)
{
    const auto phrase = [](const char *words, const char *op, const char *property, RuleValueKind kind,
                           const char *defaultText, bool value, const char *hint) {
        return RulePhrase{QString::fromUtf8(words),
                          QString::fromUtf8(op),
                          QString::fromUtf8(property),
                          kind,
                          condPhraseText(defaultText),
                          std::nullopt,
                          value,
                          condPhraseText(hint)};
    };
    QList<RulePhrase> out{
        phrase("in inventory", "eq", "in_inventory", RuleValueKind::none, nullptr, true, nullptr),
        phrase("not in inventory", "eq", "in_inventory", RuleValueKind::none, nullptr, false,
               "reminder to buy it"),
    };
    if (item.active) {
        out.append(
            phrase("is off cooldown", "eq", "off_cooldown", RuleValueKind::none, nullptr, true, nullptr));
        out.append(phrase("has been unused for", "gte", "seconds_since_last_use", RuleValueKind::duration,
                          "1:30", true, "pick a duration"));
        out.append(phrase("is on cooldown longer than", "gt", "cooldown", RuleValueKind::duration, "0:30",
                          true, "pick a duration"));
    }
    return out;
}

SubjectMeta subjectMetaForFact(const CatalogFact &fact)
{
    if (const CondPhraseSubject *row = condPhraseRowFor(kCondPhraseSubjects, fact.key))
        return {QString::fromUtf8(row->noun), QString::fromUtf8(row->determiner)};
    return {fact.label, QStringLiteral("my")};
}

SubjectMeta subjectMetaForItem(const CatalogItem &item)
{
    return {item.label, QStringLiteral("my")};
}

QString pickerLabelForFact(const CatalogFact &fact)
{
    if (fact.type == QLatin1String("bool"))
        if (const CondPhraseBoolFact *row = condPhraseRowFor(kCondPhraseBoolFacts, fact.key))
            return QString::fromUtf8(row->pickerLabel);
    return fact.label;
}

QString describeCondition(const FactCatalog &catalog, const RuleCondition &condition)
{
    const QStringList parts = condition.fact.split(QLatin1Char('.'));
    if (parts.size() == 3 && parts[0] == QLatin1String("item"))
        return condPhraseDescribeItem(catalog, condition, parts);

    const CatalogFact *fact = nullptr;
    for (const CatalogFact &candidate : catalog.facts)
        if (candidate.key == condition.fact) {
            fact = &candidate;
            break;
        }
    if (!fact)
        return condition.fact;
    const SubjectMeta subject = subjectMetaForFact(*fact);
    const QList<RulePhrase> phrases = phrasesForFact(*fact);
    const bool isBool = fact->type == QLatin1String("bool");
    const bool *flag = std::get_if<bool>(&condition.value);
    const bool valueIsTrue = flag && *flag;
    const RulePhrase *picked = nullptr;
    for (const RulePhrase &phrase : phrases)
        if (isBool ? phrase.boolValue == valueIsTrue : phrase.op == condition.op) {
            picked = &phrase;
            break;
        }
    if (!picked && !phrases.isEmpty())
        picked = &phrases.first();
    if (!picked)
        return condPhraseJoin(subject, QString(), QString());

    QString value;
    const int *number = std::get_if<int>(&condition.value);
    if (picked->valueKind == RuleValueKind::none)
        value.clear();
    else if (fact->type == QLatin1String("duration") && number)
        value = QLatin1Char(' ') + _fmtMmss(*number);
    else
        value = QLatin1Char(' ') + condPhraseValueString(condition.value) + picked->unit.value_or(QString());
    return condPhraseJoin(subject, picked->phrase, value);
}

} // namespace kestrevan
