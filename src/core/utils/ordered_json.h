#pragma once

#include "core/utils/json_order_index.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

namespace kestrevan {

class OrderedJsonArray;

// A floating-point number that is always written with a fraction part ("12.0", not "12"). Qt's
// writer drops the fraction of a whole double, so outputs with a fixed number format use this.
class JsonDecimal {
public:
    // Rounded half away from zero to `digits` fraction digits and written with exactly that many:
    // fixed(12, 1) is "12.0", fixed(2.25, 1) is "2.3", fixed(0.5, 3) is "0.500".
    static JsonDecimal fixed(double value, int digits);
    // Written as the shortest text that reads back as `value`, with at least one fraction digit:
    // 12 is "12.0", 0.125 is "0.125", 2400.75 is "2400.75".
    static JsonDecimal shortest(double value);

    // The value as written (after rounding).
    double value() const { return m_value; }
    // The JSON text; "null" for a value that is not finite, which JSON cannot hold.
    QByteArray text() const;

    bool operator==(const JsonDecimal &other) const = default;

private:
    JsonDecimal(double value, int digits) : m_value(value), m_digits(digits) {}

    double m_value = 0;
    int m_digits = -1; // -1: shortest
};

// A JSON object that keeps its members in insertion order when written. QJsonObject sorts its
// keys, so outputs whose key order is fixed are built with this instead.
class OrderedJsonObject {
public:
    // Appends a member; a key inserted again replaces the value in its first position.
    OrderedJsonObject &insert(const QString &key, const QJsonValue &value);
    OrderedJsonObject &insert(const QString &key, const OrderedJsonObject &value);
    OrderedJsonObject &insert(const QString &key, const OrderedJsonArray &value);
    OrderedJsonObject &insert(const QString &key, const JsonDecimal &value);

    bool contains(const QString &key) const;
    QStringList keys() const; // in order
    qsizetype size() const { return qsizetype(m_members.size()); }
    bool isEmpty() const { return m_members.empty(); }
    // The member as a plain JSON value (nested order is lost, decimals become doubles);
    // undefined when absent.
    QJsonValue value(const QString &key) const;

    // Compact, or indented by four spaces with a final newline (as QJsonDocument writes).
    QByteArray toJson(QJsonDocument::JsonFormat format = QJsonDocument::Compact) const;
    // One member or element per line, indented by `indent` spaces per level, ": " after each key,
    // empty objects and lists as "{}" and "[]", no newline after the closing brace.
    QByteArray toPrettyJson(int indent = 2) const;
    // The same members as a QJsonObject (sorted keys: order is lost).
    QJsonObject toJsonObject() const;

private:
    friend class OrderedJsonArray;
    using Node = std::variant<QJsonValue, OrderedJsonObject, OrderedJsonArray, JsonDecimal>;
    void put(const QString &key, Node node);
    void write(QByteArray &out, int indent, int depth) const;
    // Over the nodes of objects and arrays alike.
    template <typename Variant> static void writeNode(QByteArray &out, const Variant &node, int indent, int depth);
    template <typename Variant> static QJsonValue plainValue(const Variant &node);

    std::vector<std::pair<QString, Node>> m_members;
};

// A JSON array whose object items (at any depth) keep their member order.
class OrderedJsonArray {
public:
    OrderedJsonArray &append(const QJsonValue &value);
    OrderedJsonArray &append(const OrderedJsonObject &value);
    OrderedJsonArray &append(const JsonDecimal &value);
    OrderedJsonArray &append(const OrderedJsonArray &value);

    qsizetype size() const { return qsizetype(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    QByteArray toJson(QJsonDocument::JsonFormat format = QJsonDocument::Compact) const;
    QJsonArray toJsonArray() const;

private:
    friend class OrderedJsonObject;
    using Node = std::variant<QJsonValue, OrderedJsonObject, JsonDecimal, OrderedJsonArray>;
    void write(QByteArray &out, int indent, int depth) const;

    std::vector<Node> m_items;
};

} // namespace kestrevan
