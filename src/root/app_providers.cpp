/*
 * Builds the list of entries from which a ProviderTree makes the application's providers. Services
 * that already exist come first, then the sign-in source, then the providers that use it. A proxy
 * entry carries the keys it depends on, a factory, and an update step that reads the sign-in
 * source from the tree and hands its values on. The factories hold their inputs by value, because
 * the `inputs` parameter does not outlive the call that returns the list.
 */
#include "root/app_providers.h"

#include "core/auth/auth_source.h"
#include "data/datasources/local/public_check_unlock_store.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/gsi_setup_provider.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"

namespace kestrevan {

namespace {

using Entry = ProviderTree::Entry;

} // namespace

// An entry stands after those it depends on: sign-in, performance, game analysis, and then goal
// setting, which names all three. Keep that order when adding one.
QList<Entry> getAppProviders(AppProviderInputs inputs)
{
    // These keys name in a dependency list what the entry's functions read by type. A provider
    // that starts to read another one needs that key in its list as well.
    const QByteArray auth = ProviderTree::keyOf<AuthSource>();
    const QByteArray performance = ProviderTree::keyOf<PerformanceProvider>();
    const QByteArray gameAnalysis = ProviderTree::keyOf<GameAnalysisProvider>();

    QList<Entry> list;
    list << ProviderTree::existing(provider_keys::kCoachUpdaterService, inputs.coachUpdater)
         << ProviderTree::existing(provider_keys::kUpdateService, inputs.updateService)
         << ProviderTree::existing(provider_keys::kBinaryUpdateService, inputs.binaryUpdate)
         << ProviderTree::existing(provider_keys::kCoachPatchService, inputs.coachPatch);

    // Exactly one sign-in provider: the restored one when start-up has it.
    if (inputs.restoredAuth) {
        list << ProviderTree::existing<AuthSource>(inputs.restoredAuth);
    } else {
        // Moved into a local so that the factory can capture it. The test for a missing creator
        // sits inside the factory, so the list itself is built without one, and the error comes
        // only when the tree asks for the sign-in source.
        auto createAuth = std::move(inputs.createAuth);
        list << ProviderTree::created<AuthSource>([createAuth](ProviderTree &) {
            if (!createAuth)
                throw std::logic_error("getAppProviders: no sign-in provider to create");
            return createAuth();
        });
    }

    GsiSetupProvider::Dependencies gsiSetup;
    gsiSetup.gsi = inputs.gsi;
    gsiSetup.storage = inputs.storage;
    list << ProviderTree::created<GsiSetupProvider>(
        [gsiSetup](ProviderTree &) { return std::make_unique<GsiSetupProvider>(gsiSetup); });

    list << ProviderTree::proxy<PerformanceProvider>(
        {auth},
        [with = inputs.performance](ProviderTree &) { return std::make_unique<PerformanceProvider>(with); },
        [](ProviderTree &tree, PerformanceProvider &provider) {
            // Of the update steps here, this is the only one that passes on whether the account is
            // a new sign-up.
            const AuthSource &signIn = tree.read<AuthSource>();
            provider.updateAuth(signIn.token(), signIn.isNewSignup(), signIn.steamId());
        });

    list << ProviderTree::proxy<ProfileProvider>(
        {auth, performance},
        [storage = inputs.storage, publicChecks = inputs.publicChecks](ProviderTree &tree) {
            // Without storage the unlock store keeps its default value. The factory also reads the
            // performance provider, which is why that key is listed although the update step reads
            // only the sign-in source.
            ProfileProvider::Dependencies with;
            if (storage)
                with.unlockStore = std::make_shared<LocalPublicCheckUnlockStore>(*storage);
            with.makeRepository = publicChecks;
            return std::make_unique<ProfileProvider>(tree.read<PerformanceProvider>(), std::move(with));
        },
        [](ProviderTree &tree, ProfileProvider &provider) {
            // The only update step that looks at the sign-in state; the others pass the token on
            // as it stands.
            const AuthSource &signIn = tree.read<AuthSource>();
            // Anything but signed in clears the profile, even while a Steam id is still held.
            if (signIn.state() == AuthState::Authenticated)
                provider.updateAuth(signIn.token(), true, signIn.steamId());
            else
                provider.updateAuth(QString(), false, QString());
        });

    list << ProviderTree::proxy<GameAnalysisProvider>(
        {auth},
        [gameHistory = inputs.gameHistory](ProviderTree &) {
            return std::make_unique<GameAnalysisProvider>(gameHistory);
        },
        [](ProviderTree &tree, GameAnalysisProvider &provider) {
            const AuthSource &signIn = tree.read<AuthSource>();
            provider.updateAuth(signIn.token(), signIn.steamId());
        });

    auto coach = std::move(inputs.coach);
    list << ProviderTree::proxy<GoalSettingProvider>(
        {auth, performance, gameAnalysis},
        [coach](ProviderTree &) { return std::make_unique<GoalSettingProvider>(coach); },
        [](ProviderTree &tree, GoalSettingProvider &provider) {
            const AuthSource &signIn = tree.read<AuthSource>();
            provider.updateAuth(signIn.token(), signIn.steamId());
            // read() returns references, so neither pointer is null. Both providers are named as
            // dependencies of this entry for that reason.
            provider.setProviders(&tree.read<PerformanceProvider>(), &tree.read<GameAnalysisProvider>());
        });

    list << ProviderTree::proxy<SettingsProvider>(
        {auth}, [settings = inputs.settings](ProviderTree &) { return std::make_unique<SettingsProvider>(settings); },
        [](ProviderTree &tree, SettingsProvider &provider) { provider.updateAuth(tree.read<AuthSource>().token()); });

    list << ProviderTree::proxy<CoachCalloutsProvider>(
        {auth},
        [calloutRules = inputs.calloutRules](ProviderTree &) {
            // The rules are optional: without a maker the provider gets null. The maker is called
            // when the provider is built, not while this list is put together.
            return std::make_unique<CoachCalloutsProvider>(calloutRules ? calloutRules() : nullptr);
        },
        [](ProviderTree &tree, CoachCalloutsProvider &provider) {
            provider.updateAuth(tree.read<AuthSource>().token());
        });

    // Filled once here and captured by value; the factory passes its own copy without moving from
    // it, so the captured set stays complete. Moving the maker out of `inputs` is fine as nothing
    // below reads it again.
    PGADetailProvider::Dependencies pgaDetails;
    pgaDetails.makeRepository = std::move(inputs.pgaDetails);
    pgaDetails.lifecycle = inputs.lifecycle;
    list << ProviderTree::proxy<PGADetailProvider>(
        {auth}, [pgaDetails](ProviderTree &) { return std::make_unique<PGADetailProvider>(pgaDetails); },
        [](ProviderTree &tree, PGADetailProvider &provider) {
            const AuthSource &signIn = tree.read<AuthSource>();
            provider.updateAuth(signIn.token(), signIn.steamId());
        });

    // Same pattern as the details provider above, with the same lifecycle object given to both.
    LessonsProvider::Dependencies lessons;
    lessons.makeDataSource = std::move(inputs.lessons);
    lessons.lifecycle = inputs.lifecycle;
    list << ProviderTree::proxy<LessonsProvider>(
        {auth}, [lessons](ProviderTree &) { return std::make_unique<LessonsProvider>(lessons); },
        [](ProviderTree &tree, LessonsProvider &provider) {
            const AuthSource &signIn = tree.read<AuthSource>();
            provider.updateAuth(signIn.token(), signIn.steamId());
        });

    // A plain created entry, not a proxy: it names no dependencies and has no update step, so this
    // list hands it no token or Steam id.
    list << ProviderTree::created<TourProvider>(
        [storage = inputs.storage, logEvent = std::move(inputs.logTourEvent)](ProviderTree &) {
            return std::make_unique<TourProvider>(storage, logEvent);
        });
    return list;
}

} // namespace kestrevan
