#include "core/utils/ordered_json.h"

#include <QJsonArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>

namespace kestrevan {

namespace {

// `indent` is the number of spaces per level; 0 writes compact JSON.
void newline(QByteArray &out, int indent, int depth)
{
    if (indent <= 0)
        return;
    out += '\n';
    out += QByteArray(depth * indent, ' ');
}

// Text that JSON writes as it is: printable ASCII without quote or backslash.
bool isPlainText(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u > 0x7e || u == u'"' || u == u'\\')
            return false;
    }
    return true;
}

// Scalars go through Qt's own writer so numbers and escapes match QJsonDocument exactly; the
// forms that cannot differ (null, booleans, integers, plain ASCII text) are written directly,
// since a large report holds tens of thousands of them.
void writeScalar(QByteArray &out, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        out += "null";
        return;
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    case QJsonValue::Double:
        if (value.toVariant().typeId() == QMetaType::LongLong) {
            out += QByteArray::number(value.toInteger());
            return;
        }
        break;
    case QJsonValue::String: {
        const QString text = value.toString();
        if (isPlainText(text)) {
            out += '"';
            out += text.toLatin1();
            out += '"';
            return;
        }
        break;
    }
    default:
        break;
    }
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    out += wrapped.mid(1, wrapped.size() - 2);
}

void writeKey(QByteArray &out, const QString &key, int indent)
{
    writeScalar(out, QJsonValue(key));
    out += indent > 0 ? ": " : ":";
}

// The one shape of every object and list: items between `open` and `close`, separated by commas,
// one per line when indented; an empty one stays "{}" or "[]". `writeItem(it)` writes the item at
// `it` (with its key, for objects) at depth + 1.
template <typename Iterator, typename WriteItem>
void writeContainer(QByteArray &out, char open, char close, Iterator begin, Iterator end, int indent, int depth,
                    WriteItem writeItem)
{
    out += open;
    if (begin == end) {
        out += close;
        return;
    }
    for (Iterator it = begin; it != end; ++it) {
        if (it != begin)
            out += ',';
        newline(out, indent, depth + 1);
        writeItem(it);
    }
    newline(out, indent, depth);
    out += close;
}

void writeValue(QByteArray &out, const QJsonValue &value, int indent, int depth)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        writeContainer(out, '{', '}', object.constBegin(), object.constEnd(), indent, depth, [&](auto it) {
            writeKey(out, it.key(), indent);
            writeValue(out, it.value(), indent, depth + 1);
        });
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        writeContainer(out, '[', ']', array.constBegin(), array.constEnd(), indent, depth,
                       [&](auto it) { writeValue(out, *it, indent, depth + 1); });
    } else {
        writeScalar(out, value);
    }
}

// A whole document: compact, or indented by four spaces with a final newline, as Qt writes it.
// `writeRoot(out, indent)` writes the top-level container.
template <typename WriteRoot>
QByteArray documentText(QJsonDocument::JsonFormat format, WriteRoot writeRoot)
{
    QByteArray out;
    const bool indented = format == QJsonDocument::Indented;
    writeRoot(out, indented ? 4 : 0);
    if (indented)
        out += '\n';
    return out;
}

double roundHalfAwayFromZero(double value, int digits)
{
    const double scale = std::pow(10.0, digits);
    const double rounded = std::round(value * scale) / scale;
    return std::isfinite(rounded) ? rounded : value;
}

} // namespace

// ---------------------------------------------------------------------------------------------

JsonDecimal JsonDecimal::fixed(double value, int digits)
{
    digits = std::clamp(digits, 0, 17);
    double rounded = std::isfinite(value) ? roundHalfAwayFromZero(value, digits) : value;
    if (rounded == 0)
        rounded = 0; // no "-0.0"
    return JsonDecimal(rounded, digits);
}

JsonDecimal JsonDecimal::shortest(double value)
{
    return JsonDecimal(value == 0 ? 0.0 : value, -1);
}

QByteArray JsonDecimal::text() const
{
    if (!std::isfinite(m_value))
        return QByteArrayLiteral("null");
    char buffer[400];
    std::to_chars_result result;
    if (m_digits >= 0) {
        result = std::to_chars(buffer, buffer + sizeof buffer, m_value, std::chars_format::fixed, m_digits);
    } else {
        // Fixed notation reads best; past 1e21 it would spell out every digit.
        const auto format = std::abs(m_value) < 1e21 ? std::chars_format::fixed : std::chars_format::scientific;
        result = std::to_chars(buffer, buffer + sizeof buffer, m_value, format);
    }
    if (result.ec != std::errc())
        return QByteArrayLiteral("null");
    QByteArray text(buffer, qsizetype(result.ptr - buffer));
    if (m_digits == 0 || (m_digits < 0 && !text.contains('.') && !text.contains('e')))
        text += ".0";
    return text;
}

