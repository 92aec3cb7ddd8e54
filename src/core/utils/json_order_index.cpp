/*
 * Scans raw JSON text once into a flat table of nodes, then uses that table to rebuild decoded Qt
 * values with the document's member order and real-number marks. The scanner gives each object or
 * array its node before descending into it, so the root is node 0 and parents refer to nested
 * values by index. The views handed out share that table as read-only data. Conversion walks the
 * decoded value and its index side by side, and falls back to Qt's sorted order and number kinds
 * where the index knows nothing.
 */
#include "core/utils/json_order_index.h"

#include "core/utils/ordered_json.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSet>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace kestrevan {

// For {"a":1.0,"b":[2]} node 0 holds keys a and b, children -1 and 1, and reals true and false;
// node 1 holds one child of -1 and one real of false.
struct JsonOrderIndex::Table {
    // For an object the three lists run in parallel: the same position in each describes the same
    // member. An array leaves keys empty.
    struct Node {
        bool object = false;
        QStringList keys;             // objects: member names in document order
        std::vector<qint32> children; // per member or element: its node, -1 for a scalar
        std::vector<bool> reals;      // per member or element: a number written as a real
    };
    std::vector<Node> nodes;
};

namespace {

// As deep as Qt's own parser reads; deeper text is refused rather than recursed into.
constexpr int kMaxJsonDepth = 1024;
// Objects with more members than this find repeated names through a hash.
constexpr qsizetype kLinearKeyLookup = 16;

qsizetype skipJsonSpace(const QByteArray &s, qsizetype i)
{
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
        ++i;
    return i;
}

// Index just past the string token that starts at i (on its opening quote), or -1.
qsizetype skipJsonString(const QByteArray &s, qsizetype i)
{
    for (++i; i < s.size(); ++i) {
        // The character after a backslash is stepped over, so an escaped quote does not end the
        // token and an escaped backslash does not escape what follows it.
        if (s[i] == '\\')
            ++i;
        else if (s[i] == '"')
            return i + 1;
    }
    return -1;
}

// Gives -1 for a character that is not a hexadecimal digit; decodeJsonString turns that into 0.
int jsonHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The text of the string token's contents s[begin, end) with its escapes decoded. A \u escape is
// one UTF-16 unit, so a surrogate pair decodes as the two units in sequence.
QString decodeJsonString(const QByteArray &s, qsizetype begin, qsizetype end)
{
    const char *data = s.constData();
    if (!QByteArrayView(data + begin, end - begin).contains('\\'))
        return QString::fromUtf8(data + begin, end - begin);
    QString text;
    qsizetype run = begin;
    for (qsizetype i = begin; i < end; ++i) {
        if (data[i] != '\\')
            continue;
        // Copies the plain bytes since the last escape. For a\nb this adds "a" from run 0 to i 1,
        // the escape adds a newline, run becomes 3, and the tail after the loop adds "b".
        text += QString::fromUtf8(data + run, i - run);
        if (++i >= end)
            break;
        switch (data[i]) {
        case 'b':
            text += u'\b';
            break;
        case 'f':
            text += u'\f';
            break;
        case 'n':
            text += u'\n';
            break;
        case 'r':
            text += u'\r';
            break;
        case 't':
            text += u'\t';
            break;
        case 'u': {
            char16_t unit = 0;
            for (int k = 1; k <= 4 && i + k < end; ++k)
                unit = char16_t(unit * 16 + std::max(jsonHexDigit(data[i + k]), 0));
            text += QChar(unit);
            // Leaves i on the last digit, so both run and the next loop step start just after the
            // escape. When the escape is cut short, i passes end and the check before the tail
            // copy keeps it from reading on.
            i += 4;
            break;
        }
        default:
            text += QLatin1Char(data[i]);
            break; // \" \\ \/
        }
        run = i + 1;
    }
    if (run < end)
        text += QString::fromUtf8(data + run, end - run);
    return text;
}

// One pass over the text: descends into objects and arrays, reads member names, and skips
// scalars, noting which numbers are written as reals. Any break in the text fails the whole scan.
class JsonStructureScanner {
public:
    using Table = JsonOrderIndex::Table;

    // Both arguments are kept by reference, so the text and the table must outlive the scanner.
    JsonStructureScanner(const QByteArray &text, Table &table) : m_s(text), m_table(table) {}

