/*
 * Decides from the sign-in, terms and set-up state whether a navigation must go elsewhere.
 * `readRedirectInputs` takes the sign-in state at once but wraps the store's answers in callbacks,
 * which `decideRedirect` calls only when a rule reaches them. The rules run in order, and later
 * ones rely on what earlier ones have ruled out.
 */
#include "core/navigation/redirect_rule.h"

#include "core/navigation/app_route_paths.h"
#include "core/services/storage_service.h"

namespace kestrevan {

namespace {

// An answer asked for at most once; an absent question answers false.
class Lazy {
public:
    explicit Lazy(const std::function<bool()> &ask) : m_ask(ask) {}
    bool operator()()
    {
        if (!m_value)
            m_value = m_ask ? m_ask() : false;
        return *m_value;
    }

private:
    // A reference, so the `RedirectInputs` must outlive the decision.
    const std::function<bool()> &m_ask;
    std::optional<bool> m_value;
};

} // namespace

std::optional<QString> decideRedirect(const QString &location, const RedirectInputs &inputs)
{
    if (inputs.state == AuthState::Initializing)
        return std::nullopt; // 1
    const bool signedIn = inputs.state == AuthState::Authenticated;
    const bool reconsent = inputs.reconsent;
    const bool onTerms = location == routes::endUserLicenseAgreement;
    const bool onSetup = location == routes::gsiSetup;
    const bool onSignIn = location == routes::login || location == routes::manualAuth;
    Lazy termsAccepted(inputs.termsAccepted);
    Lazy configured(inputs.gsiConfigured);

    // Must come before rule 3, which would otherwise send a user with pending re-consent on to the
    // profile or the set-up.
    if (signedIn && reconsent && !onTerms)
        return routes::endUserLicenseAgreement; // 2
    if (signedIn && onSignIn) {                 // 3
        if (!termsAccepted())
            return routes::endUserLicenseAgreement;
        return configured() ? routes::performanceProfile : routes::gsiSetup;
    }
    // Past this rule a signed-out user is on a sign-in page.
    if (!signedIn && !onSignIn)
        return routes::login; // 4
    if (signedIn && !reconsent && !onTerms && !termsAccepted())
        return routes::endUserLicenseAgreement; // 5
    if (onTerms && !reconsent && termsAccepted())
        return configured() ? routes::performanceProfile : routes::gsiSetup; // 6
    // Relies on `termsAccepted` being false when signed out: otherwise this would send "/login" to
    // the set-up and rule 4 straight back.
    if (!onSetup && !reconsent && termsAccepted() && !configured())
        return routes::gsiSetup;   // 7
    if (onSetup && configured()) { // 8
        // A fresh success keeps the set-up page open although the configuration now exists.
        const bool succeeded = inputs.gsiSucceeded && inputs.gsiSucceeded();
        if (!succeeded)
            return signedIn ? routes::performanceProfile : routes::login;
    }
    return std::nullopt; // 9
}

RedirectInputs readRedirectInputs(const AuthSource &auth, const StorageService *storage,
                                  std::function<bool()> gsiSucceeded)
{
    RedirectInputs inputs;
    inputs.state = auth.state();
    inputs.reconsent = auth.needsReconsent();
    const bool signedIn = inputs.state == AuthState::Authenticated;
    const QString steamId = signedIn ? auth.steamId() : QString();
    // Captures the id by value but the store as a bare pointer, so the store must outlive the
    // returned inputs.
    inputs.termsAccepted = [storage, steamId] {
        return storage && !steamId.isEmpty() && storage->isEulaAcceptedForSteamId(steamId);
    };
    inputs.gsiConfigured = [storage] { return storage && storage->isGsiConfigured(); };
    inputs.gsiSucceeded = std::move(gsiSucceeded);
    return inputs;
}

} // namespace kestrevan
