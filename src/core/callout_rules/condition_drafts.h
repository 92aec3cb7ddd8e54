#pragma once

#include "core/callout_rules/condition_phrases.h"
#include "data/models/coach_callouts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kestrevan {

enum class DraftConditionKind { fact, item };

// One condition row of the rule editor while the user edits it.
struct DraftCondition {
    DraftConditionKind kind = DraftConditionKind::fact;
    std::optional<CatalogItem> item;
    std::optional<CatalogFact> fact;
    // Into the subject's phrase list; clamped wherever it is read.
    int phraseIndex = 0;
    // As typed or picked; empty until then.
    QString valueText;
};

// The suggested "Must stay true for" and "Don't fire before" texts of a rule, as m:ss.
struct DraftTimingTexts {
    QString hold;
    QString start;

    bool operator==(const DraftTimingTexts &) const = default;
};

// The rule editor's conditions without widgets: reading saved conditions into editable ones,
// saving them back with the editor's messages, the timing defaults the chosen facts suggest, and
// the advisories shown under the conditions. Bound to the fact catalog the coach published.
class ConditionDrafts {
public:
    static inline const QString kChooseSubject = QStringLiteral("choose a stat or item…");
    static inline const QString kPickSomething = QStringLiteral("Pick something for every condition.");
    static inline const QString kEnterTime = QStringLiteral("Enter a time as m:ss (e.g. 1:30).");
    static inline const QString kEnterWholeNumber = QStringLiteral("Enter a whole number.");
    static inline const QString kInstantAdvisory =
        QStringLiteral("This is a brief in-fight state (a stun lasts seconds). By the time the coach speaks, "
                       "the moment may have "
                       "passed. Works best with a generous repeat gap.");
    static inline const QString kRespawnAdvisory =
        QStringLiteral("The respawn timer only runs for the few seconds you are dead. Keep “Must stay true "
                       "for” at 0:00 here, or "
                       "this prompt may never fire.");
    // Where both last automatic timing values start.
    static inline const QString kZeroTime = QStringLiteral("0:00");
    // A "not in inventory" reminder waits at least this long into the game.
    static constexpr int kBuyReminderStartSeconds = 600;

    // `newRule`: the timing defaults follow the facts only while a rule is being added.
    ConditionDrafts(FactCatalog catalog, bool newRule);

    const FactCatalog &catalog() const { return m_catalog; }
    QList<DraftCondition> &conditions() { return m_conditions; }
    const QList<DraftCondition> &conditions() const { return m_conditions; }

    // Kind "fact", no subject, phrase 0, no value.
    static DraftCondition _defaultCondition();
    static QList<RulePhrase> _phrasesOf(const DraftCondition &c);
    // The phrase at the index clamped to the list; none for an empty list.
    static std::optional<RulePhrase> _phraseOf(const DraftCondition &c);
    static std::optional<SubjectMeta> _metaOf(const DraftCondition &c);
    // The subject pill's text.
    static QString _pickerLabelOf(const DraftCondition &c);
    // The value as the editor shows it: m:ss for an integer duration, else its plain text.
    static QString _valueText(const std::variant<int, bool> &value, RuleValueKind valueKind);

    // The saved condition of `c`, or none after handing the reason to `onError`.
    std::optional<RuleCondition> _toModel(const DraftCondition &c,
                                          const std::function<void(const QString &)> &onError) const;
    DraftCondition _fromModel(const RuleCondition &condition) const;

    // The timing texts after the conditions changed: for a new rule a field still showing the last
    // automatic value follows the facts and a typed one is kept; an existing rule's stay as they are.
    DraftTimingTexts _applyFactDefaults(const DraftTimingTexts &current);
    // Whether a condition already holds the rule back until a game time.
    bool _clockAlreadyGated() const;
    // The instant-fact advisory, then the respawn advisory, each when it applies.
    QStringList advisories() const;

private:
    FactCatalog m_catalog;
    bool m_newRule;
    QList<DraftCondition> m_conditions;
    DraftTimingTexts m_lastAutomatic{kZeroTime, kZeroTime};
};

} // namespace kestrevan
