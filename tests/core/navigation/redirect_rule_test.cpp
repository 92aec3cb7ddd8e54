/*
 * Checks the rule that decides, from a location and the sign-in, terms and set-up facts, whether
 * to redirect and where. The table test calls the decision directly with fixed facts; the walk
 * test puts the same decision into a real router and follows the redirects until they settle. The
 * last tests replace the fixed facts with those read from a sign-in and a store. Rule order
 * carries meaning throughout, since an earlier rule hides the later ones: re-consent beats the
 * sign-in pages, and the terms beat the set-up.
 */
#include "core/navigation/app_route_paths.h"
#include "core/navigation/app_router.h"
#include "core/navigation/redirect_rule.h"
#include "in_memory_key_value_box.h"
#include "navigation_test_support.h"
#include "root/router_config.h"

#include <gtest/gtest.h>

#include <map>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

constexpr auto Init = AuthState::Initializing;
constexpr auto In = AuthState::Authenticated;
constexpr auto Out = AuthState::Unauthenticated;

const QString Stay; // no redirect

// The rows fill these in by position, so the field order matters: {In, true, false} is signed in,
// terms accepted, integration not configured. Facts left out of a row keep the defaults below.
struct Facts {
    AuthState state;
    bool terms = false;              // E
    bool gsi = false;                // G
    bool reconsent = false;          // R
    // Three-valued, so a row that leaves it out also checks that the decision does not ask for it.
    std::optional<bool> succeeded{}; // S; none: it must not be asked
};

// Wraps the flags in callbacks, so the decision can leave unread what it does not need. The
// callbacks hold their own copies of the facts, so the argument may be a temporary, as it is in
// the walk test.
RedirectInputs inputsFor(const Facts &f)
{
    RedirectInputs inputs;
    inputs.state = f.state;
    inputs.reconsent = f.reconsent;
    inputs.termsAccepted = [f] { return f.terms; };
    inputs.gsiConfigured = [f] { return f.gsi; };
    inputs.gsiSucceeded = [f] {
        // ADD_FAILURE marks the test as failed but does not return, so the callback still has to
        // supply an answer.
        if (!f.succeeded)
            ADD_FAILURE() << "the set-up's success was asked outside rule 8";
        return f.succeeded.value_or(false);
    };
    return inputs;
}

} // namespace

