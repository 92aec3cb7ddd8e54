#pragma once

#include "presentation/providers/change_notifier.h"


namespace kestrevan {

// The settings screen's state. A later change brings its diagnostics repository; here it holds
// the token it was built with.
class SettingsProvider final : public ChangeNotifier {
    Q_OBJECT

public:
    explicit SettingsProvider(const QString &token = {}) : m_token(token) {}

    // Rebuilds the diagnostics repository when the token changed.
    void updateAuth(const QString &token);

    QString token() const { return m_token; }
    int repositoryBuilds() const { return m_builds; }

private:
    QString m_token;
    int m_builds = 0;
};

} // namespace kestrevan
