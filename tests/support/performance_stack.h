#pragma once

#include "core/network/backend_http_client.h"
#include "core/network/network_failure_reporter.h"
#include "fake_reachability.h"
#include "presentation/providers/performance_provider.h"

#include <QStringList>

namespace kestrevan::test {

// What a performance provider needs to load from the fake backend: the statistics client, a
// failure reporter whose breadcrumbs a test can read, and the network as the test sets it.
class PerformanceStack final : public NetworkFailureSink {
public:
    void error(const QString &, const QString &, const QString &reason) override { errors.append(reason); }
    void breadcrumb(const QString &message, const QMap<QString, QString> &) override { breadcrumbs.append(message); }
    void warning(const QString &, const QStringList &, const QMap<QString, QString> &, const QVariantMap &) override {}

    // The provider's collaborators; the others (store, reports, analytics, consent) as given.
    PerformanceProvider::Dependencies dependencies(PerformanceProvider::Dependencies with = {})
    {
        with.makeClient = [](const QString &token) { return BackendHttpClient::statsApi(NetworkSinks{}, token); };
        with.networkFailures = &reporter;
        with.reachability = &reachability;
        return with;
    }

    QStringList errors;
    QStringList breadcrumbs;
    NetworkFailureReporter reporter{*this};
    FakeReachability reachability;
};

} // namespace kestrevan::test
