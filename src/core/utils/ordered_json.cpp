#include "core/utils/ordered_json.h"

#include <QJsonArray>
#include <QSet>

namespace kestrevan {

namespace {

void newline(QByteArray &out, bool indented, int depth)
{
    if (!indented)
        return;
    out += '\n';
    out += QByteArray(depth * 4, ' ');
}

// Scalars go through Qt's own writer so numbers and escapes match QJsonDocument exactly.
void writeScalar(QByteArray &out, const QJsonValue &value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    out += wrapped.mid(1, wrapped.size() - 2);
}

void writeValue(QByteArray &out, const QJsonValue &value, bool indented, int depth);

void writeKey(QByteArray &out, const QString &key, bool indented)
{
    writeScalar(out, QJsonValue(key));
    out += indented ? ": " : ":";
}

void writeValue(QByteArray &out, const QJsonValue &value, bool indented, int depth)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        if (object.isEmpty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!first)
                out += ',';
            first = false;
            newline(out, indented, depth + 1);
            writeKey(out, it.key(), indented);
            writeValue(out, it.value(), indented, depth + 1);
        }
        newline(out, indented, depth);
        out += '}';
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        if (array.isEmpty()) {
            out += "[]";
            return;
        }
        out += '[';
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                out += ',';
            newline(out, indented, depth + 1);
            writeValue(out, array.at(i), indented, depth + 1);
        }
        newline(out, indented, depth);
        out += ']';
    } else {
        writeScalar(out, value);
    }
}

// Skips white space; returns the index of the next significant character.
qsizetype skipSpace(const QByteArray &s, qsizetype i)
{
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
        ++i;
    return i;
}

// Index just past the string token that starts at i (on its opening quote), or -1.
qsizetype skipString(const QByteArray &s, qsizetype i)
{
    for (++i; i < s.size(); ++i) {
        if (s[i] == '\\')
            ++i;
        else if (s[i] == '"')
            return i + 1;
    }
    return -1;
}

// Index just past the value that starts at i, or -1.
qsizetype skipValue(const QByteArray &s, qsizetype i)
{
    if (i >= s.size())
        return -1;
    if (s[i] == '"')
        return skipString(s, i);
    if (s[i] == '{' || s[i] == '[') {
        int depth = 0;
        for (; i < s.size(); ++i) {
            const char c = s[i];
            if (c == '"') {
                i = skipString(s, i);
                if (i < 0)
                    return -1;
                --i; // the loop steps past the closing quote
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return i + 1;
            }
        }
        return -1;
    }
    // A number, true, false or null.
    while (i < s.size() && s[i] != ',' && s[i] != '}' && s[i] != ']' && s[i] != ' ' && s[i] != '\t' &&
           s[i] != '\n' && s[i] != '\r')
        ++i;
    return i;
}

} // namespace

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

void OrderedJsonObject::write(QByteArray &out, bool indented, int depth) const
{
    if (m_members.empty()) {
        out += "{}";
        return;
    }
    out += '{';
    bool first = true;
    for (const auto &[key, node] : m_members) {
        if (!first)
            out += ',';
        first = false;
        newline(out, indented, depth + 1);
        writeKey(out, key, indented);
        switch (node.index()) {
        case 0: writeValue(out, std::get<0>(node), indented, depth + 1); break;
        case 1: std::get<1>(node).write(out, indented, depth + 1); break;
        case 2: std::get<2>(node).write(out, indented, depth + 1); break;
        }
    }
    newline(out, indented, depth);
    out += '}';
}

QByteArray OrderedJsonObject::toJson(QJsonDocument::JsonFormat format) const
{
    QByteArray out;
    const bool indented = format == QJsonDocument::Indented;
    write(out, indented, 0);
    if (indented)
        out += '\n';
    return out;
}

QJsonObject OrderedJsonObject::toJsonObject() const
{
    QJsonObject object;
    for (const auto &[key, node] : m_members) {
        switch (node.index()) {
        case 0: object.insert(key, std::get<0>(node)); break;
        case 1: object.insert(key, std::get<1>(node).toJsonObject()); break;
        case 2: object.insert(key, std::get<2>(node).toJsonArray()); break;
        }
    }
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

void OrderedJsonArray::write(QByteArray &out, bool indented, int depth) const
{
    if (m_items.empty()) {
        out += "[]";
        return;
    }
    out += '[';
    bool first = true;
    for (const Node &node : m_items) {
        if (!first)
            out += ',';
        first = false;
        newline(out, indented, depth + 1);
        if (node.index() == 0)
            writeValue(out, std::get<0>(node), indented, depth + 1);
        else
            std::get<1>(node).write(out, indented, depth + 1);
    }
    newline(out, indented, depth);
    out += ']';
}

QByteArray OrderedJsonArray::toJson(QJsonDocument::JsonFormat format) const
{
    QByteArray out;
    const bool indented = format == QJsonDocument::Indented;
    write(out, indented, 0);
    if (indented)
        out += '\n';
    return out;
}

QJsonArray OrderedJsonArray::toJsonArray() const
{
    QJsonArray array;
    for (const Node &node : m_items)
        array.append(node.index() == 0 ? std::get<0>(node) : QJsonValue(std::get<1>(node).toJsonObject()));
    return array;
}

// ---------------------------------------------------------------------------------------------

QStringList jsonObjectKeysInOrder(const QByteArray &json)
{
    QJsonParseError error;
    if (!QJsonDocument::fromJson(json, &error).isObject())
        return {};

    // The text is valid JSON from here on, so a shallow scan of the top level is enough.
    QStringList keys;
    QSet<QString> seen;
    qsizetype i = skipSpace(json, 0) + 1; // past '{'
    while (true) {
        i = skipSpace(json, i);
        if (i >= json.size() || json[i] != '"')
            break;
        const qsizetype end = skipString(json, i);
        if (end < 0)
            break;
        // Let Qt decode the escapes of the key.
        const QString key = QJsonDocument::fromJson("[" + json.mid(i, end - i) + "]").array().at(0).toString();
        if (!seen.contains(key)) {
            seen.insert(key);
            keys.append(key);
        }
        i = skipSpace(json, end) + 1; // past ':'
        i = skipValue(json, skipSpace(json, i));
        if (i < 0)
            break;
        i = skipSpace(json, i);
        if (i >= json.size() || json[i] != ',')
            break;
        ++i;
    }
    return keys;
}

} // namespace kestrevan
