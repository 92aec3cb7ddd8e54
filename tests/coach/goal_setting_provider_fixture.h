/*
 * Builds a GoalSettingProvider whose surroundings are fakes or recorders, so that tests can drive
 * it and read back what it did. control() turns the fixture's members into the provider's
 * dependencies, and its callbacks append to lists and counters that tests inspect. make() creates
 * the provider and has to run before signIn(), which dereferences it. Requests to the coach are
 * not kept in these lists: they are read back from what the fake coach process recorded.
 */
#pragma once

#include "coach_service_fixture.h"

#include "core/errors/error_text.h"
#include "core/network/network_failure_reporter.h"
#include "core/network/network_info.h"
#include "core/network/static_data/static_shared_data.h"
#include "core/services/coach/game/game_monitor.h"
#include "core/services/storage_service.h"
#include "data/datasources/local/goal_settings_local_datasource.h"
#include "data/datasources/remote/goal_settings_remote_datasource.h"
#include "data/repositories/goal_settings_repository.h"
#include "platform/platform_registry.h"
#include "platform/url_launcher.h"
#include "presentation/providers/goal_setting_provider.h"

#include "fake_backend.h"
#include "fake_reachability.h"
#include "fake_services.h"
#include "in_memory_key_value_box.h"
#include "recording_url_launcher.h"

#include <QDir>
#include <QJsonDocument>

namespace kestrevan::test {

// Drops all reports, so failures that tests provoke on purpose reach no outside sink.
class SilentNetworkSink final : public NetworkFailureSink {
public:
    void error(const QString &, const QString &, const QString &) override {}
    void breadcrumb(const QString &, const QMap<QString, QString> &) override {}
    void warning(const QString &, const QStringList &, const QMap<QString, QString> &, const QVariantMap &) override {}
};

// The controller over the coach service with the fake coach, the goals data over the fake backend,
// a store in memory, a recording URL launcher and a game monitor that never scans.
class GoalSettingProviderFixture : public CoachServiceFixture {
protected:
    // The order follows the references: the disk cache takes the initialized storage, and the
    // static data takes the disk cache.
    GoalSettingProviderFixture()
    {
        StorageService::Options options;
        options.directory = storageDir.path();
        // Each opening yields a fresh box in memory, so stored values do not outlive the box.
        options.openBox = [](const QString &, const QString &name) { return std::make_unique<InMemoryKeyValueBox>(name); };
        storage = std::make_unique<StorageService>(errors, options);
        storage->initialize();
        disk = std::make_unique<StorageServiceStaticDataDiskCache>(*storage);
        staticData = std::make_unique<StaticSharedData>(backend.baseUrl(BackendRole::PublicBucket) + "/index.json",
                                                        *disk, NetworkSinks{&perf, {}});
        // The registry is a process-wide singleton, so the destructor has to clear it or the next
        // test would find this launcher.
        platform::PlatformRegistry::instance().registerService(urls);
    }

    ~GoalSettingProviderFixture() override
    {
        // Members are destroyed in reverse order, so the lists and counters declared after
        // provider would go before it. Resetting it here keeps them alive for callbacks made
        // during its destruction, and keeps the registry filled until it is gone.
        provider.reset();
        platform::PlatformRegistry::instance().clear();
    }

    // The result holds raw pointers and callbacks into this fixture, so a provider built from it
    // must not outlive the fixture.
    GoalSettingProvider::CoachControl control()
    {
        GoalSettingProvider::CoachControl c;
        c.backend = &service;
        c.storage = storage.get();
        c.errors = &errors;
        c.breadcrumb = [this](const QString &message) { breadcrumbs.append(message); };
        // Recording the token at each call shows how often a repository was created and for whom.
        // The repositories share one storage and one static data object.
        c.makeRepository = [this](const QString &token) -> std::shared_ptr<GoalSettingsRepository> {
            repositoryTokens.append(token);
            NetworkSinks sinks{&perf, {}};
            return std::make_shared<GoalSettingsRepositoryImpl>(
                std::shared_ptr<GoalSettingsRemoteDatasource>(
                    GoalSettingsRemoteDatasourceImpl::create(sinks, token, *staticData, failures)),
                std::make_shared<GoalSettingsLocalDataSourceImpl>(*storage, &errors), NetworkInfo(online),
                &errors);
        };
        c.registerHotkeys = [this](const HotkeyBindingModel &bindings) { registered.append(bindings); };
        c.unregisterHotkeys = [this] { ++unregistered; };
        c.hibernate = [this](const QString &reason) { windowCalls.append("hibernate " + reason); };
        // The flag becomes part of the text, so one string comparison checks both: a deferred wake
        // for "match_ended webhook" is kept as "wake match_ended webhook (deferred)".
        c.wake = [this](const QString &reason, bool defer) {
            windowCalls.append("wake " + reason + (defer ? " (deferred)" : ""));
        };
        c.gameMonitor = &monitor;
        // The tag is put in front in brackets, as in "[ERROR] Game launch failed: ...", which is
        // the form the tests match.
        c.sessionLog = [this](const QString &message, const QString &tag) { sessionLines.append("[" + tag + "] " + message); };
        c.lifecycleLog = [this](const QString &message) { lifecycleLines.append(message); };
        c.launcher = GameLauncher(urls.get(), [](const QString &) { return QString(); });
        c.clock = &clock;
        return c;
    }

