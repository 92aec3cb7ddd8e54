#include "core/network/network_info.h"

#include <QNetworkInformation>
#include <QPointer>

namespace kestrevan {

void SystemReachabilityChecker::hasInternetAccess(QObject *context, std::function<void(bool)> done)
{
    static const bool loaded =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    bool online = true;
    if (loaded) {
        if (const QNetworkInformation *information = QNetworkInformation::instance()) {
            const auto reachability = information->reachability();
            online = reachability == QNetworkInformation::Reachability::Online ||
                     reachability == QNetworkInformation::Reachability::Unknown;
        }
    }
    if (!context)
        return;
    QPointer<QObject> guard(context);
    QMetaObject::invokeMethod(
        context,
        [guard, online, done = std::move(done)] {
            if (guard && done)
                done(online);
        },
        Qt::QueuedConnection);
}

void NetworkInfo::isConnected(QObject *context, std::function<void(bool)> done) const
{
    m_checker->hasInternetAccess(context, std::move(done));
}

} // namespace kestrevan
