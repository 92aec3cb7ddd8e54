/*
 * Turns each user action on a built-in callout into an override staged in the provider. The edit
 * methods ask through the dialogs and hand an accepted, changed answer to a setter, which copies
 * the override, replaces one field and stages it. Plain rules use the rule id as key. The event
 * methods also deal with a key per role: resolveEvent() decides which override is shown, and
 * chooseScope() decides where a mute or rewording goes. Dialog answers arrive later, so
 * continuations capture the rule by value.
 */
#include "presentation/screens/settings/coach_callouts/builtin/builtin_callout_edits.h"

#include "data/models/callout_text.h"
#include "presentation/providers/coach_callouts_provider.h"

#include <QHash>

#include <algorithm>

namespace kestrevan {

namespace {

const QString kCalloutsMuteAction = QStringLiteral("Mute");
const QString kCalloutsRewordAction = QStringLiteral("Reword");

// A changed field that equals the catalog's value is cleared, so the rule follows the catalog.
template <class T>
std::optional<T> builtinUnlessDefault(const T &value, const std::optional<T> &catalog)
{
    // With a catalog value of 300, picking 300 gives none and picking 330 gives 330. Without a
    // catalog value nothing can match, so the value is kept, even 0.
    return catalog && *catalog == value ? std::nullopt : std::optional<T>(value);
}

} // namespace

BuiltinCalloutEdits::BuiltinCalloutEdits(CoachCalloutsProvider &provider, BuiltinEditDialogs &dialogs,
                                         QObject *parent)
    : QObject(parent), m_provider(provider), m_dialogs(dialogs)
{
}

QStringList BuiltinCalloutEdits::roleLabels()
{
    return {QStringLiteral("Carry"), QStringLiteral("Mid"), QStringLiteral("Offlane"), QStringLiteral("Soft Support"),
            QStringLiteral("Hard Support")};
}

QString BuiltinCalloutEdits::roleKey(const QString &label)
{
    static const QHash<QString, QString> keys{{QStringLiteral("Carry"), QStringLiteral("carry")},
                                              {QStringLiteral("Mid"), QStringLiteral("mid")},
                                              {QStringLiteral("Offlane"), QStringLiteral("offlane")},
                                              {QStringLiteral("Soft Support"), QStringLiteral("soft_support")},
                                              {QStringLiteral("Hard Support"), QStringLiteral("hard_support")}};
    return keys.value(label, QStringLiteral("all"));
}

bool BuiltinCalloutEdits::scopeSupported() const
{
    // Before the provider has state the answer is no, which also guards the second call.
    return m_provider.state() && m_provider.state()->supports(QStringLiteral("role_scoped"));
}

// The selected role is part of the key: for "Soft Support" it is "soft_support:" followed by the
// rule id, so the result changes with setRole().
QString BuiltinCalloutEdits::scopedKey(const CatalogRule &rule) const
{
    return roleKey() + QLatin1Char(':') + rule.id;
}

BuiltinCalloutEdits::ResolvedEvent BuiltinCalloutEdits::resolveEvent(const CatalogRule &rule) const
{
    const std::optional<BuiltinOverride> scoped = m_provider.effectiveOverride(scopedKey(rule));
    // An override that changes nothing counts as missing; otherwise a cleared role key would hide
    // the override for every role.
    if (!scoped || scoped->isEmpty())
        return {m_provider.effectiveOverride(rule.id), false};
    return {scoped, true};
}

int BuiltinCalloutEdits::timeLimit(const CatalogRule &rule)
{
    return rule.trigger.countdown ? kCountdownMaxTimeSeconds : kMaxTimeSeconds;
}

std::optional<int> BuiltinCalloutEdits::parseThreshold(const QString &text)
{
    bool ok = false;
    // Empty text, letters and numbers too large for an int all fail here. Negative numbers pass;
    // editThreshold() does the range check.
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Returns a value to modify freely; a key without an override gives one with every field unset.
BuiltinOverride BuiltinCalloutEdits::copyOf(const QString &key) const
{
    return m_provider.effectiveOverride(key).value_or(BuiltinOverride{});
}

// The key that holds what the user sees now, so clearing it removes the override on display.
QString BuiltinCalloutEdits::resolvedKey(const CatalogRule &rule) const
{
    return resolveEvent(rule).scoped ? scopedKey(rule) : rule.id;
}

QString BuiltinCalloutEdits::keyFor(const CatalogRule &rule, CalloutScope scope) const
{
    return scope == CalloutScope::ThisRole ? scopedKey(rule) : rule.id;
}

int BuiltinCalloutEdits::currentTime(const CatalogRule &rule) const
{
    // The override comes first, then the catalog, then 0 when neither has a time.
    return copyOf(rule.id).atTimeSeconds.value_or(rule.trigger.atTimeSeconds.value_or(0));
}

int BuiltinCalloutEdits::currentHold(const CatalogRule &rule) const
{
    return copyOf(rule.id).durationSeconds.value_or(rule.trigger.durationSeconds.value_or(0));
}

int BuiltinCalloutEdits::currentThreshold(const CatalogRule &rule) const
{
    return copyOf(rule.id).value.value_or(rule.trigger.value.value_or(0));
}

void BuiltinCalloutEdits::reset(const QString &key)
{
    // An empty override stands for no change, so staging one returns the key to the catalog.
    m_provider.stageBuiltin(key, BuiltinOverride{});
}

void BuiltinCalloutEdits::toggle(const CatalogRule &rule, bool on)
{
    BuiltinOverride next = copyOf(rule.id);
    // On is stored as an unset field and only off as false, so switching back on leaves no trace
    // of the mute. Other edited fields stay in the copy.
    next.enabled = on ? std::nullopt : std::optional<bool>(false);
    m_provider.stageBuiltin(rule.id, next);
}

void BuiltinCalloutEdits::editTime(const CatalogRule &rule)
{
    const int current = currentTime(rule);
    // The limit is in seconds and pickTime() takes minutes: 5400 / 60 = 90.
    m_dialogs.pickTime(humanizeRuleId(rule.id), current, timeLimit(rule) / 60)
        .then(this, [this, rule, current](std::optional<int> picked) {
            // A dismissed dialog and an unchanged time both stage nothing.
            if (picked && *picked != current)
                setTime(rule, *picked);
        });
}

void BuiltinCalloutEdits::setTime(const CatalogRule &rule, int seconds)
{
    // The copy is taken when the answer is staged, not when the dialog opened, so other fields
    // changed in between are kept.
    BuiltinOverride next = copyOf(rule.id);
    next.atTimeSeconds = builtinUnlessDefault(seconds, rule.trigger.atTimeSeconds);
    m_provider.stageBuiltin(rule.id, next);
}

void BuiltinCalloutEdits::nudge(const CatalogRule &rule, int step)
{
    const int current = currentTime(rule);
    // From 5390 a step of 30 gives 5420 and is cut to 5400; from 10 a step of -30 gives 0. Already
    // at the limit, the result equals the current time and nothing is staged.
    const int next = std::clamp(current + step, 0, timeLimit(rule));
    if (next != current)
        setTime(rule, next);
}

void BuiltinCalloutEdits::editHold(const CatalogRule &rule)
{
    const int current = currentHold(rule);
    m_dialogs.pickTime(humanizeRuleId(rule.id) + QStringLiteral(": must stay true for"), current, kHoldMaxMinutes)
        .then(this, [this, rule, current](std::optional<int> picked) {
            if (picked && *picked != current)
                setHold(rule, *picked);
        });
}

void BuiltinCalloutEdits::setHold(const CatalogRule &rule, int seconds)
{
    BuiltinOverride next = copyOf(rule.id);
    // A rule without a hold counts as having 0, so setting 0 clears the field. The time and
    // threshold setters pass the catalog value as it is.
    next.durationSeconds = builtinUnlessDefault(seconds, std::optional<int>(rule.trigger.durationSeconds.value_or(0)));
    m_provider.stageBuiltin(rule.id, next);
}

void BuiltinCalloutEdits::editThreshold(const CatalogRule &rule)
{
    const int current = currentThreshold(rule);
    m_dialogs.askThreshold(rule, current).then(this, [this, rule, current](std::optional<int> value) {
        // The dialog promises only an integer, so the range 0 to 99999 is enforced here; a value
        // outside it is dropped, not clamped.
        if (value && *value >= 0 && *value <= kMaxThreshold && *value != current)
            setThreshold(rule, *value);
    });
}

void BuiltinCalloutEdits::setThreshold(const CatalogRule &rule, int value)
{
    BuiltinOverride next = copyOf(rule.id);
    next.value = builtinUnlessDefault(value, rule.trigger.value);
    m_provider.stageBuiltin(rule.id, next);
}

void BuiltinCalloutEdits::editText(const CatalogRule &rule)
{
    const QString current = copyOf(rule.id).text.value_or(rule.text);
    m_dialogs.reword(rule, current).then(this, [this, rule, current](std::optional<QString> text) {
        if (text && *text != current)
            setText(rule, *text);
    });
}

void BuiltinCalloutEdits::setText(const CatalogRule &rule, const QString &text)
{
    BuiltinOverride next = copyOf(rule.id);
    // Words equal to the catalog's clear the field, which is how "Use default" removes a
    // rewording.
    next.text = builtinUnlessDefault(text, std::optional<QString>(rule.text));
    m_provider.stageBuiltin(rule.id, next);
}

void BuiltinCalloutEdits::toggleEvent(const CatalogRule &rule, bool on)
{
    // Unmuting clears the key whole, its rewording included.
    if (on) {
        // When the role has its own override only that key is cleared; the one for every role
        // stays and is what shows next.
        m_provider.stageBuiltin(resolvedKey(rule), BuiltinOverride{});
        return;
    }
    m_dialogs.chooseScope(kCalloutsMuteAction, humanizeRuleId(rule.id), m_role)
        .then(this, [this, rule](std::optional<CalloutScope> scope) {
            if (!scope)
                return;
            const QString key = keyFor(rule, *scope);
            // Starts from an empty override and carries over only the text stored under the chosen
            // key, which need not be the key on display.
            BuiltinOverride next;
            next.enabled = false;
            next.text = copyOf(key).text;
            m_provider.stageBuiltin(key, next);
        });
}

void BuiltinCalloutEdits::resetEvent(const CatalogRule &rule)
{
    // Clears only the key in effect, so resetting a role's override can bring the one for every
    // role into view.
    m_provider.stageBuiltin(resolvedKey(rule), BuiltinOverride{});
}

void BuiltinCalloutEdits::editTextEvent(const CatalogRule &rule)
{
    // The dialog starts from the words in effect for the selected role, or the catalog's when that
    // override has none.
    const std::optional<BuiltinOverride> shown = resolveEvent(rule).override;
    const QString current = shown && shown->text ? *shown->text : rule.text;
    m_dialogs.reword(rule, current).then(this, [this, rule, current](std::optional<QString> text) {
        if (!text || *text == current)
            return;
        // The words are captured by the second continuation, which runs after this one has
        // returned. Dismissing the scope question discards them.
        const QString words = *text;
        m_dialogs.chooseScope(kCalloutsRewordAction, humanizeRuleId(rule.id), m_role)
            .then(this, [this, rule, words](std::optional<CalloutScope> scope) {
                if (!scope)
                    return;
                const QString key = keyFor(rule, *scope);
                BuiltinOverride next;
                // Keeps the mute state of the chosen key, so rewording a muted event does not
                // unmute it. If that is unset and the words match the catalog, the staged override
                // is empty.
                next.enabled = copyOf(key).enabled;
                next.text = builtinUnlessDefault(words, std::optional<QString>(rule.text));
                m_provider.stageBuiltin(key, next);
            });
    });
}

} // namespace kestrevan
