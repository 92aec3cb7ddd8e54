/*
 * Runs host lookups through QHostInfo and reduces each result to either an error text or an
 * address count, which stays 0 on failure.
 */
#include "core/network/host_resolver.h"

#include <QHostInfo>

namespace kestrevan {

void SystemHostResolver::lookup(const QString &host, QObject *context, Done done)
{
    QHostInfo::lookupHost(host, context, [done = std::move(done)](const QHostInfo &info) {
        HostLookup lookup;
        if (info.error() != QHostInfo::NoError)
            lookup.error = info.errorString();
        else
            lookup.addressCount = int(info.addresses().size());
        done(lookup);
    });
}

} // namespace kestrevan