    // A second call replaces the provider and invalidates references to the earlier one. The
    // signal is connected after construction, so changes emitted by the constructor are not
    // counted.
    GoalSettingProvider &make()
    {
        provider = std::make_unique<GoalSettingProvider>(control());
        QObject::connect(provider.get(), &GoalSettingProvider::changed, [this] { ++notifications; });
        return *provider;
    }

    // Signs in and waits for the whole start-up: ready, player set, watcher running.
    bool signIn(const QString &token = kToken, const QString &steamId = kSteamId)
    {
        provider->updateAuth(token, steamId);
        // The start-up's last request, the hotkeys, is not awaited by the controller.
        return drive([&] {
            // Waiting for the hotkey request too keeps it from arriving later, where it would
            // spoil a test that counts those requests.
            return provider->isBackendReady() && provider->isWatcherRunning() &&
                   !coachRequestsTo("/hotkey_config").isEmpty();
        });
    }

    // The coach's control requests, "METHOD /path", without the polls.
    QStringList coachRequests() const
    {
        // How often these paths are asked depends on timing, so leaving them out keeps the
        // returned list repeatable.
        static const QStringList kPolls{"/ready", "/watcher_status", "/dota_keybinds"};
        QStringList seen;
        for (const FakeCoachRequest &request : bundle.recordedRequests())
            if (!kPolls.contains(request.path))
                seen << request.method + " " + request.path;
        return seen;
    }
    // Matches the path alone, whatever the method, and does not filter out the polls.
    QList<FakeCoachRequest> coachRequestsTo(const QString &path) const
    {
        QList<FakeCoachRequest> found;
        for (const FakeCoachRequest &request : bundle.recordedRequests())
            if (request.path == path)
                found << request;
        return found;
    }
    // Deletes the recordings on disk, so later counts start from zero without restarting the
    // coach.
    void forgetCoachRequests() const { QDir(bundle.runtimeDirectory() + "/fake_coach/requests").removeRecursively(); }

    // Builds a complete won match and then lays data over it, replacing equal keys and adding new
    // ones. With {"hero_id", 8}, hero 74 becomes 8 and the other values stay.
    static QJsonObject matchEnd(const QString &id, const QJsonObject &data = {})
    {
        QJsonObject sessionData{{"result", "win"}, {"hero_id", 74}, {"role", "Mid"}, {"duration_seconds", 2400},
                                {"kills", 7},      {"deaths", 2},   {"assists", 11}};
        for (auto it = data.begin(); it != data.end(); ++it)
            sessionData.insert(it.key(), it.value());
        return {{"match_id", id}, {"session_data", sessionData}};
    }

    static inline const QString kToken = QStringLiteral("session-token-0001");
    static inline const QString kSteamId = QStringLiteral("76561198000000001");

    TempDir storageDir;
    RecordingErrorSink errors;
    RecordingPerfRecorder perf;
    // storage, disk and staticData depend on each other in that order, and destruction in reverse
    // order keeps each one alive for its user.
    std::unique_ptr<StorageService> storage;
    FakeBackend backend{clock};
    std::unique_ptr<StorageServiceStaticDataDiskCache> disk;
    std::unique_ptr<StaticSharedData> staticData;
    SilentNetworkSink networkSink;
    NetworkFailureReporter failures{networkSink};
    FakeReachability online;
    // The probe answers false at once, so a running game never comes from here. Tests emit
    // onGameRunningChanged themselves.
    GameMonitor monitor{{[](GameMonitor::ProbeDone done) { done(false); }}};
    // Shared because the platform registry holds it as well, while tests set its answer and read
    // the opened URLs.
    std::shared_ptr<RecordingUrlLauncher> urls = std::make_shared<RecordingUrlLauncher>();
    std::unique_ptr<GoalSettingProvider> provider;

    QStringList repositoryTokens;
    QStringList breadcrumbs;
    QStringList windowCalls;
    QStringList sessionLines;
    QStringList lifecycleLines;
    QList<HotkeyBindingModel> registered;
    int unregistered = 0;
    // Start-up may notify as well, so compare against an earlier reading rather than a fixed
    // total.
    int notifications = 0;
};

} // namespace kestrevan::test