    // Reads the value at i; returns the index past it, or -1. `node` receives the value's node
    // (-1 for a scalar), `real` whether it is a number written as a real.
    qsizetype value(qsizetype i, int depth, qint32 &node, bool &real)
    {
        node = -1;
        real = false;
        i = skipJsonSpace(m_s, i);
        if (i >= m_s.size())
            return -1;
        const char c = m_s[i];
        if (c == '{' || c == '[') {
            // The depth counts the containers around this value and the root enters with 0, so
            // 1024 nested levels pass and the opening bracket of the 1025th fails the scan.
            if (depth >= kMaxJsonDepth)
                return -1;
            // The size before the append is the index the new node will get. The child id must be
            // settled before descending, because nested containers append further nodes.
            node = qint32(m_table.nodes.size());
            m_table.nodes.emplace_back().object = c == '{';
            return c == '{' ? object(i + 1, depth + 1, node) : array(i + 1, depth + 1, node);
        }
        if (c == '"')
            return skipJsonString(m_s, i);
        const qsizetype begin = i;
        // A scalar runs to the next separator, closing bracket or white space. Its spelling is not
        // checked here, only its extent and the signs of a real.
        while (i < m_s.size() && m_s[i] != ',' && m_s[i] != '}' && m_s[i] != ']' && m_s[i] != ' ' &&
               m_s[i] != '\t' && m_s[i] != '\n' && m_s[i] != '\r') {
            real = real || m_s[i] == '.' || m_s[i] == 'e' || m_s[i] == 'E';
            ++i;
        }
        // The words true and false also contain an e, so a token counts as a real only if it
        // starts like a number: 1e2 does, true does not.
        real = real && (c == '-' || (c >= '0' && c <= '9'));
        // An empty token, as after the comma in [1,] or the colon in {"a":}, fails the scan.
        return i > begin ? i : -1;
    }

private:
    qsizetype object(qsizetype i, int depth, qint32 id)
    {
        i = skipJsonSpace(m_s, i);
        if (i < m_s.size() && m_s[i] == '}')
            return i + 1;
        QHash<QString, qsizetype> seen; // filled once the object grows past kLinearKeyLookup
        while (true) {
            i = skipJsonSpace(m_s, i);
            // Each round needs a name, also after a comma, so {"a":1,} is refused.
            if (i >= m_s.size() || m_s[i] != '"')
                return -1;
            const qsizetype end = skipJsonString(m_s, i);
            if (end < 0)
                return -1;
            // The range leaves out both quotes: i is on the opening one and end is just past the
            // closing one.
            const QString key = decodeJsonString(m_s, i + 1, end - 1);
            i = skipJsonSpace(m_s, end);
            if (i >= m_s.size() || m_s[i] != ':')
                return -1;
            qint32 child = -1;
            bool real = false;
            // The depth is passed on unchanged, since value() adds one when it enters a container.
            i = value(i + 1, depth, child, real);
            if (i < 0)
                return -1;
            // The node is looked up by id only now, because value() may have grown the vector and
            // moved its nodes.
            place(m_table.nodes[size_t(id)], seen, key, child, real);
            i = skipJsonSpace(m_s, i);
            if (i < m_s.size() && m_s[i] == '}')
                return i + 1;
            if (i >= m_s.size() || m_s[i] != ',')
                return -1;
            ++i;
        }
    }

    qsizetype array(qsizetype i, int depth, qint32 id)
    {
        i = skipJsonSpace(m_s, i);
        if (i < m_s.size() && m_s[i] == ']')
            return i + 1;
        while (true) {
            qint32 child = -1;
            bool real = false;
            i = value(i, depth, child, real);
            if (i < 0)
                return -1;
            Table::Node &node = m_table.nodes[size_t(id)]; // after value(): nodes may have moved
            node.children.push_back(child);
            node.reals.push_back(real);
            i = skipJsonSpace(m_s, i);
            if (i < m_s.size() && m_s[i] == ']')
                return i + 1;
            if (i >= m_s.size() || m_s[i] != ',')
                return -1;
            ++i;
        }
    }

