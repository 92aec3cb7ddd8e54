#pragma once

#include "presentation/providers/auth_inputs.h"
#include "presentation/providers/change_notifier.h"

namespace kestrevan {

// The match history. A later change brings its repository and pages; here it holds the sign-in
// inputs and the loading flags the shell drives.
class GameAnalysisProvider final : public ChangeNotifier {
    Q_OBJECT

public:
    GameAnalysisProvider() = default;

    // Rebuilds the data stack when the token or the Steam id changed.
    void updateAuth(const QString &token, const QString &steamId);
    // Loads the first page with a loading state; nothing before sign-in has built the data stack.
    void loadGameAnalysis(const QString &steamId);
    // Re-fetches the first page without a loading state: only with a Steam id, nothing loading
    // and a data stack.
    void silentRefresh();

    QString steamId() const { return m_auth.steamId; }
    QString token() const { return m_auth.token; }
    bool hasRepository() const { return m_hasRepository; }
    bool isLoading() const { return m_loading; }
    int dataStackBuilds() const { return m_builds; }
    int silentRefreshes() const { return m_silentRefreshes; }

private:
    AuthInputs m_auth;
    bool m_hasRepository = false;
    bool m_loading = false;
    int m_builds = 0;
    int m_silentRefreshes = 0;
};

} // namespace kestrevan
