#pragma once

#include <QJsonValue>
#include <QString>

#include <variant>

namespace kestrevan {

class OrderedJsonObject;

// A JSON number in the form it was received: an exact 64-bit integer or a real. It is written
// back in that form, so a value sent as 3 stays 3 and one sent as 2.5 or 3.0 stays a real.
class JsonNumber {
public:
    JsonNumber() = default; // the integer 0
    static JsonNumber integer(qint64 value) { return JsonNumber(value); }
    static JsonNumber real(double value) { return JsonNumber(value); }
    // A decoded JSON number (anything else gives the integer 0). Qt holds a whole real such as
    // 3.0 as an integer, so `writtenAsReal` (from the text's JsonOrderIndex) says what it was.
    static JsonNumber fromJson(const QJsonValue &value, bool writtenAsReal = false);

    bool isInteger() const { return std::holds_alternative<qint64>(m_value); }
    // A real truncated toward zero; 0 when it lies outside the 64-bit range.
    qint64 toInteger() const;
    double toDouble() const;

    // Adds the number under `key`: an integer as an integer, a real with a fraction part.
    void writeTo(OrderedJsonObject &json, const QString &key) const;

    // The same form and the same value: the integer 3 is not the real 3.0.
    bool operator==(const JsonNumber &other) const = default;

private:
    explicit JsonNumber(qint64 value) : m_value(value) {}
    explicit JsonNumber(double value) : m_value(value) {}

    std::variant<qint64, double> m_value = qint64(0);
};

} // namespace kestrevan
