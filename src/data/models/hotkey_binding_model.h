#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace kestrevan {

// One system-wide shortcut: modifier names ("ctrl", "shift", "alt", "cmd"; "meta" means "cmd")
// and a key, both lower case when read from JSON.
class SingleHotkey {
public:
    SingleHotkey() = default;
    SingleHotkey(QStringList modifiers, QString key)
        : m_modifiers(std::move(modifiers)), m_key(std::move(key))
    {
    }

    const QStringList &modifiers() const { return m_modifiers; }
    const QString &key() const { return m_key; }

    // {"modifiers": [...], "key": "..."}. Modifiers that are not a list read as none; every item's
    // text form is kept, lower-cased. An absent or null key is empty; a key of another type
    // throws std::invalid_argument.
    static SingleHotkey fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // Key-cap texts: one per modifier in order ("Ctrl" for cmd and meta, ⇧ ⌃ ⌥, or the name
    // upper-cased), then the key upper-cased.
    QStringList toDisplayTokens() const;

    // Same key and the same modifiers in any order.
    friend bool operator==(const SingleHotkey &a, const SingleHotkey &b);

private:
    friend size_t qHash(const SingleHotkey &hotkey, size_t seed) noexcept;
    QStringList sortedModifiers() const;

    QStringList m_modifiers;
    QString m_key;
};

size_t qHash(const SingleHotkey &hotkey, size_t seed = 0) noexcept;

// The role hotkeys: position slots "1".."5" to shortcuts, in insertion order. A slot may be
// missing.
class HotkeyBindingModel {
public:
    using Binding = std::pair<QString, SingleHotkey>;

    HotkeyBindingModel() = default;
    // A later binding for a slot already given replaces it in place.
    explicit HotkeyBindingModel(const QList<Binding> &bindings);

    // Slots "1".."5", slot N being Ctrl+Shift+N.
    static HotkeyBindingModel defaultBindings();

    // {"hotkey_bindings": {slot: hotkey}}: only slots "1".."5" whose value is an object are read,
    // in that order; anything else is ignored. Throws as SingleHotkey::fromJson does.
    static HotkeyBindingModel fromJson(const QJsonObject &json);
    // The same shape. QJsonObject sorts members; toJsonText() keeps the slot and member order.
    QJsonObject toJson() const;
    QByteArray toJsonText() const;

    // A copy in which `slot` holds `hotkey`: an existing slot keeps its place, a new one goes last.
    HotkeyBindingModel copyWithBinding(const QString &slot, const SingleHotkey &hotkey) const;

    const QList<Binding> &bindings() const { return m_bindings; }
    std::optional<SingleHotkey> binding(const QString &slot) const;

    // Same slots with equal hotkeys, whatever the order they were added in.
    friend bool operator==(const HotkeyBindingModel &a, const HotkeyBindingModel &b);

private:
    QList<Binding> m_bindings;
};

size_t qHash(const HotkeyBindingModel &model, size_t seed = 0) noexcept;

} // namespace kestrevan
