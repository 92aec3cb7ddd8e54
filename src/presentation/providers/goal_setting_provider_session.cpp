// The game launch, the coach's match and session events, and the goals data of the pre-game screen.
#include "presentation/providers/goal_setting_provider.h"

#include "core/errors/error_text.h"
#include "core/errors/stack_trace.h"
#include "core/services/coach/game/game_monitor.h"
#include "core/services/coach/kestrevan_backend_service.h"
#include "core/services/storage_service.h"
#include "core/utils/timer.h"
#include "data/repositories/goal_settings_repository.h"

#include <QDebug>
#include <QJsonDocument>

namespace kestrevan {

namespace {

// Drives a play session from start to summary: it brings up the backend, applies an optional role
// override and starts the game, then turns match and session events into provider state. Each
// recorded match end joins the recent and session lists and gets a benchmark looked up and cached
// by match id. The session end fills the gaps in those benchmarks, in match order, and passes both
// lists to the repository for a summary. Asynchronous callbacks go through a guarded pointer to
// the provider and stop touching it once it is destroyed. State changes are followed by notify()
// so that listeners read the new values.
void setState(LaunchGameState &held, LaunchGameState value) { held = value; }

} // namespace

// --- Launch.

void GoalSettingProvider::launch(const std::optional<QString> &roleOverride, Done done)
{
    // A failed launch or coach start may be retried; only a launch under way or a running game refuses.
    if (m_launchState != LaunchGameState::ready && m_launchState != LaunchGameState::error) {
        qDebug().noquote() << "[GoalSettingProvider] launch ignored in" << launchGameStateName(m_launchState);
        return;
    }
    // The state changes before any asynchronous step begins, so a second call arriving during
    // backend start or the role override is refused by the check above.
    setState(m_launchState, LaunchGameState::launching);
    notify();
    QPointer<GoalSettingProvider> self(this);

    // Last link of the launch chain, reached with or without a role override. Success leaves the
    // state at launching; the move to running comes from the monitor subscription, not from the
    // launcher's result.
    auto startGame = [self, done] {
        if (!self)
            return;
        // Subscribing comes before the monitor starts, so a change it reports straight away is not
        // lost.
        self->subscribeGameRunning();
        if (self->m_control.gameMonitor) {
            self->m_control.gameMonitor->start();
            self->m_control.gameMonitor->boost();
        }
        self->m_control.launcher.launch(self, [self, done](const GameLaunchResult &result) {
            if (!self)
                return;
            if (result.ok()) {
                // Raising the window is a separate, delayed step. done has already reported
                // success by then, and a failure to raise is logged without changing the launch
                // state.
                Timer::singleShot(self->clock(), kActivateDelay, self, [self] {
                    self->m_control.launcher.activateMacOS(self, [](const GameLaunchResult &activated) {
                        if (!activated.ok())
                            qDebug().noquote() << "[GoalSettingProvider] game window not raised:" << activated.error;
                    });
                });
                if (done)
                    done(nullptr);
                return;
            }
            self->sessionLog(QStringLiteral("Game launch failed: ") + result.error + QLatin1Char('\n') +
                                 currentStackTrace(),
                             QStringLiteral("ERROR"));
            // The game-running subscription stays, so a later game start still moves the state.
            setState(self->m_launchState, LaunchGameState::error);
            self->notify();
            if (done)
                done(std::make_exception_ptr(std::runtime_error(result.error.toStdString())));
        });
    };

    // Runs once the backend question is settled. The old override error is dropped first, so a
    // message left from an earlier attempt does not outlive a new one.
    auto applyOverride = [self, roleOverride, startGame] {
        if (!self)
            return;
        self->m_roleOverrideError.reset();
        // An override needs a non-empty role, a Steam id, a token and a backend. If one is
        // missing, the game starts without it and no error is set.
        const bool canOverride = roleOverride && !roleOverride->isEmpty() && !self->m_auth.steamId.isEmpty() &&
                                 !self->m_auth.token.isEmpty() && self->m_control.backend;
        if (!canOverride) {
            startGame();
            return;
        }
        KestrevanBackendService::PlayerOptions options;
        options.force = true;
        options.selectedRoles = {*roleOverride};
        StorageService *store = self->storage();
        // The player call also carries the match-log upload setting, which counts as on when there
        // is no storage to read it from.
        self->m_control.backend->setPlayer(
            self->m_auth.token, store ? store->matchLogAutoUpload() : true, self->m_auth.steamId, options,
            [self, startGame](const QJsonObject &, const std::exception_ptr &error) {
                if (!self)
                    return;
                // A refused override does not stop the launch: the error is published for the
                // screen and the game starts anyway.
                if (error) {
                    self->m_roleOverrideError = kRoleOverrideFailed;
                    self->notify();
                }
                startGame();
            });
    };

    // With no backend at all there is nothing to initialize, and applyOverride then goes straight
    // to startGame. Otherwise the role step has to wait, because it talks to the backend.
    if (m_backendReady || !m_control.backend) {
        applyOverride();
        return;
    }
    initializeBackend([self, applyOverride, done](const std::exception_ptr &error) {
        if (!self)
            return;
        if (error) {
            self->sessionLog(QStringLiteral("Backend start failed: ") + errorText(error) + QLatin1Char('\n') +
                                 currentStackTrace(),
                             QStringLiteral("ERROR"));
            // The error state is one of the two that launch() accepts, so the user can try again
            // after a failed backend start.
            setState(self->m_launchState, LaunchGameState::error);
            self->notify();
            if (done)
                done(nullptr);
            return;
        }
        applyOverride();
    });
}

// Keeps a single connection however often launch() runs, since a second one would handle each
// change twice. When the game stops, the state returns to ready, which permits the next launch.
void GoalSettingProvider::subscribeGameRunning()
{
    if (m_gameRunningSubscription || !m_control.gameMonitor)
        return;
    m_gameRunningSubscription =
        connect(m_control.gameMonitor, &GameMonitor::onGameRunningChanged, this, [this](bool running) {
            setState(m_launchState, running ? LaunchGameState::running : LaunchGameState::ready);
            notify();
        });
}

void GoalSettingProvider::clearRoleOverrideError()
{
    // Listeners are notified only if there was an error to clear.
    if (!m_roleOverrideError)
        return;
    m_roleOverrideError.reset();
    notify();
}

// --- Match and session events.

void GoalSettingProvider::handleMatchStarted(const QString &matchId)
{
    // Set outside the try block, so the match stays tracked even if hibernating or notifying
    // throws.
    m_currentMatchId = matchId;
    try {
        if (m_control.hibernate)
            m_control.hibernate(QStringLiteral("match_started webhook"));
        notify();
    } catch (const std::exception &error) {
        qDebug().noquote() << "[GoalSettingProvider] match start:" << error.what();
        recordError(errorText(error));
        sessionLog(QStringLiteral("Error handling match started: ") + errorText(error),
                   QStringLiteral("goal_setting_provider"));
    }
}

// Sorts a match end into three outcomes. Malformed bodies change nothing, well-formed ones without
// usable stats end the match unrecorded, and the rest enter the match lists.
MatchEndDisposition GoalSettingProvider::handleMatchEnded(const QJsonObject &body)
{
    // Going through QVariant accepts the id as a JSON number or a string; a missing id becomes
    // empty text.
    const QString bodyId = body.value(QStringLiteral("match_id")).toVariant().toString();
    if (const std::optional<QString> reason = MatchEndModel::malformedReason(body)) {
        addBreadcrumb(QStringLiteral("session: ignored malformed match_end ") + bodyId + QStringLiteral(" (") +
                      *reason + QLatin1Char(')'));
        return MatchEndDisposition::malformed;
    }
    // Placed after the malformed check, so a broken message cannot wake anything or end the
    // tracked match.
    if (m_control.wake)
        m_control.wake(QStringLiteral("match_ended webhook"), true);
    // Tracking is cleared even when the ids differ. If "A" is tracked and an end for "B" arrives,
    // "B" is still processed, no match is tracked afterwards, and the mismatch is left as a
    // breadcrumb.
    const std::optional<QString> tracked = std::exchange(m_currentMatchId, std::nullopt);
    if (tracked && *tracked != bodyId)
        addBreadcrumb(QStringLiteral("session: match_end ") + bodyId + QStringLiteral(" while tracking ") + *tracked);
    try {
        if (const std::optional<QString> reason = MatchEndModel::statsRejectionReason(body)) {
            addBreadcrumb(QStringLiteral("session: ignored match_end ") + bodyId + QStringLiteral(" (") + *reason +
                          QLatin1Char(')'));
            notify();
            return MatchEndDisposition::endedNotRecorded;
        }
        const MatchEndModel model = MatchEndModel::fromJson(body);
        // The two lists run in opposite directions: recent matches are newest first, session
        // matches oldest first. Cutting the recent list from the front therefore drops the oldest
        // entries, while the session list is not trimmed here.
        m_recentMatches.prepend(model);
        m_sessionMatches.append(model);
        if (m_recentMatches.size() > kRecentMatchesLimit)
            m_recentMatches = m_recentMatches.mid(0, kRecentMatchesLimit);
        notify();
        cacheEndedMatch(model);
        return MatchEndDisposition::recorded;
    } catch (const std::exception &error) {
        recordError(errorText(error));
        notify();
        return MatchEndDisposition::endedNotRecorded;
    }
}

// Looks up the benchmark as soon as a match ends, so that the session end can reuse it. An entry
// is stored even when the lookup gave no benchmark, or when there is no repository, because the
// presence of the entry is what marks the match as done.
void GoalSettingProvider::cacheEndedMatch(const MatchEndModel &model)
{
    QPointer<GoalSettingProvider> self(this);
    const QString matchId = model.matchId;
    auto store = [self, matchId](const std::optional<BenchmarGCSModel> &benchmark) {
        if (!self)
            return;
        self->m_processedMatches.insert(matchId, ProcessedMatch{benchmark});
        self->refreshDataAfterSession();
    };
    if (!m_repository) {
        store(std::nullopt);
        return;
    }
    m_repository->fetchBenchmarkDataV2(model.durationSeconds, model.heroId, m_playerRank, model.role, this,
                                       [store](const BenchmarkResult &result) { store(result.benchmark); });
}

// Reloads the statistics that a finished match or session may have changed; either provider may be
// absent.
void GoalSettingProvider::refreshDataAfterSession()
{
    if (m_performance)
        m_performance->loadPlayerStats(m_auth.steamId);
    if (m_gameAnalysis)
        m_gameAnalysis->loadGameAnalysis(m_auth.steamId);
}

// Chooses between three endings: no recorded matches, no repository, or a full summary. The first
// two reset the session state without requesting navigation.
void GoalSettingProvider::handleSessionEnded(const QJsonObject &body)
{
    if (m_control.wake)
        m_control.wake(QStringLiteral("session_ended webhook"), false);
    qDebug().noquote() << "[GoalSettingProvider] session end:" << QJsonDocument(body).toJson(QJsonDocument::Compact);
    for (const MatchEndModel &match : std::as_const(m_sessionMatches))
        qDebug().noquote() << "[GoalSettingProvider]  " << match.matchId << match.heroId << match.result << match.role
                           << QStringLiteral("%1/%2/%3").arg(match.kills).arg(match.deaths).arg(match.assists);
    if (m_sessionMatches.isEmpty()) {
        m_currentMatchId.reset();
        notify();
        m_processedMatches.clear();
        return;
    }
    if (!m_repository) {
        m_sessionMatches.clear();
        m_processedMatches.clear();
        m_currentMatchId.reset();
        notify();
        return;
    }
    // Works on a copy, so a listener that clears the session in response to notify() cannot alter
    // the list being walked.
    const QList<MatchEndModel> matches = m_sessionMatches;
    notify();
    m_sessionBenchmarks.clear();
    // Builds one slot per match, in the same order, so index i refers to the same match in both
    // lists. A slot is empty if the match has no cache entry or its lookup found nothing.
    for (const MatchEndModel &match : matches) {
        const auto entry = m_processedMatches.constFind(match.matchId);
        m_sessionBenchmarks.append(entry == m_processedMatches.constEnd() ? std::nullopt : entry->benchmark);
    }
    finishSessionEnd(matches, 0);
}

// Looks up, one after another, the matches that have no cache entry, then hands the session over.
void GoalSettingProvider::finishSessionEnd(QList<MatchEndModel> matches, int index)
{
    // Skips matches that already have an entry. With three matches where the first and third are
    // cached, the index moves from 0 to 1, the second is looked up into slot 1, and the next call
    // starts at 2 and runs to 3, which ends the walk.
    while (index < matches.size() && m_processedMatches.contains(matches.at(index).matchId))
        ++index;
    if (index < matches.size()) {
        const MatchEndModel &match = matches.at(index);
        QPointer<GoalSettingProvider> self(this);
        // The local copy keeps the repository alive for the duration of the call, even if the
        // member is replaced meanwhile.
        std::shared_ptr<GoalSettingsRepository> repository = m_repository;
        repository->fetchBenchmarkDataV2(
            match.durationSeconds, match.heroId, m_playerRank, match.role, this,
            [self, matches, index](const BenchmarkResult &result) {
                if (!self)
                    return;
                // clearSessionAnalytics() may have emptied the benchmarks while the lookup was
                // pending, so the slot is checked before it is written.
                if (index < self->m_sessionBenchmarks.size())
                    self->m_sessionBenchmarks[index] = result.benchmark;
                // Only this end's lookup: the entry marks the match as looked up for the loop.
                self->m_processedMatches.insert(matches.at(index).matchId, ProcessedMatch{result.benchmark});
                self->finishSessionEnd(matches, index + 1);
            });
        return;
    }
    m_currentMatchId.reset();
    // Navigation is requested before the summary exists; the analysis result arrives later with
    // its own notification.
    m_pendingNavigation = true;
    notify();
    // The cache can go now, because its benchmarks have been copied into m_sessionBenchmarks.
    m_processedMatches.clear();

    QPointer<GoalSettingProvider> self(this);
    m_repository->analyzeSession(m_sessionBenchmarks, matches, this, [self](const SessionAnalyticsResult &result) {
        if (!self)
            return;
        if (result.model) {
            self->m_sessionAnalytics = result.model;
            qDebug().noquote() << "[GoalSettingProvider] session summary ready";
        } else {
            qDebug().noquote() << "[GoalSettingProvider] session summary failed:"
                               << (result.failure ? result.failure->message() : QString());
        }
        // Runs for success and failure alike, so the statistics are reloaded even when no summary
        // could be made.
        self->notify();
        self->refreshDataAfterSession();
    });
}

void GoalSettingProvider::clearSessionAnalytics()
{
    m_sessionAnalytics.reset();
    m_sessionMatches.clear();
    m_sessionBenchmarks.clear();
    m_processedMatches.clear();
    notify();
}

void GoalSettingProvider::updatePlayerRank(const QString &rankName)
{
    // The rank is an input to later benchmark lookups; benchmarks already cached are not fetched
    // again.
    m_playerRank = rankName;
    qDebug().noquote() << "[GoalSettingProvider] player rank:" << rankName;
}

// --- Goals data.

void GoalSettingProvider::fetchMetaForPosition(std::optional<int> playerRank, int position, std::function<void()> done)
{
    // One request per position may be in flight. A repeated call reports done at once, before the
    // data has arrived, while a different position can load in parallel.
    if (m_metaFetchesInFlight.contains(position) || !m_repository) {
        if (done)
            done();
        return;
    }
    m_metaFetchesInFlight.insert(position);
    notify();
    QPointer<GoalSettingProvider> self(this);
    m_repository->fetchMetaData(false, playerRank, QString::number(position), this,
                                [self, position, done](const GoalSettingsResult &result) {
                                    if (self) {
                                        if (result.model)
                                            self->m_metaByPosition.insert(position, *result.model);
                                        // The position is released on failure too, otherwise it
                                        // could not be requested again. Metadata from an earlier
                                        // fetch stays in place if this one brings none.
                                        self->m_metaFetchesInFlight.remove(position);
                                        self->notify();
                                    }
                                    if (done)
                                        done();
                                });
}

std::optional<MetaDataModel> GoalSettingProvider::metaForPosition(int position) const
{
    // Returns a copy, or nothing if no fetch for this position has succeeded yet.
    const auto found = m_metaByPosition.constFind(position);
    return found == m_metaByPosition.constEnd() ? std::nullopt : std::optional<MetaDataModel>(*found);
}

void GoalSettingProvider::fetchAreasToFocus(const QStringList &roleKeys, std::function<void()> done)
{
    if (m_auth.steamId.isEmpty() || roleKeys.isEmpty() || !m_repository) {
        if (done)
            done();
        return;
    }
    m_loadingAreasToFocus = true;
    notify();
    QPointer<GoalSettingProvider> self(this);
    m_repository->fetchAreasToFocus(
        roleKeys, m_auth.steamId, this, [self, done](const std::optional<AreasToFocusResponse> &answer) {
            if (self) {
                if (answer) {
                    // Merges into what is held instead of replacing it, so roles can be loaded in
                    // separate calls. With goals held under keys 1 and 2, an answer for 2 and 3
                    // leaves 1 as it was, replaces 2 and adds 3.
                    AreasToFocusResponse merged = self->m_areasToFocus.value_or(AreasToFocusResponse{});
                    const QString heldSteamId = self->m_areasToFocus ? self->m_areasToFocus->steamId : QString();
                    for (auto it = answer->goals.constBegin(); it != answer->goals.constEnd(); ++it)
                        merged.goals.insert(it.key(), it.value());
                    // The id comes from the answer if it has one, then from the held data, and
                    // from the signed-in player when nothing was held.
                    merged.steamId = !answer->steamId.isEmpty() ? answer->steamId
                                     : self->m_areasToFocus      ? heldSteamId
                                                                 : self->m_auth.steamId;
                    merged.success = answer->success;
                    self->m_areasToFocus = merged;
                }
                self->m_loadingAreasToFocus = false;
                self->notify();
            }
            if (done)
                done();
        });
}

} // namespace kestrevan
