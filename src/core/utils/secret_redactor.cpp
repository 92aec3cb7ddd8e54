#include "core/utils/secret_redactor.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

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

const QRegularExpression &nameValuePattern()
{
    static const QRegularExpression re(
        QStringLiteral("(") + kSecretNames +
            QStringLiteral(R"()(["']?\s*[:=]\s*["']?(?:Bearer\s+)?)([^\s"',;&}\]]+))"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &secretNamePattern()
{
    static const QRegularExpression re(QStringLiteral("(?:") + kSecretNames + QStringLiteral(")$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString replaceNameValues(const QString &text)
{
    const QString replacement = QString::fromLatin1(SecretRedactor::kReplacement);
    QString out;
    qsizetype last = 0;
    auto it = nameValuePattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        // A value that is already the replacement stays as it is.
        if (QStringView(text).mid(m.capturedStart(3)).startsWith(replacement))
            out += m.captured(0);
        else
            out += m.captured(1) + m.captured(2) + replacement;
        last = m.capturedEnd();
    }
    if (last == 0)
        return text;
    out += QStringView(text).mid(last);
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
    for (const QString &secret : secrets ? *secrets : knownSecrets()) {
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
    return redact(text);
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