    // A repeated name keeps its first place and takes the last value, as Qt does.
    static void place(Table::Node &node, QHash<QString, qsizetype> &seen, const QString &key, qint32 child,
                      bool real)
    {
        qsizetype at = -1;
        // While the hash is empty, names are searched for in the list; once filled it holds every
        // name of this object and replaces that search.
        if (!seen.isEmpty()) {
            at = seen.value(key, -1);
        } else {
            at = node.keys.indexOf(key);
            // Reached with the 17th distinct name: the 16 stored ones go into the hash at
            // positions 0 to 15, and the new one follows below at 16. Repeated names do not count
            // towards the limit.
            if (at < 0 && node.keys.size() >= kLinearKeyLookup) {
                for (qsizetype k = 0; k < node.keys.size(); ++k)
                    seen.insert(node.keys[k], k);
            }
        }
        // In {"a":1,"b":2,"a":[]} the name a stays at position 0, while its child changes from -1
        // to the node of the array.
        if (at >= 0) {
            node.children[size_t(at)] = child;
            node.reals[size_t(at)] = real;
            return;
        }
        // The size is read before the append, so it is the position the new name is about to take.
        if (!seen.isEmpty())
            seen.insert(key, node.keys.size());
        node.keys.append(key);
        node.children.push_back(child);
        node.reals.push_back(real);
    }

    const QByteArray &m_s;
    Table &m_table;
};

} // namespace

// ---------------------------------------------------------------------------------------------

JsonOrderIndex JsonOrderIndex::fromJson(const QByteArray &json)
{
    auto table = std::make_shared<Table>();
    JsonStructureScanner scanner(json, *table);
    qint32 root = -1;
    bool real = false;
    const qsizetype end = scanner.value(0, 0, root, real);
    // A root of -1 means a top-level scalar. Only white space may follow the root value, so {} x
    // gives an empty index. The failed scan is tested first, as -1 is no position to skip from.
    if (end < 0 || root < 0 || skipJsonSpace(json, end) != json.size())
        return {};
    return JsonOrderIndex(std::move(table), root);
}

bool JsonOrderIndex::isObject() const
{
    // A view that has a table also has a valid node, since fromJson() and childAt() refuse
    // negative ids before building one.
    return m_table && m_table->nodes[size_t(m_node)].object;
}

bool JsonOrderIndex::isArray() const
{
    return m_table && !m_table->nodes[size_t(m_node)].object;
}

QStringList JsonOrderIndex::keys() const
{
    return isObject() ? m_table->nodes[size_t(m_node)].keys : QStringList();
}

QStringList JsonOrderIndex::orderedKeys(const QJsonObject &object) const
{
    QStringList result;
    result.reserve(object.size());
    for (const QString &key : keys()) {
        // Names the index knows but the object no longer holds are left out.
        if (object.contains(key))
            result.append(key);
    }
    // Both sides hold distinct keys, so equal sizes prove that nothing is missing and the second
    // pass can be skipped.
    if (result.size() == object.size())
        return result;
    const QSet<QString> known(result.cbegin(), result.cend());
    // With index order c, a and an object holding a, b, c, the result is c, a, b.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!known.contains(it.key()))
            result.append(it.key());
    }
    return result;
}

qsizetype JsonOrderIndex::position(QStringView key) const
{
    if (!isObject())
        return -1;
    // Refers into the shared table without copying the names. The search is linear, so its cost
    // grows with the number of members.
    const QStringList &names = m_table->nodes[size_t(m_node)].keys;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i] == key)
            return i;
    }
    return -1;
}

JsonOrderIndex JsonOrderIndex::childAt(qsizetype position) const
{
    if (!m_table || position < 0)
        return {};
    const Table::Node &node = m_table->nodes[size_t(m_node)];
    // Past the end and a scalar's -1 both give an empty index. The cast to an unsigned type relies
    // on negative positions having been turned away above.
    if (size_t(position) >= node.children.size() || node.children[size_t(position)] < 0)
        return {};
    return JsonOrderIndex(m_table, node.children[size_t(position)]);
}

bool JsonOrderIndex::realAt(qsizetype position) const
{
    if (!m_table || position < 0)
        return false;
    const Table::Node &node = m_table->nodes[size_t(m_node)];
    return size_t(position) < node.reals.size() && node.reals[size_t(position)];
}

JsonOrderIndex JsonOrderIndex::member(QStringView key) const
{
    // An unknown key, or a call on an array, gives position -1, which childAt() answers with an
    // empty index.
    return childAt(position(key));
}

