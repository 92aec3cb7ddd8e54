#pragma once

#include "presentation/providers/auth_inputs.h"
#include "presentation/providers/change_notifier.h"
#include "presentation/providers/performance_provider.h"

#include <QPointer>

#include <optional>

namespace kestrevan {

// The player's profile and public-account check. A later change brings the check itself; here it
// holds the sign-in inputs and the answer the shell reads.
class ProfileProvider final : public ChangeNotifier {
    Q_OBJECT

public:
    explicit ProfileProvider(PerformanceProvider &performance);

    // Signed in with the same pair: nothing. A changed Steam id, or signed out: clears the state.
    void updateAuth(const QString &token, bool signedIn, const QString &steamId);
    // Clears all profile state and advances the generation, so late answers are dropped; notifies.
    void reset();

    bool hasCheckAnswer() const { return m_status.has_value(); }
    bool lastCheckFailed() const { return m_failed; }
    std::optional<int> status() const { return m_status; }
    int generation() const { return m_generation; }
    QString steamId() const { return m_auth.steamId; }
    bool isSignedIn() const { return m_signedIn; }
    PerformanceProvider *performance() const { return m_performance; }

private:
    void clearState();

    QPointer<PerformanceProvider> m_performance;
    AuthInputs m_auth;
    bool m_signedIn = false;
    std::optional<int> m_status;
    bool m_failed = false;
    int m_generation = 0;
};

} // namespace kestrevan
