#pragma once

#include "presentation/providers/auth_inputs.h"
#include "presentation/providers/change_notifier.h"


namespace kestrevan {

// The post-game analysis detail. A later change brings its data stack; here it holds the inputs.
class PGADetailProvider final : public ChangeNotifier {
    Q_OBJECT

public:
    PGADetailProvider() = default;

    // Rebuilds the data stack when the token or the Steam id changed.
    void updateAuth(const QString &token, const QString &steamId);

    QString token() const { return m_auth.token; }
    QString steamId() const { return m_auth.steamId; }
    int dataStackBuilds() const { return m_builds; }

private:
    AuthInputs m_auth;
    int m_builds = 0;
};

} // namespace kestrevan
