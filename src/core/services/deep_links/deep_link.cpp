#include "core/services/deep_links/deep_link.h"

#include "core/utils/secret_redactor.h"

#include <QStringDecoder>

namespace kestrevan::deep_links {

namespace {

bool hasControlCharacter(const QString &text)
{
    // C0, DEL and C1: none belongs in a link, and each could forge or hide a log line.
    for (QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

} // namespace

std::optional<QUrl> parseDeepLink(const QString &text)
{
    if (text.isEmpty() || text.toUtf8().size() > kMaxLinkBytes || hasControlCharacter(text))
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String(kScheme), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return url;
}

std::optional<QUrl> parseDeepLink(const QByteArray &text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(text);
    if (decoder.hasError())
        return std::nullopt;
    return parseDeepLink(decoded);
}

std::optional<QUrl> deepLinkFromArguments(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (auto link = parseDeepLink(arguments[i]))
            return link;
    return std::nullopt;
}

QString deepLinkLogText(const QUrl &link)
{
    // Fully encoded, so an encoded line break in the path stays encoded in the log.
    QString text = link.scheme().toLower() + QLatin1Char(':');
    const QString host = link.host(QUrl::FullyEncoded);
    if (!host.isEmpty())
        text += QStringLiteral("//") + host;
    else
        text += link.path(QUrl::FullyEncoded);
    return SecretRedactor::redactDecoded(text);
}

} // namespace kestrevan::deep_links
