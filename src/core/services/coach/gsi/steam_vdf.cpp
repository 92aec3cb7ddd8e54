/*
 * Turns Steam's KeyValues text into a tree of nodes by recursive descent. The tokenizer advances
 * one shared position through the text, and parseEntries pairs its tokens into keys and values,
 * calling itself at an opening brace. Faults travel as exceptions inside the parser and end in
 * parseVdf, which keeps the nodes appended so far. Lookups scan siblings in order, so the first of
 * several equal keys wins.
 */
#include "core/services/coach/gsi/steam_vdf.h"

namespace kestrevan {

namespace {

// Deeper nesting than any Steam file has: refused rather than recursed into.
constexpr int kMaxDepth = 32;

struct ParseError {
    QString message;
};

// Keeps a reference to the text, which must outlive the parser. The position only moves forward,
// so one instance serves one parse.
class VdfParser {
public:
    explicit VdfParser(const QString &text) : m_text(text) {}

    // Reads entries into `into` until the end of the text (top level) or the closing brace.
    void parseEntries(QList<VdfNode> &into, int depth)
    {
        for (;;) {
            const Token key = next();
            if (key.kind == Token::End) {
                if (depth > 0)
                    throw ParseError{QStringLiteral("unexpected end of text inside an object")};
                return;
            }
            if (key.kind == Token::Close) {
                if (depth == 0)
                    throw ParseError{QStringLiteral("unmatched closing brace")};
                return;
            }
            if (key.kind != Token::Text)
                throw ParseError{QStringLiteral("expected a key")};

            const Token value = next();
            if (value.kind == Token::Text) {
                into.append(VdfNode{key.text, value.text, {}, false});
            } else if (value.kind == Token::Open) {
                // The top level is depth 0, so 32 objects may be nested in each other and the 33rd
                // is refused.
                if (depth + 1 > kMaxDepth)
                    throw ParseError{QStringLiteral("nested too deeply")};
                // Appended before its entries are read, so an error further in still leaves this
                // node with the children it had gained.
                into.append(VdfNode{key.text, {}, {}, true});
                // Only the new node's own list grows below, so the reference stays valid.
                parseEntries(into.last().children, depth + 1);
            } else {
                throw ParseError{QStringLiteral("expected a value for \"") + key.text + QLatin1Char('"')};
            }
        }
    }

private:
    struct Token {
        enum Kind { Text, Open, Close, End } kind = End;
        QString text;
    };

    void skipSpaceAndComments()
    {
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            if (c.isSpace()) {
                ++m_pos;
            } else if (c == u'/' && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == u'/') {
                // Stops at the line break itself, which the next round skips as a space.
                while (m_pos < m_text.size() && m_text.at(m_pos) != u'\n')
                    ++m_pos;
            } else {
                return;
            }
        }
    }

    Token next()
    {
        skipSpaceAndComments();
        if (m_pos >= m_text.size())
            return {Token::End, {}};
        const QChar c = m_text.at(m_pos);
        if (c == u'{') {
            ++m_pos;
            return {Token::Open, {}};
        }
        if (c == u'}') {
            ++m_pos;
            return {Token::Close, {}};
        }
        if (c == u'"')
            return {Token::Text, quoted()};
        return {Token::Text, bare()};
    }

    QString quoted()
    {
        ++m_pos; // the opening quote
        QString text;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos++);
            if (c == u'"')
                return text;
            if (c == u'\\' && m_pos < m_text.size()) {
                const QChar escaped = m_text.at(m_pos);
                // Only these two pairs collapse: a\\b becomes a\b, and \" adds a quote without
                // ending the text. For \n the backslash is added below and the n follows in the
                // next round.
                if (escaped == u'\\' || escaped == u'"') {
                    text += escaped;
                    ++m_pos;
                    continue;
                }
            }
            text += c;
        }
        throw ParseError{QStringLiteral("unterminated quoted text")};
    }

    // Called only at a character that is not a space, brace or quote, so at least one is taken and
    // the parse moves on. Comments are looked for between tokens only, so a//b stays one word.
    QString bare()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            if (c.isSpace() || c == u'{' || c == u'}' || c == u'"')
                break;
            ++m_pos;
        }
        return m_text.mid(start, m_pos - start);
    }

    const QString &m_text;
    qsizetype m_pos = 0;
};

// The pointer leads into the given list and holds only while that list is alive and unchanged.
const VdfNode *findChild(const QList<VdfNode> &nodes, const QString &key)
{
    for (const VdfNode &node : nodes) {
        if (node.key.compare(key, Qt::CaseInsensitive) == 0)
            return &node;
    }
    return nullptr;
}

} // namespace

const VdfNode *VdfNode::child(const QString &key) const
{
    return findChild(children, key);
}

const VdfNode *VdfDocument::child(const QString &key) const
{
    return findChild(nodes, key);
}

VdfDocument parseVdf(const QString &text)
{
    VdfDocument document;
    VdfParser parser(text);
    try {
        // Fills the document's own list in place, so entries read before a throw are still there
        // afterwards.
        parser.parseEntries(document.nodes, 0);
    } catch (const ParseError &error) {
        document.error = error.message;
    }
    return document;
}

} // namespace kestrevan
