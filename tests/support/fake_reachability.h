#pragma once

#include "core/network/network_info.h"

#include <QObject>

namespace kestrevan::test {

// The network as a test sets it: `online` is answered on a later turn, as the system's is.
class FakeReachability final : public ReachabilityChecker {
public:
    void hasInternetAccess(QObject *context, std::function<void(bool)> done) override
    {
        QMetaObject::invokeMethod(context, [done, online = online] { done(online); }, Qt::QueuedConnection);
    }
    bool online = true;
};

} // namespace kestrevan::test
