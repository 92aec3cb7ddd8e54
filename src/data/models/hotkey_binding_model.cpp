/*
 * Holds the hotkeys bound to the role slots and converts them to JSON, to display tokens and to
 * hash values. A model keeps a list of slot and hotkey pairs with each slot at most once, and
 * changes are made on a copy. Reading accepts just the known slots, in a fixed order. Equality and
 * hashing ignore the order of modifiers and of slots, and must be changed together.
 */
#include "data/models/hotkey_binding_model.h"

#include "core/utils/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <stdexcept>

namespace kestrevan {

namespace {

const QString kBindingsKey = QStringLiteral("hotkey_bindings");
const QString kModifiersKey = QStringLiteral("modifiers");
const QString kKeyKey = QStringLiteral("key");
// The slots that are read from JSON and given defaults, in the order the bindings are stored.
const QStringList kSlots = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                            QStringLiteral("4"), QStringLiteral("5")};

// The text form of a list item, as a loosely typed reader would print it.
QString itemText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // Whole numbers print without a fraction, so 5.0 gives "5". Others get up to 17
        // significant digits, enough to restore the same double: 2.5 gives "2.5".
        const double d = value.toDouble();
        const qint64 whole = qint64(d);
        return double(whole) == d ? QString::number(whole) : QString::number(d, 'g', 17);
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

// Puts the modifiers before the key. A QJsonObject could not keep that order, since it sorts its
// keys.
OrderedJsonObject orderedHotkey(const SingleHotkey &hotkey)
{
    return OrderedJsonObject()
        .insert(kModifiersKey, QJsonArray::fromStringList(hotkey.modifiers()))
        .insert(kKeyKey, hotkey.key());
}

} // namespace

// Lower-cases everything, so "Ctrl" and "ctrl" give equal hotkeys. Modifiers that are not a list
// count as none, and a missing or null key becomes an empty text. A key of another kind throws.
SingleHotkey SingleHotkey::fromJson(const QJsonObject &json)
{
    QStringList modifiers;
    const QJsonValue rawModifiers = json.value(kModifiersKey);
    if (rawModifiers.isArray()) {
        for (const QJsonValue &item : rawModifiers.toArray())
            modifiers.append(itemText(item).toLower());
    }
    const QJsonValue rawKey = json.value(kKeyKey);
    QString key;
    if (rawKey.isString())
        key = rawKey.toString().toLower();
    else if (!rawKey.isNull() && !rawKey.isUndefined())
        throw std::invalid_argument("hotkey \"key\" must be a text");
    return SingleHotkey(std::move(modifiers), std::move(key));
}

QJsonObject SingleHotkey::toJson() const
{
    return QJsonObject{{kModifiersKey, QJsonArray::fromStringList(m_modifiers)}, {kKeyKey, m_key}};
}

QStringList SingleHotkey::toDisplayTokens() const
{
    QStringList tokens;
    for (const QString &modifier : m_modifiers) {
        const QString lower = modifier.toLower();
        // Command is grabbed as Control on this platform: show the key that is pressed.
        if (lower == QLatin1String("cmd") || lower == QLatin1String("meta"))
            tokens.append(QStringLiteral("Ctrl"));
        else if (lower == QLatin1String("shift"))
            tokens.append(QStringLiteral("\u21E7"));
        else if (lower == QLatin1String("ctrl"))
            tokens.append(QStringLiteral("\u2303"));
        else if (lower == QLatin1String("alt"))
            tokens.append(QStringLiteral("\u2325"));
        else
            tokens.append(modifier.toUpper());
    }
    tokens.append(m_key.toUpper());
    return tokens;
}

QStringList SingleHotkey::sortedModifiers() const
{
    // Sorts a copy, because the stored order is what toDisplayTokens shows.
    QStringList sorted = m_modifiers;
    sorted.sort();
    return sorted;
}

// Sorted lists, not "every modifier of one occurs in the other": that test is not symmetric
// when a list repeats a name.
bool operator==(const SingleHotkey &a, const SingleHotkey &b)
{
    // "ctrl", "shift" equals "shift", "ctrl", but "ctrl", "ctrl", "shift" differs from "ctrl",
    // "shift", "shift".
    return a.m_key == b.m_key && a.sortedModifiers() == b.sortedModifiers();
}