JsonOrderIndex JsonOrderIndex::at(qsizetype i) const
{
    // Without the array check, at(0) on an object would return its first member.
    return isArray() ? childAt(i) : JsonOrderIndex();
}

bool JsonOrderIndex::isReal(QStringView key) const
{
    return realAt(position(key));
}

bool JsonOrderIndex::isReal(qsizetype i) const
{
    return isArray() && realAt(i);
}

// ---------------------------------------------------------------------------------------------

struct JsonOrderConversion {
    // Here order and real describe the value itself, not the object it is added to; nested values
    // pass their own index down.
    static void add(OrderedJsonObject &out, const QString &key, const QJsonValue &value,
                    const JsonOrderIndex &order, bool real)
    {
        if (value.isObject())
            out.insert(key, object(value.toObject(), order));
        else if (value.isArray())
            out.insert(key, array(value.toArray(), order));
        else if (isReal(value, real))
            out.insert(key, JsonDecimal::shortest(value.toDouble()));
        else
            out.insert(key, value);
    }

    static void add(OrderedJsonArray &out, const QJsonValue &value, const JsonOrderIndex &order, bool real)
    {
        if (value.isObject())
            out.append(object(value.toObject(), order));
        else if (value.isArray())
            out.append(array(value.toArray(), order));
        else if (isReal(value, real))
            out.append(JsonDecimal::shortest(value.toDouble()));
        else
            out.append(value);
    }

    // Integers that Qt holds as integers are written from there, never through a double.
    static bool isReal(const QJsonValue &value, bool writtenAsReal)
    {
        // The mark counts only if the decoded value is still a number. So 3.0 marked as a real
        // stays one, 2.5 is a real even without a mark because Qt holds it as a double, and an
        // unmarked 7 stays an integer.
        return value.isDouble() && (writtenAsReal || value.toVariant().typeId() == QMetaType::Double);
    }

    static OrderedJsonObject object(const QJsonObject &object, const JsonOrderIndex &order)
    {
        OrderedJsonObject out;
        // The index of an array has no keys, so an object paired with one gets all its members
        // from the second pass.
        const QStringList known = order.keys();
        for (qsizetype i = 0; i < known.size(); ++i) {
            const auto it = object.constFind(known[i]);
            if (it != object.constEnd())
                add(out, known[i], it.value(), order.childAt(i), order.realAt(i));
        }
        // Different sizes mean the object has members the index does not list. They follow in
        // sorted order with an empty index, so everything nested in them is sorted too.
        if (out.size() != object.size()) {
            const QSet<QString> placed(known.cbegin(), known.cend());
            for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
                if (!placed.contains(it.key()))
                    add(out, it.key(), it.value(), JsonOrderIndex(), false);
            }
        }
        return out;
    }

    static OrderedJsonArray array(const QJsonArray &array, const JsonOrderIndex &order)
    {
        OrderedJsonArray out;
        // Elements beyond the end of the index, or paired with an index that is not an array, get
        // an empty index and no real mark.
        for (qsizetype i = 0; i < array.size(); ++i)
            add(out, array.at(i), order.at(i), order.isReal(i));
        return out;
    }
};

OrderedJsonObject toOrderedJson(const QJsonObject &object, const JsonOrderIndex &order)
{
    return JsonOrderConversion::object(object, order);
}

OrderedJsonArray toOrderedJson(const QJsonArray &array, const JsonOrderIndex &order)
{
    return JsonOrderConversion::array(array, order);
}

void insertOrderedJson(OrderedJsonObject &out, const QString &key, const QJsonValue &value,
                       const JsonOrderIndex &order, bool writtenAsReal)
{
    JsonOrderConversion::add(out, key, value, order, writtenAsReal);
}

void appendOrderedJson(OrderedJsonArray &out, const QJsonValue &value, const JsonOrderIndex &order,
                       bool writtenAsReal)
{
    JsonOrderConversion::add(out, value, order, writtenAsReal);
}

QStringList jsonObjectKeysInOrder(const QByteArray &json)
{
    // The index reads structure, not every literal: Qt decides whether the text is JSON at all.
    if (!QJsonDocument::fromJson(json).isObject())
        return {};
    return JsonOrderIndex::fromJson(json).keys();
}

} // namespace kestrevan
