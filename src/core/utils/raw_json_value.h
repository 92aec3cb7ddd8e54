#pragma once

#include "core/utils/json_order_index.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <memory>

namespace kestrevan {

class OrderedJsonObject;

// A server value held exactly as received, of any kind, to be handed on or written back
// unchanged: objects keep their member order at every depth, integers stay exact 64-bit
// integers, and a number written as a real ("3.0") stays a real. Readers get the decoded value
// with its JsonOrderIndex, as every order-aware reader takes them.
//
// An immutable, implicitly shared value: copies share one payload, so a holder can tell by
// isSharedWith that a value it kept was not replaced.
class RawJsonValue {
public:
    RawJsonValue() = default; // none
    // `value` with the index of its own text (for an object or array) and whether a number was
    // written as a real. Undefined and null are none.
    static RawJsonValue of(const QJsonValue &value, const JsonOrderIndex &order = {},
                           bool writtenAsReal = false);
    // The member `key` of `object`, whose index is `order`.
    static RawJsonValue member(const QJsonObject &object, const QString &key, const JsonOrderIndex &order);

    bool isNone() const { return !m_d; }
    // Undefined when none.
    QJsonValue value() const;
    // The index of an object or array value; empty otherwise.
    JsonOrderIndex order() const;
    bool isWrittenAsReal() const { return m_d && m_d->writtenAsReal; }

    // Adds the value under `key` as it was received; none is written as null.
    void writeTo(OrderedJsonObject &json, const QString &key) const;
    // Compact JSON text; "null" for none.
    QByteArray toJson() const;

    bool isSharedWith(const RawJsonValue &other) const { return m_d == other.m_d; }
    // The same JSON text: kind, member order and number form included.
    friend bool operator==(const RawJsonValue &a, const RawJsonValue &b);

private:
    struct Data {
        QJsonValue value;
        JsonOrderIndex order;
        bool writtenAsReal = false;
    };
    std::shared_ptr<const Data> m_d;
};

} // namespace kestrevan
