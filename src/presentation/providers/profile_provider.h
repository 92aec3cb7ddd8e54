#pragma once

#include "presentation/providers/auth_inputs.h"
#include "presentation/providers/change_notifier.h"
#include "presentation/providers/performance_provider.h"

#include <QPointer>

#include <functional>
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

    // Runs the public-account check for a Steam id and answers once through `done`: the status,
    // or a failure. The account code installs the real check; without one, nothing runs.
    using CheckDone = std::function<void(std::optional<int> status, bool failed)>;
    using PublicCheck = std::function<void(const QString &steamId, CheckDone done)>;
    void setPublicCheck(PublicCheck check) { m_check = std::move(check); }
    // Runs the check again (one at a time) when a Steam id is held: the previous answer and
    // failure are cleared first, with a notification, and the outcome is stored when it comes.
    void isProfilePublic();
    // Stores a check outcome (an answer is then present); notifies.
    void setCheckAnswer(std::optional<int> status, bool failed);

    bool hasCheckAnswer() const { return m_hasChecked; }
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
    PublicCheck m_check;
    bool m_checking = false;
    bool m_hasChecked = false;
    std::optional<int> m_status;
    bool m_failed = false;
    int m_generation = 0;
};

} // namespace kestrevan
