#pragma once

#include "data/models/coach_callouts.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrevan {

class CoachCalloutsProvider;

// Which roles a change to an "All Roles" event rule applies to.
enum class CalloutScope { ThisRole, AllRoles };

// The questions the built-in edits ask the user. Each answers none when dismissed.
class BuiltinEditDialogs {
public:
    virtual ~BuiltinEditDialogs() = default;

    // The minutes-and-seconds wheels, from `seconds`.
    virtual QFuture<std::optional<int>> pickTime(const QString &title, int seconds, int maxMinutes) = 0;
    // The threshold typed, read as an integer; none when it is not one.
    virtual QFuture<std::optional<int>> askThreshold(const CatalogRule &rule, int current) = 0;
    // New words, or the catalog's words for "Use default".
    virtual QFuture<std::optional<QString>> reword(const CatalogRule &rule, const QString &current) = 0;
    // `action` is "Mute" or "Reword"; `roleLabel` the selected role.
    virtual QFuture<std::optional<CalloutScope>> chooseScope(const QString &action, const QString &ruleName,
                                                             const QString &roleLabel) = 0;
};

// The edits of the built-in callouts tab: each turns one user action into a change staged in the
// provider; nothing is written until the user saves. A copy of the key's effective override
// (staged, else saved) is taken and only the field the edit changes is replaced; a field set back
// to the catalog's value is cleared, so going back to what is saved leaves nothing staged.
class BuiltinCalloutEdits final : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxTimeSeconds = 5400;
    static constexpr int kCountdownMaxTimeSeconds = 90;
    static constexpr int kHoldMaxMinutes = 10;
    static constexpr int kMaxThreshold = 99999;
    static inline const QString kAllRolesLabel = QStringLiteral("All Roles");

    BuiltinCalloutEdits(CoachCalloutsProvider &provider, BuiltinEditDialogs &dialogs, QObject *parent = nullptr);

    // The roles the tab offers, as the catalog labels them.
    static QStringList roleLabels();
    // "Carry" -> "carry", ..., "All Roles" and anything else -> "all".
    static QString roleKey(const QString &label);
    // The selected role's label, "Carry" at first.
    const QString &role() const { return m_role; }
    void setRole(const QString &label) { m_role = label; }
    QString roleKey() const { return roleKey(m_role); }
    // Rules are loaded and the coach keeps overrides per role.
    bool scopeSupported() const;
    // "<role key>:<rule id>".
    QString scopedKey(const CatalogRule &rule) const;

    struct ResolvedEvent {
        std::optional<BuiltinOverride> override;
        bool scoped = false;
    };
    // The override an "All Roles" event rule shows for the selected role: the role's own when it
    // changes anything, else the one for every role.
    ResolvedEvent resolveEvent(const CatalogRule &rule) const;

    // Up to 90 s for countdown rules, 90:00 for the others.
    static int timeLimit(const CatalogRule &rule);
    // The trimmed text as an integer; none when it is not one.
    static std::optional<int> parseThreshold(const QString &text);

    void reset(const QString &key);
    void toggle(const CatalogRule &rule, bool on);
    void editTime(const CatalogRule &rule);
    void setTime(const CatalogRule &rule, int seconds);
    void nudge(const CatalogRule &rule, int step);
    void editHold(const CatalogRule &rule);
    void setHold(const CatalogRule &rule, int seconds);
    void editThreshold(const CatalogRule &rule);
    void setThreshold(const CatalogRule &rule, int value);
    void editText(const CatalogRule &rule);
    void setText(const CatalogRule &rule, const QString &text);

    // "All Roles" event rules, with a key per action.
    void toggleEvent(const CatalogRule &rule, bool on);
    void resetEvent(const CatalogRule &rule);
    void editTextEvent(const CatalogRule &rule);

private:
    BuiltinOverride copyOf(const QString &key) const;
    QString resolvedKey(const CatalogRule &rule) const;
    QString keyFor(const CatalogRule &rule, CalloutScope scope) const;
    int currentTime(const CatalogRule &rule) const;
    int currentHold(const CatalogRule &rule) const;
    int currentThreshold(const CatalogRule &rule) const;

    CoachCalloutsProvider &m_provider;
    BuiltinEditDialogs &m_dialogs;
    QString m_role = QStringLiteral("Carry");
};

} // namespace kestrevan