size_t qHash(const SingleHotkey &hotkey, size_t seed) noexcept
{
    // Hashes the sorted modifiers, as equality compares them; using the stored order would give
    // equal hotkeys different hashes and break lookups in a QHash or QSet.
    return qHashMulti(seed, hotkey.m_key, hotkey.sortedModifiers());
}

HotkeyBindingModel::HotkeyBindingModel(const QList<Binding> &bindings)
{
    // Adding one by one keeps slots unique. For a repeated slot the last hotkey wins at the first
    // one's place: "1", "2", "1" leaves two bindings, "1" then "2".
    for (const Binding &binding : bindings)
        *this = copyWithBinding(binding.first, binding.second);
}

HotkeyBindingModel HotkeyBindingModel::defaultBindings()
{
    HotkeyBindingModel model;
    // Each slot's key is its own digit, so slot "3" gets ctrl, shift and 3. Appending directly is
    // enough here as the slots are distinct.
    for (const QString &slot : kSlots)
        model.m_bindings.append(
            {slot, SingleHotkey({QStringLiteral("ctrl"), QStringLiteral("shift")}, slot)});
    return model;
}

HotkeyBindingModel HotkeyBindingModel::fromJson(const QJsonObject &json)
{
    HotkeyBindingModel model;
    const QJsonValue raw = json.value(kBindingsKey);
    if (!raw.isObject())
        return model;
    const QJsonObject bindings = raw.toObject();
    // Walks the known slots, not the JSON's keys, so a slot "6" is dropped and the order is fixed.
    // A slot whose value is no object stays unbound, but an exception from a bad "key" inside one
    // passes through to the caller.
    for (const QString &slot : kSlots) {
        const QJsonValue value = bindings.value(slot);
        if (value.isObject())
            model.m_bindings.append({slot, SingleHotkey::fromJson(value.toObject())});
    }
    return model;
}

QJsonObject HotkeyBindingModel::toJson() const
{
    QJsonObject bindings;
    for (const Binding &binding : m_bindings)
        bindings.insert(binding.first, binding.second.toJson());
    return QJsonObject{{kBindingsKey, bindings}};
}

// The text counterpart of toJson: slots keep the order of the binding list, and each hotkey its
// modifiers first.
QByteArray HotkeyBindingModel::toJsonText() const
{
    OrderedJsonObject bindings;
    for (const Binding &binding : m_bindings)
        bindings.insert(binding.first, orderedHotkey(binding.second));
    return OrderedJsonObject().insert(kBindingsKey, bindings).toJson();
}

// The model itself stays unchanged. A slot already bound is replaced where it stands, a new one
// goes to the end; the constructor depends on this to avoid duplicates.
HotkeyBindingModel HotkeyBindingModel::copyWithBinding(const QString &slot, const SingleHotkey &hotkey) const
{
    HotkeyBindingModel copy = *this;
    for (Binding &binding : copy.m_bindings) {
        if (binding.first == slot) {
            binding.second = hotkey;
            return copy;
        }
    }
    copy.m_bindings.append({slot, hotkey});
    return copy;
}

std::optional<SingleHotkey> HotkeyBindingModel::binding(const QString &slot) const
{
    for (const Binding &binding : m_bindings) {
        if (binding.first == slot)
            return binding.second;
    }
    return std::nullopt;
}

bool operator==(const HotkeyBindingModel &a, const HotkeyBindingModel &b)
{
    // With equal sizes and unique slots, finding each of a's slots in b with the same hotkey is
    // enough; no second pass from b to a is needed.
    if (a.m_bindings.size() != b.m_bindings.size())
        return false;
    return std::all_of(a.m_bindings.cbegin(), a.m_bindings.cend(),
                       [&](const HotkeyBindingModel::Binding &binding) {
                           const auto other = b.binding(binding.first);
                           return other && *other == binding.second;
                       });
}

size_t qHash(const HotkeyBindingModel &model, size_t seed) noexcept
{
    // A sorted copy, since models that differ only in slot order compare equal and so must hash
    // alike. The model's own order is untouched.
    QList<HotkeyBindingModel::Binding> sorted = model.bindings();
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    size_t hash = seed;
    for (const auto &binding : sorted)
        hash = qHashMulti(hash, binding.first, binding.second);
    return hash;
}

} // namespace kestrevan
