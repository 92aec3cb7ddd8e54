/*
 * Drives the coach from sign-in to shutdown and reports its progress to listeners. A first Steam
 * id in updateAuth sets off a chain of callbacks: prepare the install, start the coach, probe it
 * once, configure the player, aim the game-state config, restore the volume, load the hotkey data
 * and then poll for Dota on a timer. m_backendReady gates the later steps, and a missed probe
 * resumes the chain from the lifecycle signal. Replies may arrive after the provider is destroyed,
 * so callbacks hold a QPointer and test it first. dispose detaches the hooks before it stops the
 * coach, and notify is silent from then on.
 */
#include "presentation/providers/goal_setting_provider.h"

#include "core/errors/error_sink.h"
#include "core/errors/error_text.h"
#include "core/errors/stack_trace.h"
#include "core/services/coach/gsi/gsi_service.h"
#include "core/services/coach/kestrevan_backend_service.h"
#include "core/services/storage_service.h"
#include "core/utils/clock.h"
#include "core/utils/secret_redactor.h"
#include "core/utils/timer.h"
#include "data/repositories/goal_settings_repository.h"

#include <QDebug>
#include <QJsonDocument>
#include <QPromise>
#include <QRegularExpression>

namespace kestrevan {

namespace {

const QString kStartingBackend = QStringLiteral("Starting backend...");

// Runs `done` once all `count` steps have called the returned function.
std::function<void()> joinAll(int count, std::function<void()> done)
{
    // The counter is shared because std::function copies its callable: each loader gets its own
    // copy, yet all must count down together. With a count of 3 the calls leave 2, 1 and 0, and
    // only the last runs `done`. A step that never calls back would hold `done` back for good, so
    // a loader has to report on its failure paths too.
    auto remaining = std::make_shared<int>(count);
    return [remaining, done = std::move(done)] {
        if (--*remaining == 0 && done)
            done();
    };
}

} // namespace

// The switch has no default, so compilers that check enum switches can warn when a new state lacks
// a name. A value outside the enum falls through to an empty string.
QString launchGameStateName(LaunchGameState state)
{
    switch (state) {
    case LaunchGameState::ready:
        return QStringLiteral("LaunchGameState.ready");
    case LaunchGameState::launching:
        return QStringLiteral("LaunchGameState.launching");
    case LaunchGameState::running:
        return QStringLiteral("LaunchGameState.running");
    case LaunchGameState::error:
        return QStringLiteral("LaunchGameState.error");
    }
    return {};
}

GoalSettingProvider::GoalSettingProvider() = default;

// With a coach service set, construction alone installs the hooks and starts the webhook server.
// The coach itself waits for updateAuth to bring a Steam id.
GoalSettingProvider::GoalSettingProvider(CoachControl control) : m_control(std::move(control))
{
    qDebug().noquote() << "[GoalSettingProvider] created";
    initializeKestrevan();
}

GoalSettingProvider::~GoalSettingProvider()
{
    // An owner may have called dispose already; the flag keeps the coach from being stopped a
    // second time.
    if (!m_disposed)
        dispose();
    *m_alive = false;
}

// --- Construction and disposal.

void GoalSettingProvider::initializeKestrevan()
{
    // Runs at most once. m_initialized also tells removeHooks that the hooks on the shared service
    // are this provider's.
    if (m_initialized || !m_control.backend)
        return;
    m_initialized = true;
    // The hooks go in before the server starts, so an event that arrives at once finds its
    // handler. A server that fails to start is only printed, and the provider stays usable.
    installHooks();
    m_control.backend->initialize([](const std::exception_ptr &error) {
        if (error)
            qDebug().noquote() << "[GoalSettingProvider] webhook server did not start:" << errorText(error);
    });
}

// Each hook is a single slot on the service, so assigning it replaces whatever was there. The
// hooks capture a QPointer because the service can outlive this provider.
void GoalSettingProvider::installHooks()
{
    KestrevanBackendService &backend = *m_control.backend;
    QPointer<GoalSettingProvider> self(this);
    backend.onMatchStarted = [self](const QString &matchId) {
        if (self)
            self->handleMatchStarted(matchId);
    };
    backend.onMatchEnded = [self](const QJsonObject &body, std::function<void(std::optional<MatchEndDisposition>)> answer) {
        // The coach's request waits for a reply, so `answer` is called even when the provider is
        // gone; it then gets noHandler.
        const MatchEndDisposition disposition = self ? self->handleMatchEnded(body) : MatchEndDisposition::noHandler;
        if (answer)
            answer(disposition);
    };
    backend.onSessionEnded = [self](const QJsonObject &body) {
        if (self)
            self->handleSessionEnded(body);
    };
    // A match counts as in progress while m_currentMatchId holds a value. A destroyed provider
    // reads as no match.
    backend.isMatchInProgress = [self] { return self && self->m_currentMatchId.has_value(); };
}

void GoalSettingProvider::removeHooks()
{
    // A provider that installed no hooks leaves the service's slots alone, since they may belong
    // to someone else.
    if (!m_initialized || !m_control.backend)
        return;
    KestrevanBackendService &backend = *m_control.backend;
    backend.onMatchStarted = nullptr;
    backend.onMatchEnded = nullptr;
    backend.onSessionEnded = nullptr;
    backend.isMatchInProgress = nullptr;
}

void GoalSettingProvider::dispose()
{
    if (m_disposed)
        return;
    // Set before the teardown, so that nothing below, nor the reply to the stop, reaches listeners
    // through notify.
    m_disposed = true;
    // Unhooked before the coach stops, so events sent while it shuts down no longer enter this
    // provider.
    removeHooks();
    stopWatcherPolling();
    QObject::disconnect(m_lifecycleFollow);
    if (m_control.unregisterHotkeys)
        m_control.unregisterHotkeys();
    QObject::disconnect(m_gameRunningSubscription);
    // The returned future is dropped: disposal does not wait for the coach to finish stopping.
    if (m_control.backend)
        stopBackend();
}

void GoalSettingProvider::notify()
{
    if (!m_disposed)
        notifyListeners();
}

// --- Sign-in.

void GoalSettingProvider::updateAuth(const QString &token, const QString &steamId)
{
    // Copied before replace overwrites it; the old id decides below between first sign-in, player
    // switch, sign-out and token refresh.
    const QString previousId = m_auth.steamId;
    const bool wasSignedOut = previousId.isEmpty();
    if (!m_auth.replace(token, steamId))
        return;
    // From none to A starts the coach. From A to B clears A and configures B if the coach is
    // ready. From A to none only clears A. A new token for the same id touches neither the coach's
    // settings nor its player.
    const bool idChanged = steamId != previousId;
    // This comes before the new player is configured, so that the old player's settings are
    // dropped first and not the new one's.
    if (idChanged && m_control.backend) {
        m_control.backend->forgetUserSettings();
        if (!wasSignedOut)
            m_control.backend->clearCoachPlayer([](KestrevanBackendService::ClearPlayerOutcome) {});
    }
    if (!token.isEmpty())
        initializeDependencies();
    // The first sign-in returns here because the start-up chain configures the player itself, once
    // the coach has answered its probe.
    if (wasSignedOut && !steamId.isEmpty()) {
        startBackendOnStartup();
        return;
    }
    qDebug().noquote() << "[GoalSettingProvider] auth update: steam id" << steamId;
    // Straight from one player to another: the coach coaches the new one once it is ready (a start
    // still under way configures the held player itself).
    if (idChanged && !wasSignedOut && !steamId.isEmpty() && m_backendReady) {
        configureKestroPlayer(token, steamId, [](const std::exception_ptr &error) {
            if (error)
                qDebug().noquote() << "[GoalSettingProvider] player switch not configured:" << errorText(error);
        });
    }
}

void GoalSettingProvider::setProviders(PerformanceProvider *performance, GameAnalysisProvider *gameAnalysis)
{
    // Both are held as QPointers: not owned, and null again once the other provider is destroyed.
    m_performance = performance;
    m_gameAnalysis = gameAnalysis;
}

void GoalSettingProvider::initializeDependencies()
{
    // The repository is bound to one token, so a new token needs a new object. Holders of the old
    // shared pointer keep it alive until they let go.
    if (m_control.makeRepository)
        m_repository = m_control.makeRepository(m_auth.token);
}

// --- Coach start-up.

void GoalSettingProvider::startBackendOnStartup()
{
    if (m_auth.steamId.isEmpty() || !m_control.backend) {
        qDebug().noquote() << "[GoalSettingProvider] no coach start-up without a player or a coach";
        return;
    }
    QPointer<GoalSettingProvider> self(this);
    // Kept as a lambda because it has two callers: directly when there is no install step, or
    // after prepareCoachForLaunch has finished.
    auto start = [self] {
        if (!self)
            return;
        self->m_backendStatus = kStartingBackend;
        self->notify();
        self->m_control.backend->startBackend(
            [self](const std::exception_ptr &error) {
                if (!self)
                    return;
                if (error) {
                    self->failStartup(error);
                    return;
                }
                self->m_backendStatus.clear();
                // A started process need not be answering yet, so readiness comes from this
                // separate probe and not from the successful start.
                self->m_control.backend->checkBackendReady([self](bool ready) {
                    if (!self)
                        return;
                    self->m_backendReady = ready;
                    if (!ready) {
                        // The one probe missed: the rest follows when the coach says it is ready.
                        self->followLifecycleAfterMissedProbe();
                        self->notify();
                        return;
                    }
                    self->finishStartupWhenReady([self](const std::exception_ptr &failure) {
                        if (self)
                            self->failStartup(failure);
                    });
                });
            },
            false, [self](const QString &line) {
                // Output lines come in while the coach starts; those with a friendly text replace
                // the status shown to the user.
                if (self)
                    self->onStatusLine(line);
            });
    };

    // Both functions are needed: a check without an installer could find work that nobody can do.
    // If either is absent, the coach is started as it is.
    if (!m_control.checkCoachInstall || !m_control.downloadAndPrepareBackend) {
        start();
        return;
    }
    CoachPrepareSteps steps;
    steps.check = m_control.checkCoachInstall;
    steps.install = [self](std::function<void(const std::exception_ptr &)> installed) {
        if (!self) {
            // `installed` is called even without a provider, so the preparation waiting on it gets
            // an end.
            installed(std::make_exception_ptr(std::runtime_error("controller gone")));
            return;
        }
        self->m_control.downloadAndPrepareBackend(
            [self](double fraction, const QString &text) {
                if (!self)
                    return;
                self->m_downloadProgress = fraction;
                self->m_downloadStatus = text;
                self->notify();
            },
            [self, installed](const std::exception_ptr &error) {
                // Progress is reset on success and on failure alike, so a later download does not
                // begin with the old bar. No notify is needed here, as the start or the failure
                // handler that follows sends one.
                if (self) {
                    self->m_downloadProgress = 0;
                    self->m_downloadStatus.clear();
                }
                installed(error);
            });
    };
    // A failed upgrade with a usable installed coach is not a start-up failure: it is logged,
    // recorded and shown, but m_backendReady and the chain are left alone.
    steps.onKeptInstalledFailure = [self](const std::exception_ptr &error, const QString &stackTrace) {
        if (!self)
            return;
        const QString text = errorText(error);
        self->lifecycleLog(QStringLiteral("[Kestrevan] Coach upgrade failed, starting the installed Coach: ") + text);
        if (ErrorSink *sink = self->m_control.errors)
            sink->recordError(text, stackTrace, QStringLiteral("coach_upgrade_failed_kept_installed"));
        self->m_backendStatus = kUpgradeFailedStatus;
        self->notify();
    };
    prepareCoachForLaunch(steps, [self, start](std::optional<CoachPrepareOutcome>, const std::exception_ptr &error) {
        if (!self)
            return;
        // Only an error ends the start-up here. The outcome is ignored because each successful one
        // leads to the same start.
        if (error) {
            self->failStartup(error);
            return;
        }
        start();
    });
}

// The second half of start-up, entered from a successful probe or from the lifecycle signal. Its
// steps run one after another, each from the callback of the one before. `fail` is called only
// when the player cannot be configured; the later steps report no error and let the chain go on.
void GoalSettingProvider::finishStartupWhenReady(std::function<void(const std::exception_ptr &)> fail)
{
    QPointer<GoalSettingProvider> self(this);
    // Sign-out may have happened while the coach was starting. Without a player there is nothing
    // to configure, so the hotkeys and the watcher are not started either.
    if (m_auth.steamId.isEmpty()) {
        notify();
        return;
    }
    configureKestroPlayer(m_auth.token, m_auth.steamId, [self, fail](const std::exception_ptr &error) {
        if (!self)
            return;
        if (error) {
            fail(error);
            return;
        }
        auto afterGsi = [self] {
            if (!self)
                return;
            self->restoreSavedVolume([self] {
                if (!self)
                    return;
                // The three loads do not depend on each other, so they run side by side. What
                // follows needs both the bindings and the Dota state and therefore waits for all
                // three.
                auto loaded = joinAll(3, [self] {
                    if (!self)
                        return;
                    if (self->m_hotkeyBindings)
                        self->m_control.backend->pushHotkeyConfig(*self->m_hotkeyBindings, [](bool) {});
                    // Registration has to happen here if Dota is already running: the watcher acts
                    // only on a change, and refreshDotaDetected has already stored the first
                    // value.
                    if (self->m_dotaDetected && self->m_hotkeyBindings && self->m_control.registerHotkeys)
                        self->m_control.registerHotkeys(*self->m_hotkeyBindings);
                    self->startWatcherPolling();
                    self->notify();
                });
                self->loadHotkeyBindings(loaded);
                self->loadDotaKeybinds(loaded);
                self->refreshDotaDetected(loaded);
            });
        };
        // Without a game-state step the chain moves straight on, so the volume and the hotkeys are
        // still handled.
        if (self->m_control.ensureGsiConfigured)
            self->m_control.ensureGsiConfigured(afterGsi);
        else
            afterGsi();
    });
}

// Stands in for repeated probing: the coach's own lifecycle signal reports when it is ready, and
// the start-up then continues where the missed probe left it.
void GoalSettingProvider::followLifecycleAfterMissedProbe()
{
    if (!m_control.backend)
        return;
    // Drops the connection of an earlier start, so that one ready signal cannot run the second
    // half twice.
    QObject::disconnect(m_lifecycleFollow);
    m_lifecycleFollow = connect(m_control.backend, &KestrevanBackendService::lifecycleChanged, this,
                                [this](CoachLifecycle value) {
                                    // Other lifecycle values are passed over while the connection
                                    // stays. If readiness was reached by another path, there is
                                    // nothing left to resume.
                                    if (value != CoachLifecycle::ready || m_backendReady)
                                        return;
                                    // One use only: a later ready signal, such as after a restart,
                                    // must not repeat the start-up steps.
                                    QObject::disconnect(m_lifecycleFollow);
                                    m_backendReady = true;
                                    finishStartupWhenReady([this](const std::exception_ptr &error) {
                                        failStartup(error);
                                    });
                                });
}

void GoalSettingProvider::failStartup(const std::exception_ptr &error)
{
    // Redacted before it goes to the log and the error sink, because an error text can carry
    // tokens. The user's message is made separately from the original error.
    const QString text = SecretRedactor::redact(errorText(error));
    lifecycleLog(QStringLiteral("[Kestrevan] Backend startup failed: ") + text);
    recordError(text, QStringLiteral("coach_startup_failed"));
    m_backendStatus = coachFailureUserMessage(error);
    m_backendReady = false;
    notify();
}

void GoalSettingProvider::onStatusLine(const QString &line)
{
    // Coach output is frequent and often repeats a status, so lines without a friendly text or
    // with the current one cause no redraw.
    const std::optional<QString> status = friendlyBackendStatus(line);
    if (!status || *status == m_backendStatus)
        return;
    m_backendStatus = *status;
    notify();
}

void GoalSettingProvider::configureKestroPlayer(const QString &token, const QString &steamId, Done done)
{
    // The failure is reported through `done` at once, before this returns, so callers must be
    // prepared for a synchronous callback.
    if (!m_backendReady || !m_control.backend) {
        if (done)
            done(std::make_exception_ptr(std::runtime_error("Backend not running. Launch the game first.")));
        return;
    }
    QPointer<GoalSettingProvider> self(this);
    // A continuation, because the user id may have to be fetched asynchronously. Token and Steam
    // id are captured by value, so the request keeps the pair it was called with even if m_auth
    // changes meanwhile.
    auto send = [self, token, steamId, done](std::optional<QString> uid) {
        if (!self)
            return;
        StorageService *store = self->storage();
        // The user id leaves the app only if the store says telemetry is selected; with no store
        // it is withheld.
        const bool shareUid = store && store->isTelemetrySelected();
        KestrevanBackendService::PlayerOptions options;
        options.force = true;
        if (shareUid && uid && !uid->isEmpty())
            options.firebaseUid = uid;
        // Without a store there is no recorded choice, and the upload flag defaults to true.
        const bool upload = store ? store->matchLogAutoUpload() : true;
        self->m_control.backend->setPlayer(
            token, upload, steamId, options, [self, done](const QJsonObject &reply, const std::exception_ptr &error) {
                // There are two ways to fail: the call itself, or a reply whose status is not
                // "success". A call error takes precedence, and a refusal becomes an exception
                // carrying the coach's message, so `done` sees one kind of failure. A failure
                // leaves m_playerConfigured unchanged; a caller that wants it cleared does so
                // itself.
                std::exception_ptr failure = error;
                if (!failure && reply.value(QStringLiteral("status")).toString() != QLatin1String("success"))
                    failure = std::make_exception_ptr(
                        std::runtime_error(reply.value(QStringLiteral("message")).toString().toStdString()));
                if (failure) {
                    qDebug().noquote() << "[GoalSettingProvider] player not configured:" << errorText(failure);
                } else if (self) {
                    self->m_playerConfigured = true;
                    self->notify();
                }
                if (done)
                    done(failure);
            });
    };
    if (m_control.firebaseUid)
        m_control.firebaseUid(this, send);
    else
        send(std::nullopt);
}

// Starts the coach without the install step or the hotkey and watcher set-up. `done` gets an error
// only when the start itself fails: a missed probe and a refused player are logged and still
// complete with null. It needs a coach service and a non-empty `done`, as both are used unchecked.
void GoalSettingProvider::initializeBackend(Done done)
{
    sessionLog(kStartingBackend, QStringLiteral("BACKEND"));
    QPointer<GoalSettingProvider> self(this);
    m_control.backend->startBackend([self, done](const std::exception_ptr &error) {
        if (!self)
            return;
        if (error) {
            done(error);
            return;
        }
        self->m_control.backend->checkBackendReady([self, done](bool ready) {
            if (!self)
                return;
            self->m_backendReady = ready;
            if (!ready) {
                self->sessionLog(QStringLiteral("Backend not ready after start"), QStringLiteral("WARNING"));
                // The player is not lost when the probe misses: the lifecycle follow configures it
                // once the coach is ready, after `done` has already been called.
                self->followLifecycleAfterMissedProbe();
                self->notify();
                done(nullptr);
                return;
            }
            // Removes a follow left by an earlier missed probe, which could otherwise run the
            // start-up steps on a later ready signal.
            QObject::disconnect(self->m_lifecycleFollow);
            auto finish = [self, done] {
                if (!self)
                    return;
                self->m_control.backend->getPlayerInfo([](const std::optional<QJsonObject> &info) {
                    qDebug().noquote() << "[GoalSettingProvider] coach player info:"
                                       << (info ? QJsonDocument(*info).toJson(QJsonDocument::Compact) : "none");
                });
                self->notify();
                done(nullptr);
            };
            if (self->m_auth.steamId.isEmpty()) {
                finish();
                return;
            }
            self->configureKestroPlayer(self->m_auth.token, self->m_auth.steamId,
                                        [self, finish](const std::exception_ptr &failure) {
                                            if (!self)
                                                return;
                                            if (failure) {
                                                self->sessionLog(QStringLiteral("Player config failed: ") +
                                                                     errorText(failure) + QLatin1Char('\n') +
                                                                     currentStackTrace(),
                                                                 QStringLiteral("ERROR"));
                                                // The flag may still be true from an earlier player
                                                // or run, and configureKestroPlayer does not clear
                                                // it on failure.
                                                self->m_playerConfigured = false;
                                            }
                                            finish();
                                        });
        });
    });
}

void GoalSettingProvider::restoreSavedVolume(std::function<void()> done)
{
    StorageService *store = storage();
    const std::optional<QString> saved = store ? store->voiceVolume() : std::nullopt;
    bool ok = false;
    // The volume is stored as text. " 40 " is trimmed and gives 40, while an empty or non-numeric
    // text leaves `ok` false, so the coach keeps its own volume. The number is passed on without a
    // range check.
    const int volume = saved ? saved->trimmed().toInt(&ok) : 0;
    if (!ok) {
        done();
        return;
    }
    m_control.backend->setVolume(volume, [done](const std::exception_ptr &error) {
        // A volume that cannot be set must not stop the start-up, so the error is printed and
        // `done` still runs.
        if (error)
            qDebug().noquote() << "[GoalSettingProvider] saved volume not restored:" << errorText(error);
        done();
    });
}

// Runs the setup unless three tests pass in turn: an install path is recorded, its config exists,
// and that config names gsiPort. For example, a config written for port 4000 fails the last test
// when the coach now uses 4001. Errors are printed and not passed on, because `done` takes no
// argument and the start-up must continue.
void GoalSettingProvider::ensureGsiConfiguredWith(GsiService &gsi, StorageService &storage, int gsiPort,
                                                   std::function<void()> done)
{
    QPointer<GsiService> service(&gsi);
    auto setup = [service, &storage, done] {
        if (!service) {
            done();
            return;
        }
        service->performGsiSetup([&storage, done](const GsiResult &result) {
            // Both paths are needed for the record. If storing it throws, the config is still in
            // place; without a record, the next run simply goes through the setup again.
            if (result.success && result.configPath && result.dotaPath) {
                try {
                    storage.markGsiConfigured(*result.configPath, *result.dotaPath);
                } catch (const std::exception &error) {
                    qDebug().noquote() << "[GoalSettingProvider] game-state setup not recorded:" << error.what();
                }
            } else {
                qDebug().noquote() << "[GoalSettingProvider] game-state setup failed:" << result.error.value_or(QString());
            }
            done();
        });
    };
    std::optional<QString> installPath;
    try {
        if (storage.isGsiConfigured())
            installPath = storage.dotaInstallPath();
    } catch (const std::exception &error) {
        qDebug().noquote() << "[GoalSettingProvider] game-state record unreadable:" << error.what();
    }
    // An unreadable record ends up here as well, since the exception leaves installPath empty; it
    // is treated like a first run.
    if (!installPath || installPath->isEmpty()) {
        setup();
        return;
    }
    const QString path = *installPath;
    gsi.isGsiConfigured(path, [service, path, gsiPort, setup, done](bool exists) {
        if (!exists || !service) {
            setup();
            return;
        }
        service->gsiConfigTargetsPort(path, gsiPort, [setup, done](bool targets) {
            if (targets)
                done();
            else
                setup();
        });
    });
}

// --- The start-up loads and the Dota-detected watcher.

void GoalSettingProvider::loadHotkeyBindings(std::function<void()> done)
{
    // Stays empty when there is no store, nothing is stored or the read throws. All three lead to
    // the defaults, so m_hotkeyBindings has a value after this call.
    std::optional<HotkeyBindingModel> stored;
    if (StorageService *store = storage()) {
        try {
            stored = store->getHotkeyBindings();
        } catch (const std::exception &error) {
            qDebug().noquote() << "[GoalSettingProvider] stored hotkeys unreadable:" << error.what();
        }
    }
    m_hotkeyBindings = stored ? *stored : HotkeyBindingModel::defaultBindings();
    notify();
    if (done)
        done();
}

void GoalSettingProvider::loadDotaKeybinds(std::function<void()> done)
{
    // `done` is called even when nothing was asked, because joinAll counts on it.
    if (!m_backendReady || !m_control.backend) {
        if (done)
            done();
        return;
    }
    QPointer<GoalSettingProvider> self(this);
    m_control.backend->getDotaKeybinds([self, done](const std::optional<QList<DotaBinding>> &bindings) {
        // An empty reply keeps the bindings from the last successful load. `done` runs outside
        // this test, so it is reached whatever the reply.
        if (self && bindings) {
            self->m_dotaKeybinds = *bindings;
            self->notify();
        }
        if (done)
            done();
    });
}

// Only updates the stored state. Registering hotkeys is left to the caller, since the bindings may
// not be loaded yet when this reply arrives.
void GoalSettingProvider::refreshDotaDetected(std::function<void()> done)
{
    if (!m_backendReady || !m_control.backend) {
        if (done)
            done();
        return;
    }
    QPointer<GoalSettingProvider> self(this);
    m_control.backend->getWatcherDotaDetected([self, done](bool detected) {
        if (self && detected != self->m_dotaDetected) {
            self->m_dotaDetected = detected;
            self->notify();
        }
        if (done)
            done();
    });
}

void GoalSettingProvider::startWatcherPolling()
{
    // Stopping first keeps a single timer, however often the start-up completes.
    stopWatcherPolling();
    m_watcherTimer = new Timer(clock(), this);
    m_watcherTimer->setInterval(kWatcherInterval);
    connect(m_watcherTimer, &Timer::timeout, this, &GoalSettingProvider::pollWatcherStatus);
    m_watcherTimer->start();
}

void GoalSettingProvider::stopWatcherPolling()
{
    if (!m_watcherTimer)
        return;
    m_watcherTimer->stop();
    // deleteLater lets the timer finish delivering its own signal if the stop was reached from a
    // timeout handler.
    m_watcherTimer->deleteLater();
    m_watcherTimer = nullptr;
}

bool GoalSettingProvider::isWatcherRunning() const
{
    return m_watcherTimer && m_watcherTimer->isActive();
}

void GoalSettingProvider::pollWatcherStatus()
{
    if (!m_backendReady || !m_control.backend)
        return;
    QPointer<GoalSettingProvider> self(this);
    m_control.backend->getWatcherDotaDetected([self](bool detected) {
        // Hotkeys are registered and released on a change only. Replies of false, true, true,
        // false register once at the first true and release once at the final false, so the
        // combinations are held system-wide only while Dota runs.
        if (!self || detected == self->m_dotaDetected)
            return;
        self->m_dotaDetected = detected;
        self->notify();
        if (detected && self->m_hotkeyBindings) {
            if (self->m_control.registerHotkeys)
                self->m_control.registerHotkeys(*self->m_hotkeyBindings);
        } else if (!detected && self->m_control.unregisterHotkeys) {
            self->m_control.unregisterHotkeys();
        }
    });
}

// --- Stopping.

QFuture<void> GoalSettingProvider::stopBackend()
{
    if (!m_control.backend) {
        setBackendReady(false);
        return QtFuture::makeReadyFuture();
    }
    // QPromise can only be moved, but std::function needs a copyable callback, hence the shared
    // pointer.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    QPointer<GoalSettingProvider> self(this);
    m_control.backend->stopBackend([self, promise](const std::exception_ptr &error) {
        // The ready flag drops only after a successful stop. The future finishes either way and
        // carries no error.
        if (error) {
            qDebug().noquote() << "[GoalSettingProvider] coach stop failed:" << errorText(error);
        } else if (self) {
            self->m_backendReady = false;
            self->notify();
        }
        promise->finish();
    });
    return future;
}

// --- Status lines.

bool GoalSettingProvider::isVoiceWarmupLogLine(const QString &part)
{
    // Matched as substrings with exact case. Narrow on purpose: a "[KOKORO]" line with other
    // content, such as an error, is kept.
    static const QStringList kMarkers{QStringLiteral("[KOKORO-PREGEN]"), QStringLiteral("[KOKORO-CACHE]"),
                                      QStringLiteral("[KOKORO] Pre-generating"), QStringLiteral("[KOKORO] Cached in"),
                                      QStringLiteral("[KOKORO] synthesis "), QStringLiteral("[BUFFER]")};
    for (const QString &marker : kMarkers)
        if (part.contains(marker))
            return true;
    return false;
}

// Tests run from most to least specific: text meant for the user, known milestones, then any INFO
// text. The first hit wins, so "INFO - Application startup complete" gives "Almost ready..." and
// not the raw text, while "INFO - Loading model" gives "Loading model".
std::optional<QString> GoalSettingProvider::friendlyBackendStatus(const QString &rawLine)
{
    QString line = rawLine;
    // One chunk can hold several lines, so only the warm-up lines are removed. "[BUFFER] 3"
    // followed by "UIMSG - Hello" leaves "UIMSG - Hello", which the prefix test below can then
    // match at the start.
    if (line.contains(QLatin1String("[KOKORO")) || line.contains(QLatin1String("[BUFFER]"))) {
        QStringList kept;
        for (const QString &part : line.split(QLatin1Char('\n')))
            if (!isVoiceWarmupLogLine(part))
                kept << part;
        line = kept.join(QLatin1Char('\n')).trimmed();
        if (line.isEmpty())
            return std::nullopt;
    }
    static const QString kUserMessage = QStringLiteral("UIMSG - ");
    if (line.startsWith(kUserMessage)) {
        const QString rest = line.mid(kUserMessage.size()).trimmed();
        // A prefix with nothing after it yields no status, so the text already shown is kept.
        return rest.isEmpty() ? std::nullopt : std::optional<QString>(rest);
    }
    static const std::pair<const char *, const char *> kMilestones[] = {
        {"TTS started", "Initializing voice engine..."},
        {"PromptManager loaded", "Loading AI prompts..."},
        {"DotaAnalyzer initialized", "Setting up Dota analyzer..."},
        {"Application startup complete", "Almost ready..."},
        {"Started server process", "Almost ready..."},
        {"Waiting for application startup", "Starting server..."},
    };
    for (const auto &[needle, text] : kMilestones)
        if (line.contains(QLatin1String(needle)))
            return QString::fromLatin1(text);
    if (line.contains(QLatin1String("INFO"))) {
        // The group stops at the end of a line.
        static const QRegularExpression info(QStringLiteral("INFO\\s*-\\s*([^\\n\\r]+)"));
        const auto match = info.match(line);
        if (match.hasMatch())
            return match.captured(1).trimmed();
    }
    return std::nullopt;
}

// --- Plain state.

void GoalSettingProvider::requestSessionNavigation()
{
    m_pendingNavigation = true;
    notify();
}

void GoalSettingProvider::clearPendingNavigation()
{
    // Called once the navigation has been handled; until then the request stays set, so a listener
    // that attaches late can still see it.
    m_pendingNavigation = false;
    notify();
}

void GoalSettingProvider::setBackendReady(bool ready)
{
    // Unchanged values return early in these setters, so listeners are not woken for nothing.
    if (ready == m_backendReady)
        return;
    m_backendReady = ready;
    notify();
}

void GoalSettingProvider::setBackendStatus(const QString &status)
{
    if (status == m_backendStatus)
        return;
    m_backendStatus = status;
    notify();
}

void GoalSettingProvider::setDownloadProgress(double progress, const QString &status)
{
    if (progress == m_downloadProgress && status == m_downloadStatus)
        return;
    m_downloadProgress = progress;
    m_downloadStatus = status;
    notify();
}

// --- Collaborators.

StorageService *GoalSettingProvider::storage() const
{
    // May be null; callers must test it and choose their own default.
    return m_control.storage;
}

Clock &GoalSettingProvider::clock() const
{
    // An injected clock lets the watcher timer run on controlled time.
    return m_control.clock ? *m_control.clock : Clock::instance();
}

void GoalSettingProvider::recordError(const QString &error, const std::optional<QString> &reason)
{
    // The stack trace is taken here, at the time of recording, so it shows the path to this call
    // and not where an exception was thrown.
    if (ErrorSink *sink = m_control.errors)
        sink->recordError(error, currentStackTrace(), reason);
}

void GoalSettingProvider::addBreadcrumb(const QString &message)
{
    if (m_control.breadcrumb)
        m_control.breadcrumb(message);
    else
        qDebug().noquote() << "[GoalSettingProvider]" << message;
}

void GoalSettingProvider::sessionLog(const QString &message, const QString &tag)
{
    if (m_control.sessionLog)
        m_control.sessionLog(message, tag);
    else
        qDebug().noquote() << "[" + tag + "]" << message;
}

void GoalSettingProvider::lifecycleLog(const QString &message)
{
    // The fallback prints as a warning, unlike the debug output of the other logs, so start-up
    // failures remain visible where debug messages are filtered out.
    if (m_control.lifecycleLog)
        m_control.lifecycleLog(message);
    else
        qWarning().noquote() << message;
}

} // namespace kestrevan
