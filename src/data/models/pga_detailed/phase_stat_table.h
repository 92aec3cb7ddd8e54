#pragma once

#include "core/utils/ordered_json.h"
#include "data/models/pga_detailed/match_phase.h"
#include "data/models/pga_detailed/pga_read_modes.h"
#include "data/models/pga_detailed/phase_value_readers.h"
#include "data/models/strict_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QString>

#include <algorithm>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

namespace kestrevan::pga {

// A role's phase statistics as one table: a row per statistic with its field, JSON key, phase
// and kind. The same table drives the reader and the writer, so every key read is written back.
//
//     constexpr StatField<CarryPhaseStats> kCarryFields[] = {
//         text<&CarryPhaseStats::laneResult>("lane_result"),
//         integer<&CarryPhaseStats::lh10>("lh_10"),
//         real<&CarryPhaseStats::gpmDiff010>("gpm_diff", MatchPhase::Minutes0To10),
//         ...
//     };
//     stats = readStatFields<CarryPhaseStats>(kCarryFields, json, phase);
//     return writeStatFields(*this, kCarryFields, phase);
template <typename Stats> struct StatField {
    QLatin1StringView key;
    QLatin1StringView parent;        // not empty: the key lives in this object member
    std::optional<MatchPhase> phase; // set: read and written only in that phase
    void (*read)(Stats &stats, const QJsonObject &holder, const QString &key);
    // Adds the field under `key` unless it is null; says whether it did.
    bool (*write)(const Stats &stats, OrderedJsonObject &json, const QString &key);
};

// The kinds of statistic: how a field is read from its member and written back. A field is
// std::optional, null when the key is absent, null or of another phase, except where noted.
namespace stat_kind {

// An integer through _toInt: the integer part of a number.
struct Integer {
    static void read(std::optional<qint64> &field, const QJsonObject &json, const QString &key)
    {
        field = _toInt(json, key);
    }
    static bool write(const std::optional<qint64> &field, OrderedJsonObject &json, const QString &key)
    {
        if (field)
            json.insert(key, QJsonValue(*field));
        return field.has_value();
    }
};

// A real through _toDouble: an integer becomes a real; written with a fraction part.
struct Real {
    static void read(std::optional<double> &field, const QJsonObject &json, const QString &key)
    {
        field = _toDouble(json, key);
    }
    static bool write(const std::optional<double> &field, OrderedJsonObject &json, const QString &key)
    {
        if (field)
            json.insert(key, JsonDecimal::shortest(*field));
        return field.has_value();
    }
};

// A text; another type fails.
struct Text {
    static void read(std::optional<QString> &field, const QJsonObject &json, const QString &key)
    {
        field = strict::optionalString(json, key);
    }
    static bool write(const std::optional<QString> &field, OrderedJsonObject &json, const QString &key)
    {
        if (field)
            json.insert(key, *field);
        return field.has_value();
    }
};

// A nested value class T (T::fromJson(object), T::toJson()) written with its own writer.
struct Nested {
    template <typename T> static bool write(const std::optional<T> &field, OrderedJsonObject &json, const QString &key)
    {
        if (field)
            json.insert(key, field->toJson());
        return field.has_value();
    }
};

// A nested object; another type fails.
struct Object : Nested {
    template <typename T> static void read(std::optional<T> &field, const QJsonObject &json, const QString &key)
    {
        const std::optional<QJsonObject> object = strict::optionalObject(json, key);
        field = object ? std::optional<T>(T::fromJson(*object)) : std::nullopt;
    }
};

// A nested object; any other value gives null.
struct ObjectOrNull : Nested {
    template <typename T> static void read(std::optional<T> &field, const QJsonObject &json, const QString &key)
    {
        const std::optional<QJsonObject> object = objectOrNothing(json.value(key));
        field = object ? std::optional<T>(T::fromJson(*object)) : std::nullopt;
    }
};

// A nested object read from any present value through _asStringMap: a value that is not an
// object reads as an empty object.
struct AnyAsObject : Nested {
    template <typename T> static void read(std::optional<T> &field, const QJsonObject &json, const QString &key)
    {
        const QJsonValue value = json.value(key);
        field = value.isUndefined() || value.isNull() ? std::nullopt
                                                      : std::optional<T>(T::fromJson(_asStringMap(value)));
    }
};

// A raw object through _asMap (never null: empty for anything else or an object holding
// "Empty"); written as read, only when not empty.
struct Map {
    static void read(QJsonObject &field, const QJsonObject &json, const QString &key) { field = _asMap(json.value(key)); }
    static bool write(const QJsonObject &field, OrderedJsonObject &json, const QString &key)
    {
        if (!field.isEmpty())
            json.insert(key, toOrderedJson(field, JsonOrderIndex()));
        return !field.isEmpty();
    }
};

// A raw array stored unchanged (never null: empty when absent or null; another type fails);
// written only when not empty.
struct Array {
    static void read(QJsonArray &field, const QJsonObject &json, const QString &key) { field = readArray(json, key); }
    static bool write(const QJsonArray &field, OrderedJsonObject &json, const QString &key)
    {
        if (!field.isEmpty())
            json.insert(key, toOrderedJson(field, JsonOrderIndex()));
        return !field.isEmpty();
    }
};

} // namespace stat_kind

namespace stat_table_detail {

template <auto Field> struct FieldOf;
template <typename Owner, typename Value, Value Owner::*Field> struct FieldOf<Field> {
    using Stats = Owner;
};

} // namespace stat_table_detail

// A row of kind `Kind` for `Field`; `phase` binds it to one phase, `parent` places it inside an
// object member.
template <typename Kind, auto Field, typename Stats = typename stat_table_detail::FieldOf<Field>::Stats>
constexpr StatField<Stats> statField(const char *key, std::optional<MatchPhase> phase = std::nullopt,
                                     const char *parent = "")
{
    return {QLatin1StringView(key), QLatin1StringView(parent), phase,
            [](Stats &stats, const QJsonObject &json, const QString &k) { Kind::read(stats.*Field, json, k); },
            [](const Stats &stats, OrderedJsonObject &json, const QString &k) {
                return Kind::write(stats.*Field, json, k);
            }};
}

template <auto Field> constexpr auto integer(const char *key, std::optional<MatchPhase> phase = std::nullopt)
{
    return statField<stat_kind::Integer, Field>(key, phase);
}
template <auto Field> constexpr auto real(const char *key, std::optional<MatchPhase> phase = std::nullopt)
{
    return statField<stat_kind::Real, Field>(key, phase);
}
template <auto Field> constexpr auto text(const char *key, std::optional<MatchPhase> phase = std::nullopt)
{
    return statField<stat_kind::Text, Field>(key, phase);
}
template <auto Field> constexpr auto object(const char *key, std::optional<MatchPhase> phase = std::nullopt)
{
    return statField<stat_kind::Object, Field>(key, phase);
}
template <auto Field> constexpr auto objectOrNull(const char *key, std::optional<MatchPhase> phase = std::nullopt)
{
    return statField<stat_kind::ObjectOrNull, Field>(key, phase);
}
template <auto Field> constexpr auto anyAsObject(const char *key, std::optional<MatchPhase> phase = std::nullopt)
{
    return statField<stat_kind::AnyAsObject, Field>(key, phase);
}
template <auto Field> constexpr auto map(const char *key, std::optional<MatchPhase> phase = std::nullopt)
{
    return statField<stat_kind::Map, Field>(key, phase);
}
template <auto Field> constexpr auto array(const char *key, std::optional<MatchPhase> phase = std::nullopt)
{
    return statField<stat_kind::Array, Field>(key, phase);
}
// An integer inside the object member `parent` (an object or null; another type fails). The
// parent is written only when one of its fields is.
template <auto Field> constexpr auto integerIn(const char *parent, const char *key)
{
    return statField<stat_kind::Integer, Field>(key, std::nullopt, parent);
}

namespace stat_table_detail {

inline bool servesPhase(std::optional<MatchPhase> rowPhase, std::optional<MatchPhase> phase)
{
    return !rowPhase || rowPhase == phase;
}

} // namespace stat_table_detail

// Reads every row that serves `phase` (no phase: only the rows bound to none).
template <typename Stats>
Stats readStatFields(std::type_identity_t<std::span<const StatField<Stats>>> table, const QJsonObject &json, std::optional<MatchPhase> phase)
{
    Stats stats;
    for (const StatField<Stats> &row : table) {
        if (!stat_table_detail::servesPhase(row.phase, phase))
            continue;
        const QJsonObject holder = row.parent.isEmpty() ? json : readObject(json, QString(row.parent));
        row.read(stats, holder, QString(row.key));
    }
    return stats;
}

// Writes every non-null row that serves `phase`, in table order.
template <typename Stats>
OrderedJsonObject writeStatFields(const Stats &stats, std::type_identity_t<std::span<const StatField<Stats>>> table,
                                  std::optional<MatchPhase> phase)
{
    OrderedJsonObject json;
    std::vector<std::pair<QString, OrderedJsonObject>> parents;
    for (const StatField<Stats> &row : table) {
        if (!stat_table_detail::servesPhase(row.phase, phase))
            continue;
        if (row.parent.isEmpty()) {
            row.write(stats, json, QString(row.key));
            continue;
        }
        const QString parentKey(row.parent);
        auto parent = std::find_if(parents.begin(), parents.end(),
                                   [&parentKey](const auto &entry) { return entry.first == parentKey; });
        if (parent == parents.end())
            parent = parents.insert(parents.end(), {parentKey, OrderedJsonObject()});
        // Inserting the parent again keeps its first place and takes the grown object.
        if (row.write(stats, parent->second, QString(row.key)))
            json.insert(parentKey, parent->second);
    }
    return json;
}

// A number of a nested value class (qint64 through _toInt, double through _toDouble): absent or
// null reads as 0, and it is always written, a double as a real.
//
//     constexpr ValueField<KdaInfo, qint64> kKdaFields[] = {{QLatin1StringView("kills"), &KdaInfo::kills}, ...};
//     return readValueFields(json, kKdaFields);
template <typename Value, typename Number> struct ValueField {
    QLatin1StringView key;
    Number Value::*member;
};

template <typename Value, typename Number, std::size_t N>
Value readValueFields(const QJsonObject &json, const ValueField<Value, Number> (&fields)[N])
{
    static_assert(std::is_same_v<Number, qint64> || std::is_same_v<Number, double>);
    Value value;
    for (const ValueField<Value, Number> &field : fields) {
        if constexpr (std::is_same_v<Number, qint64>)
            value.*field.member = _toInt(json, field.key).value_or(0);
        else
            value.*field.member = _toDouble(json, field.key).value_or(0.0);
    }
    return value;
}

template <typename Value, typename Number, std::size_t N>
OrderedJsonObject writeValueFields(const Value &value, const ValueField<Value, Number> (&fields)[N])
{
    OrderedJsonObject json;
    for (const ValueField<Value, Number> &field : fields) {
        if constexpr (std::is_same_v<Number, qint64>)
            json.insert(field.key, QJsonValue(value.*field.member));
        else
            json.insert(field.key, JsonDecimal::shortest(value.*field.member));
    }
    return json;
}

} // namespace kestrevan::pga