// ---------------------------------------------------------------------------------------------

void OrderedJsonObject::put(const QString &key, Node node)
{
    for (auto &member : m_members) {
        if (member.first == key) {
            member.second = std::move(node);
            return;
        }
    }
    m_members.emplace_back(key, std::move(node));
}

OrderedJsonObject &OrderedJsonObject::insert(const QString &key, const QJsonValue &value)
{
    put(key, Node(std::in_place_index<0>, value));
    return *this;
}

OrderedJsonObject &OrderedJsonObject::insert(const QString &key, const OrderedJsonObject &value)
{
    put(key, Node(std::in_place_index<1>, value));
    return *this;
}

OrderedJsonObject &OrderedJsonObject::insert(const QString &key, const OrderedJsonArray &value)
{
    put(key, Node(std::in_place_index<2>, value));
    return *this;
}

OrderedJsonObject &OrderedJsonObject::insert(const QString &key, const JsonDecimal &value)
{
    put(key, Node(std::in_place_index<3>, value));
    return *this;
}

template <typename Variant>
void OrderedJsonObject::writeNode(QByteArray &out, const Variant &node, int indent, int depth)
{
    std::visit(
        [&](const auto &item) {
            using Item = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<Item, QJsonValue>)
                writeValue(out, item, indent, depth);
            else if constexpr (std::is_same_v<Item, JsonDecimal>)
                out += item.text();
            else
                item.write(out, indent, depth);
        },
        node);
}

template <typename Variant>
QJsonValue OrderedJsonObject::plainValue(const Variant &node)
{
    return std::visit(
        [](const auto &item) -> QJsonValue {
            using Item = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<Item, QJsonValue>)
                return item;
            else if constexpr (std::is_same_v<Item, JsonDecimal>)
                return item.value();
            else if constexpr (std::is_same_v<Item, OrderedJsonObject>)
                return item.toJsonObject();
            else
                return item.toJsonArray();
        },
        node);
}

QJsonValue OrderedJsonObject::value(const QString &key) const
{
    for (const auto &[name, node] : m_members) {
        if (name == key)
            return plainValue(node);
    }
    return QJsonValue(QJsonValue::Undefined);
}

bool OrderedJsonObject::contains(const QString &key) const
{
    for (const auto &member : m_members)
        if (member.first == key)
            return true;
    return false;
}

QStringList OrderedJsonObject::keys() const
{
    QStringList result;
    for (const auto &member : m_members)
        result.append(member.first);
    return result;
}

void OrderedJsonObject::write(QByteArray &out, int indent, int depth) const
{
    writeContainer(out, '{', '}', m_members.cbegin(), m_members.cend(), indent, depth, [&](auto it) {
        writeKey(out, it->first, indent);
        writeNode(out, it->second, indent, depth + 1);
    });
}

QByteArray OrderedJsonObject::toJson(QJsonDocument::JsonFormat format) const
{
    return documentText(format, [this](QByteArray &out, int indent) { write(out, indent, 0); });
}

QByteArray OrderedJsonObject::toPrettyJson(int indent) const
{
    QByteArray out;
    write(out, std::max(indent, 1), 0);
    return out;
}

QJsonObject OrderedJsonObject::toJsonObject() const
{
    QJsonObject object;
    for (const auto &[key, node] : m_members)
        object.insert(key, plainValue(node));
    return object;
}

// ---------------------------------------------------------------------------------------------

OrderedJsonArray &OrderedJsonArray::append(const QJsonValue &value)
{
    m_items.emplace_back(std::in_place_index<0>, value);
    return *this;
}

OrderedJsonArray &OrderedJsonArray::append(const OrderedJsonObject &value)
{
    m_items.emplace_back(std::in_place_index<1>, value);
    return *this;
}

OrderedJsonArray &OrderedJsonArray::append(const JsonDecimal &value)
{
    m_items.emplace_back(std::in_place_index<2>, value);
    return *this;
}

OrderedJsonArray &OrderedJsonArray::append(const OrderedJsonArray &value)
{
    m_items.emplace_back(std::in_place_index<3>, value);
    return *this;
}

void OrderedJsonArray::write(QByteArray &out, int indent, int depth) const
{
    writeContainer(out, '[', ']', m_items.cbegin(), m_items.cend(), indent, depth,
                   [&](auto it) { OrderedJsonObject::writeNode(out, *it, indent, depth + 1); });
}

QByteArray OrderedJsonArray::toJson(QJsonDocument::JsonFormat format) const
{
    return documentText(format, [this](QByteArray &out, int indent) { write(out, indent, 0); });
}

QJsonArray OrderedJsonArray::toJsonArray() const
{
    QJsonArray array;
    for (const Node &node : m_items)
        array.append(OrderedJsonObject::plainValue(node));
    return array;
}

} // namespace kestrevan
