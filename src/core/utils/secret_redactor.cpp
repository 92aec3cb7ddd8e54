#include "core/utils/secret_redactor.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace kestrevan {

namespace {

// The names are tried left to right in this order; none needs a word boundary.
const QString kSecretNames =
    QStringLiteral("(?:x[-_]?)?api[-_]?key"
                   "|(?:(?:firebase|custom|id|access|refresh|auth|session)[-_]?)?token"
                   "|authorization"
                   "|client[-_]?secret"
                   "|secret"
                   "|password");

struct Registry {
    QMutex mutex;
    QStringList secrets; // insertion order, no duplicates
};

Registry &registry()
{
    static Registry *r = new Registry; // used until the process exits
    return *r;
}

const QRegularExpression &triggerPattern()
{
    static const QRegularExpression re(QStringLiteral("key|token|secret|authori|password|eyJ"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &tokenPattern()
{
    static const QRegularExpression re(
        QStringLiteral(R"(eyJ[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]+)"));
    return re;
}

// A secret-like name, the quote that may close it (an escaped \" first) and the separator.
const QRegularExpression &namePattern()
{
    static const QRegularExpression re(QStringLiteral("(?:") + kSecretNames +
                                           QStringLiteral(R"()(\\"|["']|)\s*[:=]\s*)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Where a plain value gives way to the next secret-like name and its separator.
const QRegularExpression &nextNamePattern()
{
    static const QRegularExpression re(QStringLiteral(R"(\s+[\w.-]*?(?:)") + kSecretNames +
                                           QStringLiteral(R"()(?:\\"|["'])?\s*[:=])"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// An auth scheme in front of a credential: the word stays, the credential goes.
const QRegularExpression &schemePattern()
{
    static const QRegularExpression re(
        QStringLiteral(R"((?:Basic|Bearer|Token|Digest|Negotiate|NTLM)[ \t]+(?=\S))"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &secretNamePattern()
{
    static const QRegularExpression re(QStringLiteral("(?:") + kSecretNames + QStringLiteral(")$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}

qsizetype lineEnd(QStringView text, qsizetype from)
{
    while (from < text.size() && !isLineEnd(text[from]))
        ++from;
    return from;
}

// The position of the quote closing a value that starts at `from`, or the line's end when none
// does. Backslash escapes belong to the value. Inside escaped JSON (quote \") a value's own
// escaped backslash is \\ and its own escaped quote \\\".
qsizetype quotedValueEnd(QStringView text, qsizetype from, QStringView quote)
{
    const bool escapedJson = quote.size() == 2;
    qsizetype i = from;
    while (i < text.size() && !isLineEnd(text[i])) {
        const QStringView rest = text.mid(i);
        if (escapedJson) {
            if (rest.startsWith(u"\\\\\\\""))
                i += 4;
            else if (rest.startsWith(u"\\\\"))
                i += 2;
            else if (rest.startsWith(u"\\\"") || rest.front() == u'"')
                return i;
            else
                ++i;
        } else if (rest.front() == u'\\') {
            i += 2;
        } else if (rest.front() == quote.front()) {
            return i;
        } else {
            ++i;
        }
    }
    return std::min(i, text.size());
}

// An unquoted JSON value: up to the next delimiter.
qsizetype jsonScalarEnd(QStringView text, qsizetype from)
{
    static const QString delimiters = QStringLiteral("\"',;&}]");
    while (from < text.size() && !text[from].isSpace() && !delimiters.contains(text[from]))
        ++from;
    return from;
}

// A value in plain text: to the end of the line, "&" (queries), a closing bracket or double quote
// (of a text around it), or the next secret-like name with its separator; trailing blanks stay.
// An apostrophe does not end it: plain words hold them.
qsizetype plainValueEnd(const QString &text, qsizetype from)
{
    static const QString stops = QStringLiteral("\r\n&]}\"");
    qsizetype end = from;
    while (end < text.size() && !stops.contains(text[end]))
        ++end;
    const QRegularExpressionMatch next = nextNamePattern().match(text, from);
    if (next.hasMatch() && next.capturedStart() < end)
        end = next.capturedStart();
    while (end > from && text[end - 1].isSpace())
        --end;
    return end;
}

QString replaceNameValues(const QString &text)
{
    const QString replacement = QString::fromLatin1(SecretRedactor::kReplacement);
    const QStringView view(text);
    QString out;
    qsizetype copied = 0; // text before this is in `out`
    qsizetype from = 0;
    while (from < text.size()) {
        const QRegularExpressionMatch name = namePattern().match(text, from);
        if (!name.hasMatch())
            break;
        qsizetype start = name.capturedEnd();
        QStringView quote;
        if (view.mid(start).startsWith(u"\\\""))
            quote = view.mid(start, 2);
        else if (start < text.size() && (text[start] == u'"' || text[start] == u'\''))
            quote = view.mid(start, 1);
        start += quote.size();
        const QRegularExpressionMatch scheme = schemePattern().match(
            text, start, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (scheme.hasMatch())
            start = scheme.capturedEnd();
        // A value that is already the replacement stays as it is.
        if (view.mid(start).startsWith(replacement)) {
            from = start + replacement.size();
            continue;
        }
        qsizetype end = start;
        if (!quote.isEmpty())
            end = quotedValueEnd(view, start, quote);
        else if (scheme.hasMatch())
            end = lineEnd(view, start); // Digest credentials hold quotes and commas
        else if (name.capturedLength(1) > 0)
            end = jsonScalarEnd(view, start);
        else
            end = plainValueEnd(text, start);
        if (end > start) {
            out += view.mid(copied, start - copied);
            out += replacement;
            copied = end;
        }
        from = std::max(end, name.capturedEnd());
    }
    if (copied == 0)
        return text;
    out += view.mid(copied);
    return out;
}

} // namespace

void SecretRedactor::registerSecret(const std::optional<QString> &value)
{
    if (!value || value->size() < kMinSecretLength)
        return;
    QMutexLocker lock(&registry().mutex);
    if (!registry().secrets.contains(*value))
        registry().secrets.append(*value);
}

void SecretRedactor::clearSecrets()
{
    QMutexLocker lock(&registry().mutex);
    registry().secrets.clear();
}

QStringList SecretRedactor::knownSecrets()
{
    QMutexLocker lock(&registry().mutex);
    return registry().secrets;
}

QString SecretRedactor::redact(const QString &text, const std::optional<QStringList> &secrets)
{
    if (text.isEmpty())
        return text;
    const QString replacement = QString::fromLatin1(kReplacement);
    QString result = text;
    QStringList ordered = secrets ? *secrets : knownSecrets();
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &secret : ordered) {
        if (secret.size() >= kMinSecretLength && result.contains(secret))
            result.replace(secret, replacement);
    }
    if (!triggerPattern().match(result).hasMatch())
        return result;
    result.replace(tokenPattern(), replacement);
    return replaceNameValues(result);
}

QString SecretRedactor::redactDecoded(const QString &text)
{
    const QString redacted = redact(text);
    if (!redacted.contains(u'%'))
        return redacted;
    const QString decoded = QUrl::fromPercentEncoding(redacted.toUtf8());
    const QString decodedRedacted = redact(decoded);
    // A name whose decoded form holds no secret keeps its encoding.
    return decodedRedacted == decoded ? redacted : decodedRedacted;
}

SecretRedactor::Headers SecretRedactor::redactHeaders(const Headers &headers)
{
    Headers result;
    result.reserve(headers.size());
    for (const auto &[name, value] : headers) {
        const QString lower = name.toLower();
        const bool secret = lower == QLatin1String("x-api-key") || lower == QLatin1String("authorization") ||
                            lower == QLatin1String("cookie");
        result.append({name, secret ? QString::fromLatin1(kReplacement) : value});
    }
    return result;
}

bool SecretRedactor::isSecretName(const QString &name)
{
    return secretNamePattern().match(name).hasMatch();
}

} // namespace kestrevan
