#pragma once

#include "data/models/coach_callouts.h"

#include <QList>
#include <QString>

#include <optional>

namespace kestrevan {

// What a phrase asks the user for after its words.
enum class RuleValueKind { none, number, duration };

// One way of saying a condition: the words after the subject ("drops below") and what they store.
struct RulePhrase {
    QString phrase;
    // "eq", "lt", "gt" or "gte".
    QString op;
    // Item phrases only: the item property; the fact is "item.<item key>.<property>".
    std::optional<QString> property;
    RuleValueKind valueKind = RuleValueKind::none;
    // The suggested value as typed: a number, or m:ss for durations.
    std::optional<QString> defaultText;
    // Shown after the number ("%").
    std::optional<QString> unit;
    // For phrases without a value: what an "eq" condition stores.
    bool boolValue = true;
    std::optional<QString> hint;

    bool operator==(const RulePhrase &) const = default;
};

// The subject of a phrase: "my" + "unspent gold", "the" + "game clock", or "" + "it".
struct SubjectMeta {
    QString noun;
    QString determiner;

    bool operator==(const SubjectMeta &) const = default;
};

// The plain-English vocabulary of conditional rules: the phrases a fact or an item offers, their
// subjects, the facts' picker labels and one line of text for a saved condition. Constant tables
// and pure functions.
QList<RulePhrase> phrasesForFact(const CatalogFact &fact);
// The two inventory phrases; three more for an item with an active ability.
QList<RulePhrase> phrasesForItem(const CatalogItem &item);
SubjectMeta subjectMetaForFact(const CatalogFact &fact);
SubjectMeta subjectMetaForItem(const CatalogItem &item);
QString pickerLabelForFact(const CatalogFact &fact);
// "my health drops below 30%", "the game clock passes 10:00"; a fact missing from the catalog
// reads as its key.
QString describeCondition(const FactCatalog &catalog, const RuleCondition &condition);

// Whole minutes, ":" and the seconds as two digits; no sign handling (formatMmss has it).
QString _fmtMmss(int seconds);

} // namespace kestrevan
