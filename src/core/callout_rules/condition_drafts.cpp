/*
 * Turns saved rule conditions into editable drafts and back, and derives timing suggestions and
 * advisories from the drafts. Loading splits the saved key, finds its subject in the catalog and
 * picks the phrase that fits; saving reads that phrase again for the operator and the way the
 * typed text is parsed. Both directions depend on the order of the phrase list, because a draft
 * keeps only an index into it. The timing step also remembers its last suggestion, so the result
 * of one call depends on the calls before it.
 */
#include "core/callout_rules/condition_drafts.h"

#include "data/models/callout_text.h"

#include <algorithm>

namespace kestrevan {

namespace {

bool condDraftIsItem(const DraftCondition &c)
{
    return c.kind == DraftConditionKind::item;
}

QString condDraftBound(int value, RuleValueKind kind)
{
    return kind == RuleValueKind::duration ? formatMmss(value) : QString::number(value);
}

} // namespace

ConditionDrafts::ConditionDrafts(FactCatalog catalog, bool newRule)
    : m_catalog(std::move(catalog)), m_newRule(newRule)
{
}

DraftCondition ConditionDrafts::_defaultCondition()
{
    return {};
}

QList<RulePhrase> ConditionDrafts::_phrasesOf(const DraftCondition &c)
{
    // An item draft with no item yet falls through to the fact test, so a fact still held by the
    // draft supplies the phrases. Callers must check the subject of the draft's own kind before
    // they dereference it.
    if (condDraftIsItem(c) && c.item)
        return phrasesForItem(*c.item);
    if (c.fact)
        return phrasesForFact(*c.fact);
    return {};
}

std::optional<RulePhrase> ConditionDrafts::_phraseOf(const DraftCondition &c)
{
    const QList<RulePhrase> phrases = _phrasesOf(c);
    // This test must come before the clamp: for an empty list the upper bound would be -1, below
    // the lower bound 0, which std::clamp does not allow. With three phrases, an index of 5 reads
    // as 2.
    if (phrases.isEmpty())
        return std::nullopt;
    // The catalog may have shrunk since the index was chosen.
    return phrases.at(std::clamp<qsizetype>(c.phraseIndex, 0, phrases.size() - 1));
}

std::optional<SubjectMeta> ConditionDrafts::_metaOf(const DraftCondition &c)
{
    if (condDraftIsItem(c))
        return c.item ? std::optional(subjectMetaForItem(*c.item)) : std::nullopt;
    return c.fact ? std::optional(subjectMetaForFact(*c.fact)) : std::nullopt;
}

QString ConditionDrafts::_pickerLabelOf(const DraftCondition &c)
{
    if (condDraftIsItem(c))
        return c.item ? c.item->label : kChooseSubject;
    const std::optional<SubjectMeta> meta = _metaOf(c);
    return meta ? meta->noun : kChooseSubject;
}

QString ConditionDrafts::_valueText(const std::variant<int, bool> &value, RuleValueKind valueKind)
{
    // The stored type decides first, so a boolean ignores `valueKind`.
    if (const int *number = std::get_if<int>(&value))
        return valueKind == RuleValueKind::duration ? formatMmss(*number) : QString::number(*number);
    return std::get<bool>(value) ? QStringLiteral("true") : QStringLiteral("false");
}

std::optional<RuleCondition>
ConditionDrafts::_toModel(const DraftCondition &c, const std::function<void(const QString &)> &onError) const
{
    const auto fail = [&](const QString &message) {
        if (onError)
            onError(message);
        return std::nullopt;
    };
    const std::optional<RulePhrase> phrase = _phraseOf(c);
    if (!phrase)
        return fail(kPickSomething);

    QString key;
    std::optional<int> min;
    std::optional<int> max;
    // Having a phrase does not prove that the right subject is set, since an item draft may have
    // got its phrases from a fact. Without this test the dereferences below could hit an empty
    // optional.
    if (condDraftIsItem(c) ? !c.item : !c.fact)
        return fail(kPickSomething);
    if (condDraftIsItem(c)) {
        const QString property = phrase->property.value_or(QString());
        key = QStringLiteral("item.") + c.item->key + QLatin1Char('.') + property;
        // A property the catalog does not list leaves both bounds empty, and the number is then
        // accepted without a range check.
        for (const CatalogItemProperty &bounds : m_catalog.itemProperties)
            if (bounds.key == property) {
                min = bounds.min;
                max = bounds.max;
                break;
            }
    } else {
        key = c.fact->key;
        min = c.fact->min;
        max = c.fact->max;
    }

    // Such a phrase carries its own boolean, so whatever is left in the value text is ignored.
    if (phrase->valueKind == RuleValueKind::none)
        return RuleCondition{key, phrase->op, phrase->boolValue};

    std::optional<int> value;
    if (phrase->valueKind == RuleValueKind::duration) {
        value = parseMmss(c.valueText);
    } else {
        // `toInt` also reports failure for empty text and for numbers that don't fit an int, so
        // both end in the whole-number message.
        bool ok = false;
        const int number = c.valueText.trimmed().toInt(&ok);
        if (ok)
            value = number;
    }
    if (!value)
        return fail(phrase->valueKind == RuleValueKind::duration ? kEnterTime : kEnterWholeNumber);

    // Both bounds are inclusive. With 1 and 10, a plain 10 is saved and 11 gives "Value must be
    // between 1 and 10."
    if ((min && *value < *min) || (max && *value > *max)) {
        const auto bound = [&](int v) { return condDraftBound(v, phrase->valueKind); };
        if (min && max)
            return fail(QStringLiteral("Value must be between %1 and %2.").arg(bound(*min), bound(*max)));
        if (min)
            return fail(QStringLiteral("Value must be at least %1.").arg(bound(*min)));
        return fail(QStringLiteral("Value must be at most %1.").arg(bound(*max)));
    }
    return RuleCondition{key, phrase->op, *value};
}

DraftCondition ConditionDrafts::_fromModel(const RuleCondition &condition) const
{
    DraftCondition out;
    const QStringList parts = condition.fact.split(QLatin1Char('.'));
    const bool *flag = std::get_if<bool>(&condition.value);
    QList<RulePhrase> phrases;
    // A key such as "item.x.in_inventory" yields three parts: the prefix, the item key and the
    // property. Any other shape is looked up whole as a fact key.
    if (parts.size() == 3 && parts[0] == QLatin1String("item")) {
        out.kind = DraftConditionKind::item;
        for (const CatalogItem &item : m_catalog.items)
            if (item.key == parts[1]) {
                out.item = item;
                break;
            }
        // An item missing from the catalog leaves the draft without a subject, and `_toModel`
        // refuses it until one is picked.
        phrases = out.item ? phrasesForItem(*out.item) : QList<RulePhrase>();
        const auto exact = std::find_if(phrases.cbegin(), phrases.cend(), [&](const RulePhrase &p) {
            return p.property == parts[2] && p.op == condition.op && (!flag || p.boolValue == *flag);
        });
        const auto sameProperty = std::find_if(phrases.cbegin(), phrases.cend(),
                                               [&](const RulePhrase &p) { return p.property == parts[2]; });
        // If no phrase matches property, operator and boolean together, the first one for the
        // property is used, then index 0. Saving writes the operator of the phrase chosen here,
        // not the one loaded.
        const auto found = exact != phrases.cend() ? exact : sameProperty;
        out.phraseIndex = found != phrases.cend() ? int(found - phrases.cbegin()) : 0;
    } else {
        out.kind = DraftConditionKind::fact;
        for (const CatalogFact &fact : m_catalog.facts)
            if (fact.key == condition.fact) {
                out.fact = fact;
                break;
            }
        phrases = out.fact ? phrasesForFact(*out.fact) : QList<RulePhrase>();
        const bool isBool = out.fact && out.fact->type == QLatin1String("bool");
        const bool valueIsTrue = flag && *flag;
        // Boolean facts are matched by value alone, and a saved number counts as false there.
        // Other facts are matched by operator.
        const auto found = std::find_if(phrases.cbegin(), phrases.cend(), [&](const RulePhrase &p) {
            return isBool ? p.boolValue == valueIsTrue : p.op == condition.op;
        });
        out.phraseIndex = found != phrases.cend() ? int(found - phrases.cbegin()) : 0;
    }
    // The index is either a found position or 0, so it is in range whenever the list isn't empty.
    const RuleValueKind kind =
        phrases.isEmpty() ? RuleValueKind::none : phrases.at(out.phraseIndex).valueKind;
    out.valueText = _valueText(condition.value, kind);
    return out;
}

DraftTimingTexts ConditionDrafts::_applyFactDefaults(const DraftTimingTexts &current)
{
    if (!m_newRule)
        return current;
    int hold = 0;
    int start = 0;
    // The largest default wins, so the suggestion covers the most demanding condition: holds of 5
    // and 10 seconds suggest 10. Starting from zero each time lets it drop again when a condition
    // is removed.
    for (const DraftCondition &c : std::as_const(m_conditions)) {
        if (!condDraftIsItem(c) && c.fact) {
            hold = std::max(hold, c.fact->defaultDurationSeconds.value_or(0));
            start = std::max(start, c.fact->defaultNotBeforeSeconds.value_or(0));
        } else if (condDraftIsItem(c)) {
            const std::optional<RulePhrase> phrase = _phraseOf(c);
            if (phrase && phrase->property == QLatin1String("in_inventory") &&
                phrase->valueKind == RuleValueKind::none && !phrase->boolValue)
                start = std::max(start, kBuyReminderStartSeconds);
        }
    }
    const DraftTimingTexts suggested{formatMmss(hold), formatMmss(start)};
    DraftTimingTexts out = current;
    // A field the user typed into keeps its text.
    if (current.hold == m_lastAutomatic.hold)
        out.hold = suggested.hold;
    if (current.start == m_lastAutomatic.start)
        out.start = suggested.start;
    // Stored only after both comparisons, which need the previous suggestion. It is stored even if
    // a typed text was kept, so a field whose text equals this suggestion follows the facts again
    // on the next call.
    m_lastAutomatic = suggested;
    return out;
}

// Only a lower limit on the clock fact counts; an upper one doesn't delay the rule. The value
// itself is not looked at.
bool ConditionDrafts::_clockAlreadyGated() const
{
    return std::any_of(m_conditions.cbegin(), m_conditions.cend(), [](const DraftCondition &c) {
        if (condDraftIsItem(c) || !c.fact || c.fact->key != QLatin1String("map.clock_time"))
            return false;
        const std::optional<RulePhrase> phrase = _phraseOf(c);
        return phrase && (phrase->op == QLatin1String("gte") || phrase->op == QLatin1String("gt"));
    });
}

QStringList ConditionDrafts::advisories() const
{
    // The kind is tested as well, so a fact still held by an item draft raises no advisory.
    const auto anyFact = [this](const std::function<bool(const CatalogFact &)> &test) {
        return std::any_of(m_conditions.cbegin(), m_conditions.cend(), [&](const DraftCondition &c) {
            return !condDraftIsItem(c) && c.fact && test(*c.fact);
        });
    };
    QStringList out;
    if (anyFact([](const CatalogFact &f) { return f.instant; }))
        out.append(kInstantAdvisory);
    if (anyFact([](const CatalogFact &f) { return f.key == QLatin1String("hero.respawn_seconds"); }))
        out.append(kRespawnAdvisory);
    return out;
}

} // namespace kestrevan
