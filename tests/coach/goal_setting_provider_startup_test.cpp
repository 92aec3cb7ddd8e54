/*
 * Runs a GoalSettingProvider against a fake coach and checks what the user and the coach see of
 * sign-in, start-up, Dota detection and disposal. A test gets the provider from make(), changes
 * something through signIn(), updateAuth() or a direct call, and where the effect comes later lets
 * drive() run until a condition holds. Results are read from the fixture's records, such as the
 * requests the coach received, the repository tokens and the hotkey registrations. An answer the
 * coach is to give has to be set before the step that asks for it.
 */
#include "goal_setting_provider_fixture.h"

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

class GoalSettingStartupTest : public test::GoalSettingProviderFixture {};

TEST(GoalSettingStatusLine, CoachLinesMapToTheUsersStatusText)
{
    // A status of nullopt means the line yields no text for the user at all.
    struct Row {
        const char *line;
        std::optional<QString> status;
    };
    // The rows pin which rule wins when several could apply. "TTS started INFO - something else"
    // holds both a known phrase and a level marker, and the phrase decides; "[KOKORO] loaded INFO
    // - engine up" has no such phrase, so the text after the marker is shown. Text after INFO
    // stops at the line break, and blank text after UIMSG gives no status.
    const Row rows[] = {
        {"UIMSG - Downloading voices  ", "Downloading voices"},
        {"UIMSG -    ", std::nullopt},
        {"2026-01-01 INFO - Loaded 12 rules ", "Loaded 12 rules"},
        {"INFO-compact", "compact"},
        {"INFO - first\nsecond line", "first"},
        {"TTS started INFO - something else", "Initializing voice engine..."},
        {"PromptManager loaded", "Loading AI prompts..."},
        {"DotaAnalyzer initialized", "Setting up Dota analyzer..."},
        {"Application startup complete.", "Almost ready..."},
        {"Started server process [42]", "Almost ready..."},
        {"Waiting for application startup.", "Starting server..."},
        {"[KOKORO-PREGEN] 3/40\n[BUFFER] warm", std::nullopt},
        {"[KOKORO] Cached in 20ms\nUIMSG - Voice ready", "Voice ready"},
        {"[KOKORO] synthesis took 3s", std::nullopt},
        {"[KOKORO] loaded INFO - engine up", "engine up"},
        {"plain chatter", std::nullopt},
        {"info - lower case is not a level", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(GoalSettingProvider::friendlyBackendStatus(QString::fromUtf8(row.line)), row.status);
    }
}

// Each row follows the one before: the sign-in changes of one run of the application.
TEST_F(GoalSettingStartupTest, SignInChangesReachTheCoachAsTheTransitionsSay)
{
    auto &goals = make();
    struct Row {
        const char *name;
        QString token;
        QString steamId;
        QStringList coachRequests; // POSTs and the like, in order
        QStringList repositories;  // tokens the goals data was built for, so far
    };
    const QString other = QStringLiteral("76561198000000002");
    const Row rows[] = {
        {"first sign-in", kToken, kSteamId, {"POST /set_player", "POST /hotkey_config"}, {kToken}},
        {"same pair", kToken, kSteamId, {}, {kToken}},
        {"token refresh", "session-token-0002", kSteamId, {}, {kToken, "session-token-0002"}},
        {"account switch", "session-token-0003", other, {"POST /clear_player", "POST /set_player"},
         {kToken, "session-token-0002", "session-token-0003"}},
        {"sign-out", "", "", {"POST /clear_player"}, {kToken, "session-token-0002", "session-token-0003"}},
    };
    QStringList players; // each /set_player body, in order
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared per row so that the comparison below sees this row's requests alone.
        // repositoryTokens is left to grow, which is why its expected lists are cumulative.
        forgetCoachRequests();
        goals.updateAuth(row.token, row.steamId);
        // A row that expects no request has nothing to wait for; it rests on the fixed pause
        // below, which would let an unwanted request show up.
        if (!row.coachRequests.isEmpty()) {
            ASSERT_TRUE(drive([&] { return coachRequests().size() >= row.coachRequests.size() && goals.isWatcherRunning(); }));
        }
        // The condition is never true, so the full time is spent and the result is ignored.
        drive([] { return false; }, 300ms); // anything more would arrive now
        EXPECT_EQ(coachRequests(), row.coachRequests);
        EXPECT_EQ(repositoryTokens, row.repositories);
        EXPECT_TRUE(goals.isBackendReady()) << "no sign-in change stops the coach";
        EXPECT_TRUE(service.hasProcess());
        // Of the five rows only the first sign-in and the account switch send this request, so two
        // bodies are left at the end.
        for (const test::FakeCoachRequest &request : coachRequestsTo("/set_player"))
            players << request.body;
    }

    // Forced, no custom-token id without telemetry, the stored upload flag; the switch sets the new player.
    EXPECT_EQ(players, (QStringList{R"({"steam_id":"76561198000000001","api_key":"session-token-0001",)"
                                    R"("force":true,"match_log_auto_upload":true})",
                                    R"({"steam_id":"76561198000000002","api_key":"session-token-0003",)"
                                    R"("force":true,"match_log_auto_upload":true})"}));
    // After the sign-out row the id is empty, yet the player still counts as configured.
    EXPECT_EQ(goals.steamId(), "");
    EXPECT_TRUE(goals.isPlayerConfigured());
}

