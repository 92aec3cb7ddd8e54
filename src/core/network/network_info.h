#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace kestrevan {

// The platform's answer to "is there internet access?".
class ReachabilityChecker {
public:
    virtual ~ReachabilityChecker() = default;
    // Calls `done` once, on a later turn of the event loop, unless `context` is destroyed first.
    virtual void hasInternetAccess(QObject *context, std::function<void(bool)> done) = 0;
};

// The system's network state (QNetworkInformation). Offline only when the system says so: no
// backend, or an unknown state, counts as online, so that requests go out and fail on their own.
// Start-up makes one for the process.
class SystemReachabilityChecker final : public ReachabilityChecker {
public:
    void hasInternetAccess(QObject *context, std::function<void(bool)> done) override;
};

// What repositories consult before going remote.
class NetworkInfo {
public:
    explicit NetworkInfo(ReachabilityChecker &checker) : m_checker(&checker) {}

    // True when the checker reports internet access; delivered as the checker delivers.
    void isConnected(QObject *context, std::function<void(bool)> done) const;

private:
    ReachabilityChecker *m_checker;
};

} // namespace kestrevan
