#include "core/network/loopback_host.h"

namespace kestrevan {

bool isLoopbackHost(const QString &host) noexcept
{
    const QString lower = host.toLower();
    return lower == QLatin1String("127.0.0.1") || lower == QLatin1String("localhost") ||
           lower == QLatin1String("::1") || lower == QLatin1String("[::1]");
}

} // namespace kestrevan
