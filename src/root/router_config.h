#pragma once

#include "core/navigation/app_router.h"

#include <QVariantMap>

#include <functional>

namespace kestrevan {

class AuthSource;
class GoalSettingProvider;
class StorageService;

// How the router reads the store and records navigations.
struct RouterConfigOptions {
    using Breadcrumb =
        std::function<void(const QString &message, const QString &category, const QVariantMap &data)>;

    // Where the terms and integration flags are read, at each decision. Empty: no store (nothing
    // accepted, nothing set up).
    std::function<const StorageService *()> storage{};
    // Records each navigation (the error reports' breadcrumbs). Empty: not recorded.
    Breadcrumb breadcrumb{};
    // The platform's default route; "/" (a normal launch) starts on the sign-in page.
    QString platformDefaultRoute = QStringLiteral("/");
};

// Builds the application's one router: the route table, the shell with its three tab branches,
// the redirect rule with its limit and refresh sources, and the navigation breadcrumbs.
class RouterConfig {
public:
    RouterConfig() = delete;

    using Options = RouterConfigOptions;

    // A new route table on every call: the top-level routes, then the shell's three branches
    // and its pages.
    static RoutingTable routes();
    // Where a launch starts.
    static QString initialLocation(const QString &platformDefaultRoute);

    // The router over the sign-in provider and the coached-session controller (both refresh
    // sources, read afresh by every decision) and `gsiSucceeded`, which answers whether the
    // integration set-up has just succeeded. The providers may go before the router; from then
    // on nothing is redirected.
    static AppRouter *router(AuthSource &auth, GoalSettingProvider &goalSetting,
                             std::function<bool()> gsiSucceeded, QObject *parent = nullptr,
                             Options options = {});
};

} // namespace kestrevan
