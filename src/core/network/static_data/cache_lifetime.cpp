#include "core/network/static_data/cache_lifetime.h"

#include <QList>

namespace kestrevan {

namespace {

constexpr std::chrono::seconds kImmutableLifetime{31'536'000}; // 365 days

bool isDigits(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

} // namespace

std::chrono::seconds cacheLifetime(const std::optional<QByteArray> &cacheControl,
                                   std::chrono::seconds fallback)
{
    if (!cacheControl || cacheControl->trimmed().isEmpty())
        return fallback;
    QList<QByteArray> directives;
    for (const QByteArray &part : cacheControl->toLower().split(','))
        directives.append(part.trimmed());

    if (directives.contains("no-store") || directives.contains("no-cache"))
        return std::chrono::seconds{0};
    if (directives.contains("immutable"))
        return kImmutableLifetime;
    for (const QByteArray &directive : directives) {
        if (!directive.startsWith("max-age="))
            continue;
        const QByteArray rest = directive.mid(8);
        bool ok = false;
        const qint64 seconds = rest.toLongLong(&ok);
        if (isDigits(rest) && ok)
            return std::chrono::seconds{seconds};
    }
    return fallback;
}

} // namespace kestrevan