// Every rule, in order, with the consequences the rest of the system relies on.
TEST(RedirectRule, DecidesEveryRuleInOrder)
{
    struct Row {
        const char *why;
        Facts facts;
        QString location;
        QString expected; // Stay: no redirect
    };
    // A number opening a label names the rule that should decide the row. For a signed-in user
    // with terms accepted and no integration, /manual-auth leads straight to the set-up by rule 3
    // instead of passing through the profile tab. The rows for the terms page under re-consent
    // guard against a loop: with the terms accepted, rule 6 would send the user on, and rule 2
    // would send them back.
    const Row rows[] = {
        // 1: while initialising every location is allowed.
        {"1 initialising, settings", {Init}, routes::settings, Stay},
        {"1 initialising overrides everything", {Init, false, false, true}, routes::goals, Stay},
        // 2: a re-consent holds the user on the terms, even with the terms accepted earlier.
        {"2 re-consent, profile tab",
         {In, true, true, true},
         routes::performanceProfile,
         routes::endUserLicenseAgreement},
        {"2 re-consent, sign-in page",
         {In, true, true, true},
         routes::login,
         routes::endUserLicenseAgreement},
        {"2 re-consent, set-up", {In, false, false, true}, routes::gsiSetup, routes::endUserLicenseAgreement},
        // 3: a signed-in user on a sign-in page goes on to the next unfinished step.
        {"3 no terms, login", {In}, routes::login, routes::endUserLicenseAgreement},
        {"3 no terms, manual", {In}, routes::manualAuth, routes::endUserLicenseAgreement},
        {"3 done, login", {In, true, true}, routes::login, routes::performanceProfile},
        {"3 not configured, manual", {In, true, false}, routes::manualAuth, routes::gsiSetup},
        // 4: a signed-out user reaches only the two sign-in pages.
        {"4 signed out, goals", {Out}, routes::goals, routes::login},
        {"4 signed out, set-up", {Out}, routes::gsiSetup, routes::login},
        {"4 signed out, terms", {Out}, routes::endUserLicenseAgreement, routes::login},
        {"4 signed out, unknown page", {Out}, "/no-such-page", routes::login},
        {"4 error state", {AuthState::Error}, routes::settings, routes::login},
        {"4 authenticating", {AuthState::Authenticating}, routes::profile, routes::login},
        {"4 checking eligibility", {AuthState::CheckingEligibility}, routes::goals, routes::login},
        {"4 restricted", {AuthState::Restricted}, routes::performanceProfile, routes::login},
        {"4 signed out, login stays", {Out}, routes::login, Stay},
        {"4 signed out, manual stays", {Out}, routes::manualAuth, Stay},
        // 5: the terms come first, from any page.
        {"5 no terms, goals", {In}, routes::goals, routes::endUserLicenseAgreement},
        {"5 no terms, set-up", {In, false, true}, routes::gsiSetup, routes::endUserLicenseAgreement},
        {"5 no terms, on the terms stays", {In}, routes::endUserLicenseAgreement, Stay},
        // 6: accepted terms move on from the terms screen.
        {"6 accepted, configured",
         {In, true, true},
         routes::endUserLicenseAgreement,
         routes::performanceProfile},
        {"6 accepted, not configured", {In, true, false}, routes::endUserLicenseAgreement, routes::gsiSetup},
        // 7: the set-up comes next, from anywhere but itself.
        {"7 not configured, goals", {In, true, false}, routes::goals, routes::gsiSetup},
        {"7 not configured, callouts", {In, true, false}, routes::coachCallouts, routes::gsiSetup},
        {"7 not configured, on the set-up stays", {In, true, false}, routes::gsiSetup, Stay},
        // 8: a configured set-up screen stays only while it shows its fresh success.
        {"8 just succeeded", {In, true, true, false, true}, routes::gsiSetup, Stay},
        {"8 not just succeeded",
         {In, true, true, false, false},
         routes::gsiSetup,
         routes::performanceProfile},
        // A re-consent while the set-up is missing stays on the terms, and moves on once it clears.
        {"re-consent, not configured, on the terms",
         {In, true, false, true},
         routes::endUserLicenseAgreement,
         Stay},
        {"re-consent, no terms, on the terms",
         {In, false, false, true},
         routes::endUserLicenseAgreement,
         Stay},
        {"cleared, not configured, on the terms",
         {In, true, false, false},
         routes::endUserLicenseAgreement,
         routes::gsiSetup},
        // 9: everything done, every page stays.
        {"9 goals", {In, true, true}, routes::goals, Stay},
        {"9 callouts", {In, true, true}, routes::coachCallouts, Stay},
        {"9 unknown page", {In, true, true}, "/no-such-page", Stay},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(decideRedirect(row.location, inputsFor(row.facts)).value_or(Stay), row.expected);
    }
}

TEST(RedirectRule, EachFlagIsReadAtMostOnceAndOnlyWhenARuleNeedsIt)
{
    int termsReads = 0;
    int gsiReads = 0;
    RedirectInputs inputs;
    inputs.state = AuthState::Authenticated;
    // The comma expression counts the read and then answers yes. gsiSucceeded stays unset, as
    // neither decision here concerns the set-up screen.
    inputs.termsAccepted = [&] { return ++termsReads, true; };
    inputs.gsiConfigured = [&] { return ++gsiReads, true; };
    EXPECT_FALSE(decideRedirect(routes::goals, inputs));
    EXPECT_EQ(termsReads, 1);
    EXPECT_EQ(gsiReads, 1);

    termsReads = gsiReads = 0;
    inputs.state = AuthState::Unauthenticated;
    EXPECT_EQ(decideRedirect(routes::goals, inputs), routes::login);
    EXPECT_EQ(termsReads + gsiReads, 0) << "signed out, the store is not asked";
}

