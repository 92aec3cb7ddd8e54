#include "core/network/loopback_host.h"

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QUrl>

namespace kestrevan {

bool isLoopbackHost(const QString &host) noexcept
{
    const QString lower = host.toLower();
    return lower == QLatin1String("127.0.0.1") || lower == QLatin1String("localhost") ||
           lower == QLatin1String("::1") || lower == QLatin1String("[::1]");
}

namespace {

struct Block {
    QPair<QHostAddress, int> subnet;
    HostScope scope;
};

const QList<Block> &localBlocks()
{
    static const QList<Block> blocks = [] {
        const QPair<const char *, HostScope> table[] = {
            {"127.0.0.0/8", HostScope::Loopback},
            {"::1/128", HostScope::Loopback},
            // A connection to the unspecified address reaches this machine's own listeners.
            {"0.0.0.0/8", HostScope::Private},
            {"::/128", HostScope::Private},
            {"10.0.0.0/8", HostScope::Private},
            {"172.16.0.0/12", HostScope::Private},
            {"192.168.0.0/16", HostScope::Private},
            {"169.254.0.0/16", HostScope::Private},
            {"fc00::/7", HostScope::Private},
            {"fe80::/10", HostScope::Private},
        };
        QList<Block> parsed;
        for (const auto &[subnet, scope] : table)
            parsed.append({QHostAddress::parseSubnet(QString::fromLatin1(subnet)), scope});
        return parsed;
    }();
    return blocks;
}

} // namespace

HostScope hostScope(const QString &host)
{
    QString name = host;
    if (name.size() > 2 && name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1); // the root label: "localhost." is localhost
    // The form a URL gives it: lower case, IPv4 written as one number or in hex made dotted decimal.
    QUrl url;
    url.setHost(name);
    if (!url.host().isEmpty())
        name = url.host();

    if (name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost")))
        return HostScope::Loopback;
    QHostAddress address(name);
    if (address.isNull())
        return HostScope::Public;
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4); // also the IPv4 address inside ::ffff:a.b.c.d
    if (isIPv4)
        address = QHostAddress(ipv4);
    for (const Block &block : localBlocks()) {
        if (address.isInSubnet(block.subnet))
            return block.scope;
    }
    return HostScope::Public;
}

} // namespace kestrevan
