#pragma once

#include "core/auth/auth_source.h"

#include <QString>

#include <functional>
#include <optional>

namespace kestrevan {

class StorageService;

// What the redirect decision reads. The three questions are asked only when a rule needs their
// answer, and each at most once per decision: the integration check looks at a file.
struct RedirectInputs {
    AuthState state = AuthState::Initializing;
    bool reconsent = false;              // the signed-in user must accept changed terms again
    std::function<bool()> termsAccepted; // by the signed-in Steam account; false when signed out
    std::function<bool()> gsiConfigured; // the integration config was written and still exists
    std::function<bool()> gsiSucceeded;  // the set-up has just reported success
};

// Where a navigation to `location` (its path, without query) must go instead, or nothing to let
// it through. The rules, first match decides:
//   1 sign-in state initialising                 stay
//   2 signed in, re-consent, not on the terms     terms
//   3 signed in, on a sign-in page                terms / profile / set-up, the next unfinished
//   4 signed out, not on a sign-in page           sign-in
//   5 signed in, terms not accepted, elsewhere    terms
//   6 terms accepted, on the terms                profile, or set-up when not configured
//   7 terms accepted, not configured, elsewhere   set-up
//   8 configured, on the set-up, no fresh success profile, or sign-in when signed out
// Rules 6 and 7 never apply while a re-consent is pending: the terms screen holds that user
// (rule 7 alone would send them to the set-up, and rule 2 straight back, until the chain broke).
std::optional<QString> decideRedirect(const QString &location, const RedirectInputs &inputs);

// The inputs as the application reads them: the sign-in provider, the store and the set-up's
// success callback. Without a store the terms count as not accepted and the integration as not
// configured. A store failure reaches the caller.
RedirectInputs readRedirectInputs(const AuthSource &auth, const StorageService *storage,
                                  std::function<bool()> gsiSucceeded);

} // namespace kestrevan
