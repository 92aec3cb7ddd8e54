#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

namespace kestrevan {

class OrderedJsonObject;
class OrderedJsonArray;

// What a decoded QJsonObject forgets about its text: the document order of every object's
// members (QJsonObject sorts them) and which numbers were written as reals (Qt holds "3.0" as the
// integer 3). Built once from the raw text and handed to readers beside the decoded value.
//
// An index is a light view into one shared table: copies are cheap, and the index of a nested
// value shares its parent's table. An empty index knows nothing; readers then fall back to what
// the decoded value holds (sorted keys, Qt's own number kinds).
class JsonOrderIndex {
public:
    JsonOrderIndex() = default;
    // The index of a JSON text's top-level object or array. Empty when the text is not one (a
    // scalar, or a text that breaks off or nests deeper than Qt reads).
    static JsonOrderIndex fromJson(const QByteArray &json);

    bool isEmpty() const { return !m_table; }
    bool isObject() const;
    bool isArray() const;

    // The member names of this object in document order, a repeated name at its first place.
    // Empty for an array or an empty index.
    QStringList keys() const;
    // The keys of `object` (the decoded value this index describes) in document order; keys the
    // index does not know follow in the decoded (sorted) order, so none is ever lost.
    QStringList orderedKeys(const QJsonObject &object) const;

    // The index of a member's value or of an array element; empty when absent or a scalar. A
    // repeated name refers to its last value, the one Qt keeps.
    JsonOrderIndex member(QStringView key) const;
    JsonOrderIndex at(qsizetype i) const;

    // Whether the member or element is a number written with a fraction or an exponent ("3.0",
    // "1e2"): a real, even where Qt holds it as an integer.
    bool isReal(QStringView key) const;
    bool isReal(qsizetype i) const;

    struct Table; // defined where the index is built

private:
    friend struct JsonOrderConversion;

    JsonOrderIndex(std::shared_ptr<const Table> table, qint32 node) : m_table(std::move(table)), m_node(node)
    {
    }
    // Position of `key` among this object's members, or -1.
    qsizetype position(QStringView key) const;
    // The member or element at a position: its index, and whether it is a real.
    JsonOrderIndex childAt(qsizetype position) const;
    bool realAt(qsizetype position) const;

    std::shared_ptr<const Table> m_table;
    qint32 m_node = -1;
};

// A decoded value as ordered JSON: members in the order the index gives, at every depth; numbers
// written as reals stay reals (`JsonDecimal`), integers stay exact 64-bit integers. With an empty
// index the members come in sorted order. For holding raw server values and writing them back as
// they were sent.
OrderedJsonObject toOrderedJson(const QJsonObject &object, const JsonOrderIndex &order);
OrderedJsonArray toOrderedJson(const QJsonArray &array, const JsonOrderIndex &order);
// One decoded value of any kind written the same way: `order` is the value's own index (of an
// object or array), `writtenAsReal` whether a number was written as a real.
void insertOrderedJson(OrderedJsonObject &out, const QString &key, const QJsonValue &value,
                       const JsonOrderIndex &order, bool writtenAsReal);
void appendOrderedJson(OrderedJsonArray &out, const QJsonValue &value, const JsonOrderIndex &order,
                       bool writtenAsReal);

// The member names of the top-level object of a JSON text, in document order (a repeated name
// counts at its first place). Empty when the text is not a JSON object. For rules that depend on
// document order, which QJsonObject does not keep.
QStringList jsonObjectKeysInOrder(const QByteArray &json);

} // namespace kestrevan