TEST_F(GoalSettingStartupTest, FirstSignInRunsTheWholeStartUp)
{
    // Stored before make() so that the start-up finds it. The text "35" must reach the coach as
    // the JSON number 35.
    storage->cacheString("kestro_volume", "35");
    storage->setTelemetrySelected(true);
    auto &goals = make();
    QStringList statuses;
    // Connected before the sign-in, or the first status would be missed. The signal can fire
    // without a new status, so repeats in a row are dropped.
    QObject::connect(&goals, &GoalSettingProvider::changed, [&] {
        if (statuses.isEmpty() || statuses.last() != goals.backendStatus())
            statuses << goals.backendStatus();
    });
    ASSERT_TRUE(signIn());

    EXPECT_EQ(statuses.first(), "Starting backend...");
    EXPECT_EQ(goals.backendStatus(), "");
    EXPECT_EQ(coachRequests(), (QStringList{"POST /set_player", "POST /volume_set", "POST /hotkey_config"}));
    EXPECT_EQ(coachRequestsTo("/volume_set").first().body, R"({"volume":35})");
    ASSERT_TRUE(goals.hotkeyBindings());
    EXPECT_EQ(*goals.hotkeyBindings(), HotkeyBindingModel::defaultBindings());
    EXPECT_TRUE(goals.isPlayerConfigured());
    EXPECT_TRUE(registered.isEmpty()) << "the fake coach does not see Dota 2";
    EXPECT_EQ(service.volume(), 35);
}

TEST_F(GoalSettingStartupTest, ACoachThatRefusesThePlayerFailsTheStartUpButKeepsRunning)
{
    auto &goals = make();
    // The refusal comes with HTTP status 200: the failure has to be read from the body, not from
    // the code.
    bundle.setAnswer("POST /set_player", 200, R"({"status": "error", "message": "unknown api key"})");
    goals.updateAuth(kToken, kSteamId);
    ASSERT_TRUE(drive([&] { return !lifecycleLines.isEmpty(); }));

    EXPECT_EQ(lifecycleLines, QStringList{"[Kestrevan] Backend startup failed: unknown api key"});
    ASSERT_EQ(errors.errors.size(), 1);
    EXPECT_EQ(errors.errors.first().reason, "coach_startup_failed");
    EXPECT_FALSE(goals.isBackendReady());
    EXPECT_FALSE(goals.isPlayerConfigured());
    // The expected text is built with the same function from the coach's message. The next check
    // stops the two from agreeing merely because both are empty.
    EXPECT_EQ(goals.backendStatus(),
              coachFailureUserMessage(std::make_exception_ptr(std::runtime_error("unknown api key"))));
    EXPECT_FALSE(goals.backendStatus().isEmpty());
    EXPECT_FALSE(goals.isWatcherRunning());
    // A failed start-up leaves the process alive, though the provider is not ready and its watcher
    // is not running.
    EXPECT_TRUE(service.hasProcess());
}

TEST_F(GoalSettingStartupTest, TheWatcherRegistersHotkeysOnlyWhileTheCoachSeesDota)
{
    auto &goals = make();
    ASSERT_TRUE(signIn());
    const int before = notifications;

    struct Tick {
        bool detected;
        int registrations;
        int unregistrations;
    };
    // The counts are running totals. The first detection registers (1, 0), a repeated one changes
    // nothing, losing Dota unregisters once (1, 1), and finding it again registers a second time
    // (2, 1).
    const Tick ticks[] = {{true, 1, 0}, {true, 1, 0}, {false, 1, 1}, {false, 1, 1}, {true, 2, 1}};
    for (const Tick &tick : ticks) {
        // The answer is replaced before the clock moves, because the advance is what makes the
        // next poll due.
        bundle.setAnswer("GET /watcher_status", 200,
                         tick.detected ? R"({"dota_detected": true})" : R"({"dota_detected": false})");
        clock.advance(GoalSettingProvider::kWatcherInterval);
        // On a repeated tick this holds at once, before the poll has been answered. The pause
        // after it gives a wrong second registration time to appear.
        ASSERT_TRUE(drive([&] { return goals.isDotaDetected() == tick.detected; }));
        drive([] { return false; }, 100ms);
        EXPECT_EQ(registered.size(), tick.registrations);
        EXPECT_EQ(unregistered, tick.unregistrations);
    }
    EXPECT_GT(notifications, before);
}

TEST_F(GoalSettingStartupTest, DisposalRemovesTheHooksSoMatchEndsHaveNoHandler)
{
    auto &goals = make();
    ASSERT_TRUE(service.onMatchEnded);
    goals.handleMatchStarted("m-1");
    ASSERT_TRUE(service.isMatchInProgress);
    EXPECT_TRUE(service.isMatchInProgress());

    goals.dispose();
    EXPECT_FALSE(service.onMatchEnded);
    EXPECT_FALSE(service.onMatchStarted);
    EXPECT_FALSE(service.onSessionEnded);
    EXPECT_FALSE(service.isMatchInProgress);
    // Disposal unregisters once even though this test never signs in.
    EXPECT_EQ(unregistered, 1);
    const int before = notifications;
    goals.requestSessionNavigation();
    EXPECT_EQ(notifications, before) << "silent once disposed";
}

} // namespace
