#pragma once

#include "core/services/performance/perf_route_source.h"

#include <QString>

namespace kestrevan {

// The least router: one current location that `go` replaces. The route table and the redirect
// rule are a later change; until then every location shows a placeholder page named by it.
class AppRouter final : public PerfRouteSource {
    Q_OBJECT

public:
    // Where a launch starts: the sign-in page, the first a user without an account may see.
    static inline const QString kInitialLocation = QStringLiteral("/login");

    explicit AppRouter(QObject *parent = nullptr) : PerfRouteSource(parent) {}

    std::optional<QString> currentPath() const override { return m_location; }
    QString location() const { return m_location; }
    // Moves to `path`; notifies when it differs from the current location.
    void go(const QString &path)
    {
        if (path == m_location)
            return;
        m_location = path;
        emit locationChanged();
    }

private:
    QString m_location = kInitialLocation;
};

} // namespace kestrevan
