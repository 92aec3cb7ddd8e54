#pragma once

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

// A JSON object that keeps its members in insertion order when written. QJsonObject sorts its
// keys, so outputs whose key order is fixed are built with this instead.
class OrderedJsonObject {
public:
    // Appends a member; a key inserted again replaces the value in its first position.
    OrderedJsonObject &insert(const QString &key, const QJsonValue &value);
    OrderedJsonObject &insert(const QString &key, const OrderedJsonObject &value);
    OrderedJsonObject &insert(const QString &key, const OrderedJsonArray &value);

    bool contains(const QString &key) const;
    QStringList keys() const; // in order
    qsizetype size() const { return qsizetype(m_members.size()); }

    QByteArray toJson(QJsonDocument::JsonFormat format = QJsonDocument::Compact) const;
    // The same members as a QJsonObject (sorted keys: order is lost).
    QJsonObject toJsonObject() const;

private:
    friend class OrderedJsonArray;
    using Node = std::variant<QJsonValue, OrderedJsonObject, OrderedJsonArray>;
    void put(const QString &key, Node node);
    void write(QByteArray &out, bool indented, int depth) const;

    std::vector<std::pair<QString, Node>> m_members;
};

// A JSON array whose object items keep their member order.
class OrderedJsonArray {
public:
    OrderedJsonArray &append(const QJsonValue &value);
    OrderedJsonArray &append(const OrderedJsonObject &value);

    qsizetype size() const { return qsizetype(m_items.size()); }
    QByteArray toJson(QJsonDocument::JsonFormat format = QJsonDocument::Compact) const;
    QJsonArray toJsonArray() const;

private:
    friend class OrderedJsonObject;
    using Node = std::variant<QJsonValue, OrderedJsonObject>;
    void write(QByteArray &out, bool indented, int depth) const;

    std::vector<Node> m_items;
};

// The member names of the top-level object of a JSON text, in document order (a repeated name
// counts at its first place). Empty when the text is not a JSON object. For rules that depend on
// document order, which QJsonObject does not keep.
QStringList jsonObjectKeysInOrder(const QByteArray &json);

} // namespace kestrevan