// Every combination of sign-in state, flags and starting place settles within the limit and on a
// place the rule lets stay. The terms can only be accepted by a signed-in account: the store is
// asked by Steam id, and a signed-out user has none.
TEST(RedirectRule, NoCombinationEndsInARedirectChain)
{
    const AuthState states[] = {Init, Out, In, AuthState::Error};
    const QString places[] = {routes::login,    routes::manualAuth,         routes::endUserLicenseAgreement,
                              routes::gsiSetup, routes::performanceProfile, routes::settings,
                              "/lesson/7"};
    int walks = 0;
    for (AuthState state : states)
        for (int flags = 0; flags < 16; ++flags)
            for (const QString &place : places) {
                // The loop value packs four facts into bits: 5 is binary 0101, so terms and
                // re-consent are on while the integration and its success are off. Outside the
                // signed-in state the terms bit is forced off.
                const bool terms = (flags & 1) && state == In;
                const bool gsi = flags & 2;
                const bool reconsent = flags & 4;
                const bool succeeded = flags & 8;
                RedirectInputs inputs = inputsFor({state, terms, gsi, reconsent, succeeded});
                AppRouter::Config config;
                config.routes = RouterConfig::routes();
                // Held by reference, which works because `inputs` is declared before the router in
                // the same pass and so outlives it.
                config.redirect = [&inputs](const QString &path) { return decideRedirect(path, inputs); };
                config.initialLocation = place;
                // Construction already resolves the initial location through the redirects. A
                // signed-in user with no flags set who starts on /login is sent to the terms by
                // rule 3, and rule 5 lets that page stay.
                AppRouter router(config);
                SCOPED_TRACE(QStringLiteral("state %1 terms %2 gsi %3 reconsent %4 succeeded %5 from %6")
                                 .arg(int(state))
                                 .arg(terms)
                                 .arg(gsi)
                                 .arg(reconsent)
                                 .arg(succeeded)
                                 .arg(place)
                                 .toStdString());
                ASSERT_FALSE(router.state().error) << router.state().error->message.toStdString();
                // The path where the router stopped must satisfy the rule when asked again, not
                // merely be where the redirects ended.
                EXPECT_FALSE(decideRedirect(router.state().path, inputs));
                ++walks;
            }
    EXPECT_EQ(walks, 4 * 16 * 7);
}

// The inputs as the application reads them, from a sign-in and a real store.
TEST(RedirectRule, ReadsTheTermsForTheSignedInAccountAndTheIntegrationFileOnDisk)
{
    SetupStore store;
    FakeSignIn auth;
    const QString steamId = QStringLiteral("76561198000000001");
    store.acceptTerms(steamId);
    store.configureGsi();

    auth.signIn(QStringLiteral("76561198000000002"));
    // The inputs are read anew for each decision, so the changes made to the sign-in and the store
    // between the checks take effect.
    EXPECT_EQ(decideRedirect(routes::goals, readRedirectInputs(auth, store.storage.get(), {})),
              routes::endUserLicenseAgreement)
        << "another account's acceptance does not count";

    auth.signIn(steamId);
    EXPECT_FALSE(decideRedirect(routes::goals, readRedirectInputs(auth, store.storage.get(), {})));

    store.removeGsiConfigFile();
    EXPECT_EQ(decideRedirect(routes::goals, readRedirectInputs(auth, store.storage.get(), {})),
              routes::gsiSetup)
        << "a configured integration whose file is gone counts as not configured";

    // The integration file is still missing here, so without the re-consent the answer would be
    // the set-up page.
    auth.setReconsent(true);
    EXPECT_EQ(decideRedirect(routes::goals, readRedirectInputs(auth, store.storage.get(), {})),
              routes::endUserLicenseAgreement);

    EXPECT_EQ(decideRedirect(routes::goals, readRedirectInputs(auth, nullptr, {})),
              routes::endUserLicenseAgreement)
        << "without a store the terms count as not accepted";
}

TEST(RedirectRule, AStoreThatFailsToAnswerEndsOnTheErrorPageInsteadOfGuessing)
{
    RecordingErrorSink errors;
    TempDir dir;
    // Pointers without ownership: the store gets the boxes themselves, and the map keeps a way to
    // reach one after it is handed over. They are valid as long as the store keeps its boxes.
    std::map<QString, InMemoryKeyValueBox *> boxes;
    StorageService::Options options{dir.path(), [&](const QString &, const QString &name) {
                                        auto box = std::make_unique<InMemoryKeyValueBox>(name);
                                        boxes[name] = box.get();
                                        return box;
                                    }};
    StorageService storage(errors, options);
    storage.initialize();
    storage.acceptEulaForSteamId(QStringLiteral("76561198000000001"));
    // Switched on after the store is initialised and the terms recorded, so those steps come
    // before the failure. The terms are accepted for the same account that signs in below, which
    // takes the decision past the terms rule to the integration read that fails.
    boxes.at(StorageService::kGsiBox)->setFailReads(true);

    FakeSignIn auth;
    auth.signIn(QStringLiteral("76561198000000001"));
    AppRouter::Config config;
    config.routes = RouterConfig::routes();
    config.redirect = [&](const QString &path) {
        return decideRedirect(path, readRedirectInputs(auth, &storage, {}));
    };
    config.initialLocation = routes::goals;
    AppRouter router(config);
    ASSERT_TRUE(router.state().error);
    EXPECT_EQ(router.state().error->kind, RouterError::Kind::RedirectFailed);
    // The router keeps the requested location instead of falling back to the set-up or the profile
    // tab, either of which would treat the failed read as an answer.
    EXPECT_EQ(router.location(), routes::goals);
    EXPECT_TRUE(router.state().error->message.startsWith("The redirect for /goals failed: "));
}
