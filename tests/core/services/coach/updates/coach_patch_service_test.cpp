/*
 * Tests the coach patch service in two parts: first its free functions, which classify replies,
 * build messages and guard cache deletion, and then the service itself against a loopback HTTP
 * server that plays the coach. Time in the service tests comes from a manual clock, so timeouts
 * and polls of minutes take little real time and can be checked to the millisecond. The fixture's
 * run() drives an operation by alternating between letting requests finish and moving that clock
 * to the next timer. Callbacks given to the service record log lines, reports and coach stops and
 * starts, with the temporary directory standing for cache and bundle.
 */
#include "core/network/http_call.h"
#include "core/services/coach/control/coach_http_client.h"
#include "core/services/coach/control/coach_local_auth.h"
#include "core/services/coach/launch/coach_ports.h"
#include "core/services/coach/updates/coach_patch_service.h"

#include "loopback_http_server.h"
#include "manual_clock.h"
#include "temp_dir.h"
#include "wait.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace kestrevan {
namespace {

using namespace std::chrono_literals;

// ---- pure rules ---------------------------------------------------------------------------------

TEST(ClassifyUpdateReply, Table)
{
    // The status code is judged before the body: 403 and 500 keep their meaning even with a body
    // that says "current", and 429 is busy without any JSON. Status words must match in exact
    // letter case. "current" also needs "updated" to be missing or an empty list; a list with
    // entries, or null, contradicts it and makes the reply an error.
    struct Case {
        int status;
        QByteArray body;
        CoachUpdateReply reply;
    };
    const Case cases[] = {
        {401, "", CoachUpdateReply::unauthorized},
        {403, R"({"status":"current"})", CoachUpdateReply::unauthorized},
        {429, "slow down", CoachUpdateReply::busy},
        {200, "not json", CoachUpdateReply::error},
        {200, R"(["restarting"])", CoachUpdateReply::error},
        {200, R"({"status":"restarting"})", CoachUpdateReply::restarting},
        {200, R"({"status":"busy"})", CoachUpdateReply::busy},
        {200, R"({"status":"unavailable"})", CoachUpdateReply::unavailable},
        {200, R"({"status":"kill_switch"})", CoachUpdateReply::killSwitch},
        {200, R"({"status":"skipped","reason":"x"})", CoachUpdateReply::skipped},
        {200, R"({"status":"fault","fault":"boom"})", CoachUpdateReply::fault},
        {200, R"({"status":"current"})", CoachUpdateReply::current},
        {200, R"({"status":"current","updated":[]})", CoachUpdateReply::current},
        {200, R"({"status":"current","updated":["core"]})", CoachUpdateReply::error},
        {200, R"({"status":"current","updated":null})", CoachUpdateReply::error},
        {200, R"({"status":"CURRENT"})", CoachUpdateReply::error},
        {200, R"({"status":1})", CoachUpdateReply::error},
        {200, R"({})", CoachUpdateReply::error},
        {500, R"({"status":"current"})", CoachUpdateReply::error},
        {404, "", CoachUpdateReply::error},
    };
    for (const Case &c : cases)
        EXPECT_EQ(classifyUpdateReply(c.status, c.body), c.reply) << c.status << " " << c.body.constData();
}

TEST(CoachPatchTexts, ShorteningFaultAndNotCheckedMessages)
{
    // White space is collapsed and trimmed, and the result is at most 160 characters long. A text
    // of 161 is cut to 157 plus three dots, which makes 160 again.
    EXPECT_EQ(shortenReplyText("  a \n\t b  "), "a b");
    EXPECT_EQ(shortenReplyText(QString(160, 'x')), QString(160, 'x'));
    EXPECT_EQ(shortenReplyText(QString(161, 'x')), QString(157, 'x') + "...");

    EXPECT_EQ(faultMessage("", ""), "Patch check failed");
    EXPECT_EQ(faultMessage("disk full", ""), "Patch check failed: disk full");
    EXPECT_EQ(faultMessage("", "no space"), "Patch check failed (no space)");
    // The limit applies to the detail by itself, before it is put in brackets, so the whole
    // message may be longer than 160 characters.
    EXPECT_EQ(faultMessage("io", QString(300, 'd')), "Patch check failed: io (" + QString(157, 'd') + "...)");

    // The reason "x" does not show up: of the replies tried here, only a skipped check quotes its
    // reason.
    EXPECT_EQ(notCheckedMessage(CoachUpdateReply::busy, "x"),
              "The coach is busy with another update. Try again in a minute.");
    EXPECT_EQ(notCheckedMessage(CoachUpdateReply::unavailable, ""),
              "Couldn't reach the patch server. Check your connection and try again.");
    EXPECT_EQ(
        notCheckedMessage(CoachUpdateReply::killSwitch, ""),
        "Coach patches are paused right now. The coach will pick up the latest patch on a later launch.");
    // A blank reason counts as none, so no empty brackets appear; the next one also shows the
    // double space collapsed.
    EXPECT_EQ(notCheckedMessage(CoachUpdateReply::skipped, " "), "The coach skipped the patch check.");
    EXPECT_EQ(notCheckedMessage(CoachUpdateReply::skipped, "in  match"),
              "The coach skipped the patch check (in match).");

    EXPECT_EQ(updateReplyField(R"({"reason":"r","n":3})", "reason"), "r");
    // Only text fields are returned. A number, or a body that is not JSON, gives an empty string
    // instead of an error.
    EXPECT_EQ(updateReplyField(R"({"reason":"r","n":3})", "n"), "");
    EXPECT_EQ(updateReplyField("text", "reason"), "");
}

TEST(CoachPatchTexts, VersionNoteAndErrorDescription)
{
    // A note appears only when both values are known and differ once a single leading "v" is taken
    // off the first. "v12" against "12" is the same release, while an absent marker or an empty
    // version leaves nothing to compare.
    EXPECT_EQ(coachVersionNote(QString("v12"), QString("12")), std::nullopt);
    EXPECT_EQ(coachVersionNote(QString("12"), QString("12")), std::nullopt);
    EXPECT_NE(coachVersionNote(QString("v13"), QString("12")), std::nullopt);
    EXPECT_NE(coachVersionNote(QString("vv12"), QString("12")), std::nullopt); // only one "v" goes
    EXPECT_EQ(coachVersionNote(std::nullopt, QString("12")), std::nullopt);
    EXPECT_EQ(coachVersionNote(QString("v1"), QString("")), std::nullopt);

    EXPECT_EQ(describeCoachError("connectionError", ""), "connectionError");
    // When the detail already begins with the error's name, the name is not repeated. The next
    // case begins with a different name, so both are kept.
    EXPECT_EQ(describeCoachError("connectionError", "connectionError:  refused"), "connectionError: refused");
    EXPECT_EQ(describeCoachError("connectionError", "TransportError [x]: refused"),
              "connectionError: TransportError [x]: refused");
}

TEST(PluginCacheDeletion, OnlyAnAbsolutePathInsideTheCacheRoot)
{
    test::TempDir dir;
    const QString root = dir.filePath("cache");
    QDir().mkpath(root + "/Kestrevan/plugins");
    QDir().mkpath(dir.filePath("elsewhere"));
    // The link itself lies inside the cache root but leads to a folder outside it, so comparing
    // path texts alone would accept it.
    QFile::link(dir.filePath("elsewhere"), root + "/Kestrevan/link");

    EXPECT_TRUE(isDeletablePluginCache(root + "/Kestrevan/plugins", root));
    // The folder need not exist; a missing path inside the root is still accepted.
    EXPECT_TRUE(isDeletablePluginCache(root + "/Kestrevan/missing", root));
    EXPECT_FALSE(isDeletablePluginCache("Library/Caches/Kestrevan/plugins", root)); // an empty HOME's path
    EXPECT_FALSE(isDeletablePluginCache(root, root));
    EXPECT_FALSE(isDeletablePluginCache(root + "/../elsewhere", root));
    // "cache2" begins with the same letters as the root "cache" without being inside it, so the
    // comparison has to respect folder boundaries.
    EXPECT_FALSE(isDeletablePluginCache(dir.filePath("cache2/plugins"), root));
    EXPECT_FALSE(isDeletablePluginCache(root + "/Kestrevan/link", root));
    EXPECT_FALSE(isDeletablePluginCache(root + "/Kestrevan/plugins", ""));
    EXPECT_FALSE(isDeletablePluginCache(root + "/Kestrevan/plugins", "relative"));
    // The file system root is refused as a cache root, because every absolute path would count as
    // being inside it.
    EXPECT_FALSE(isDeletablePluginCache("/etc", "/"));
}

TEST(PluginCacheLocation, FollowsXdgAndIsNoneWithoutAHome)
{
    // The environment belongs to the whole process, so both values are kept here and put back at
    // the end; tests that run later would otherwise see the changed ones.
    const QByteArray home = qgetenv("HOME");
    const QByteArray xdg = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", "/tmp/kv-xdg-cache");
    EXPECT_EQ(defaultPluginsCacheDir(), "/tmp/kv-xdg-cache/Kestrevan/plugins");
    qunsetenv("XDG_CACHE_HOME");
    qputenv("HOME", "");
    // With neither variable usable the result is empty, not a relative path that would depend on
    // the working directory.
    EXPECT_EQ(defaultPluginsCacheDir(), "");
    qputenv("HOME", home);
    // A null array means the variable was not set at all, so it is removed again instead of being
    // left behind as an empty value.
    if (xdg.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", xdg);
}

// ---- the service against a loopback control API ---------------------------------------------------

class ControlPortGuard {
public:
    // The control port is global to the process. The guard takes it when the fixture is built and
    // puts it back when the fixture goes, so a port changed by one test does not leak into the
    // next.
    ControlPortGuard() : m_port(CoachPorts::coachHttp()) {}
    ~ControlPortGuard() { CoachPorts::setCoachHttp(m_port); }

private:
    int m_port;
};

// Gives a port on which a connection is refused: the system picks a free one for the probe, which
// then stops listening. The number is read before close(), since a QTcpServer that is not
// listening reports port 0.
int closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

// Each test gets its own server, clock, directory and service. A test sets up routes and files,
// runs an operation through run(), and then reads the service's state and what the callbacks
// recorded.
class CoachPatchServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        // Comes after listen(), because the server has no port number before that.
        CoachPorts::setCoachHttp(server.port());
        QDir().mkpath(pluginsDir());
        deps.client = &client;
        deps.clock = &clock;
        deps.pluginsCacheDir = [this] { return pluginsDir(); };
        deps.cacheRoot = [this] { return dir.filePath("cache"); };
        deps.pluginEnvFile = [this] { return envFile(); };
        // This and the callbacks around it read the fixture's members when called, not now, so a
        // test can change lifecycle or spawnedAt after the service has been built.
        deps.lifecycle = [this] { return lifecycle; };
        deps.spawnedAt = [this] { return spawnedAt; };
        deps.log = [this](const QString &line) { logLines.append(line); };
        // Stop and start finish at once and note the clock's time, so any gap between the two
        // entries is a wait made by the service itself.
        deps.stopCoach = [this](auto done) {
            coachCalls.append("stop@" + QString::number(elapsedMs()));
            done(nullptr);
        };
        deps.startCoach = [this](auto done) {
            coachCalls.append("start@" + QString::number(elapsedMs()));
            done(nullptr);
        };
        deps.reportWarning = [this](const QString &message, const QStringList &fingerprint,
                                    const QMap<QString, QString> &tags, const QVariantMap &extras) {
            reports.append({message, fingerprint, tags, extras});
        };
        // By default the coach is ready on the first poll; tests about waiting replace this route.
        server.route("GET", "/ready", test::HttpResponse::json(200, R"({"ready":true})"));
    }

    QString pluginsDir() const { return dir.filePath("cache/Kestrevan/plugins"); }
    QString envFile() const { return dir.filePath("bundle/Kestrevan Coach/_internal/plugin_env.json"); }
    // Time on the manual clock since the fixture was built, not real time.
    qint64 elapsedMs() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start).count();
    }

    // The file is closed when the helper returns, so its content is on disk before the service
    // reads it.
    void writeState(const QByteArray &json)
    {
        QFile file(pluginsDir() + "/plugin_state.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }

    // Built on first use, after SetUp has filled in deps. Each changed signal adds the state at
    // that moment to states, which lets tests check states an operation only passes through. A
    // test that needs other dependencies builds a second service of its own, whose states are not
    // recorded here.
    CoachPatchService &service()
    {
        if (!m_service) {
            m_service = std::make_unique<CoachPatchService>(deps);
            QObject::connect(m_service.get(), &CoachPatchService::changed, m_service.get(),
                             [this] { states.append(m_service->state()); });
        }
        return *m_service;
    }

    // Runs `op` to its end: the event loop until no request is open (or the server holds its
    // answer back) and what their ends posted has run, then the clock to the next timer, and
    // again. `tick` runs before each clock step.
    void run(const std::function<void(CoachPatchService::Done)> &op, std::function<void()> tick = {})
    {
        // Lives on this call's stack and is captured by reference, so `op` must not call its
        // callback after run() has returned.
        bool finished = false;
        op([&] { finished = true; });
        // True once waiting in real time brings nothing more. An answer the server holds back
        // counts as settled, because only a timeout on the manual clock can end that request.
        const auto settled = [&] {
            return finished || HttpCall::liveCount() == 0 || server.heldAnswers() > 0;
        };
        // Used when no timer is pending: real events must first open a request or start a timer
        // before the loop can go on.
        const auto moving = [&] {
            return finished || HttpCall::liveCount() > 0 || clock.pendingTimers() > 0;
        };
        // The step limit turns an operation that keeps setting timers without end into a failure
        // instead of a hang.
        for (int steps = 0; !finished && steps < 5000; ++steps) {
            test::waitUntil(settled, 30s);
            test::drainEvents();
            if (finished)
                break;
            // Moving the clock now would let time pass while the new request is still open, and
            // could run it into its timeout, so the loop waits for its answer first.
            if (!settled())
                continue; // what just ran sent a request
            if (tick)
                tick();
            // Jumps straight to the next timer, so the time measured by the tests is the sum of
            // the service's own waits.
            if (!clock.advanceToNextTimer())
                test::waitUntil(moving, 2s);
        }
        ASSERT_TRUE(finished);
        // Handles what was posted along with the end of the operation, so the checks after run()
        // see the final state.
        test::drainEvents();
    }

    // The order of these members matters, since they are destroyed in reverse. The clock comes
    // before the override and the server that use it, auth before the client that is built from
    // it, and the service is last of all, so it goes while the client and clock that deps points
    // to still exist.
    test::ManualClock clock;
    test::ScopedClockOverride clockOverride{clock};
    Clock::TimePoint start = clock.now();
    ControlPortGuard portGuard;
    test::TempDir dir;
    test::LoopbackHttpServer server{QHostAddress::LocalHost, clock};
    // Points at a file that does not exist, so there is no published control token to find.
    CoachLocalAuth auth{[] { return QStringLiteral("/nonexistent/coach_control.json"); }};
    CoachHttpClient client{auth};
    CoachPatchService::Dependencies deps;
    std::optional<CoachLifecycle> lifecycle = CoachLifecycle::ready;
    std::optional<Clock::TimePoint> spawnedAt;
    QStringList logLines;
    QStringList coachCalls;
    struct Report {
        QString message;
        QStringList fingerprint;
        QMap<QString, QString> tags;
        QVariantMap extras;
    };
    QList<Report> reports;
    QList<CoachPatchState> states;

private:
    std::unique_ptr<CoachPatchService> m_service;
};

TEST_F(CoachPatchServiceTest, NoStateFileGivesAnEmptyIdleStatus)
{
    run([&](auto done) { service().fetchStatus(done); });
    EXPECT_FALSE(service().hasState());
    EXPECT_EQ(service().state(), CoachPatchState::idle);
    EXPECT_EQ(service().binaryVersion(), std::nullopt);
    EXPECT_EQ(server.requestCount("/patch_status"), 0);
}

TEST_F(CoachPatchServiceTest, StateFileThenLiveStatusOverlay)
{
    // Covers loose values: an empty version and a null hash read as none, while the number 7 is
    // taken as the text "7".
    writeState(
        R"({"binary_version":"2.4.0","patch_version":"","env":"production","last_check":7,"patch_sha256":null})");
    // No route is set for /patch_status yet, so this status comes from the file alone and
    // liveStatusRead() stays false.
    run([&](auto done) { service().fetchStatus(done); });
    EXPECT_TRUE(service().hasState());
    EXPECT_FALSE(service().hasPatch()); // "" reads as none
    EXPECT_EQ(service().lastCheck(), "7");
    EXPECT_EQ(service().patchSha256(), std::nullopt);
    EXPECT_FALSE(service().liveStatusRead());
    EXPECT_EQ(service().versionNote(), std::nullopt);

    QFile(pluginsDir() + "/patch.zip").open(QIODevice::WriteOnly);
    server.route(
        "GET", "/patch_status",
        test::HttpResponse::json(200, R"({"patch_version":"12","patch_marker":"v12","kill_switch_active":true,
                                                   "env":"","installed_at":"2026-01-02T03:04:05Z"})"));
    run([&](auto done) { service().fetchStatus(done); });
    EXPECT_EQ(service().state(), CoachPatchState::idle);
    EXPECT_TRUE(service().liveStatusRead());
    EXPECT_EQ(service().patchVersion(), "12");
    EXPECT_EQ(service().env(), "production"); // an empty live value keeps the file's
    EXPECT_EQ(service().killSwitchActive(), true);
    EXPECT_EQ(service().versionNote(), std::nullopt); // "v12" is release 12
    // The time comes from the reply's installed_at, not from the patch.zip created a moment ago.
    EXPECT_EQ(service().patchInstalledAt()->toUTC(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));

    // This reply leaves out the kill switch. It must then read as unknown again, so a live value
    // from an earlier fetch is not carried over.
    server.route("GET", "/patch_status",
                 test::HttpResponse::json(200, R"({"patch_marker":"v13","patch_version":"12"})"));
    run([&](auto done) { service().fetchStatus(done); });
    EXPECT_TRUE(service().liveStatusRead());
    EXPECT_EQ(service().patchMarker(), "v13");
    EXPECT_EQ(service().patchVersion(), "12");
    EXPECT_NE(service().versionNote(), std::nullopt);
    EXPECT_EQ(service().killSwitchActive(), std::nullopt);
}

TEST_F(CoachPatchServiceTest, AStateFileThatIsNotAnObjectFails)
{
    // Valid JSON of the wrong kind has a fixed message. The broken file below gets one that ends
    // in details of the failure, so only its beginning is compared. The second fetch also shows
    // that a failed state does not block another read.
    writeState("[1,2]");
    run([&](auto done) { service().fetchStatus(done); });
    EXPECT_EQ(service().state(), CoachPatchState::failed);
    EXPECT_EQ(service().lastError(), "plugin_state.json is not a JSON object");

    writeState("{broken");
    run([&](auto done) { service().fetchStatus(done); });
    EXPECT_EQ(service().state(), CoachPatchState::failed);
    EXPECT_TRUE(service().lastError()->startsWith("Failed to read Coach patch state: "));
}

TEST_F(CoachPatchServiceTest, CheckOutcomePerReply)
{
    struct Case {
        int status;
        QByteArray body;
        CoachPatchCheckOutcome outcome;
        CoachPatchState state;
        QString text; // lastError, or the not-checked text
    };
    // The last column is compared with notCheckedText() or lastError() depending on the outcome,
    // and an empty one skips that comparison. Replies that merely postpone the check leave the
    // service idle; only real failures and a refused login make it failed. A reply without a
    // usable fault text falls back to naming its status code.
    const Case cases[] = {
        {200, R"({"status":"current"})", CoachPatchCheckOutcome::upToDate, CoachPatchState::idle, ""},
        {200, R"({"status":"restarting"})", CoachPatchCheckOutcome::updated, CoachPatchState::idle, ""},
        {401, "", CoachPatchCheckOutcome::unauthorized, CoachPatchState::failed,
         "Coach needs a restart to accept updates"},
        {429, "", CoachPatchCheckOutcome::notChecked, CoachPatchState::idle,
         "The coach is busy with another update. Try again in a minute."},
        {200, R"({"status":"skipped","reason":""})", CoachPatchCheckOutcome::notChecked,
         CoachPatchState::idle, "The coach skipped the patch check."},
        {200, R"({"status":"kill_switch"})", CoachPatchCheckOutcome::notChecked, CoachPatchState::idle,
         "Coach patches are paused right now. The coach will pick up the latest patch on a later launch."},
        {200, R"({"status":"fault","fault":"apply","detail":")" + QByteArray(300, 'd') + R"("})",
         CoachPatchCheckOutcome::failed, CoachPatchState::failed,
         "Patch check failed: apply (" + QString(157, 'd') + "...)"},
        {200, R"({"status":"current","updated":["core"]})", CoachPatchCheckOutcome::failed,
         CoachPatchState::failed, "Patch check failed (Coach answered 200)"},
        {502, "", CoachPatchCheckOutcome::failed, CoachPatchState::failed,
         "Patch check failed (Coach answered 502)"},
    };
    writeState(R"({"patch_version":"3"})");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.left(60).constData());
        server.route("POST", "/update_and_restart", test::HttpResponse::json(c.status, c.body));
        // Without this, states.first() below would belong to the first row instead of the current
        // one.
        states.clear();
        const auto begun = clock.now();
        run([&](auto done) { service().checkForPatchNow(done); });
        EXPECT_EQ(service().checkOutcome(), c.outcome);
        EXPECT_EQ(service().state(), c.state);
        if (c.outcome == CoachPatchCheckOutcome::notChecked) {
            EXPECT_EQ(service().notCheckedText(), c.text);
        } else if (!c.text.isEmpty()) {
            EXPECT_EQ(service().lastError(), c.text);
        }
        // A check lasts at least 700 ms on the manual clock even though the server answers at
        // once, so the checking state stays up for that long.
        EXPECT_GE(clock.now() - begun, std::chrono::duration_cast<Clock::Duration>(700ms));
        ASSERT_FALSE(states.isEmpty());
        EXPECT_EQ(states.first(), CoachPatchState::checking);
        if (c.status == 200 && c.body.contains("restarting")) {
            EXPECT_TRUE(states.contains(CoachPatchState::restarting));
        }
        // The outcome stays until it is consumed, even after the service is idle again.
        service().consumeCheckOutcome();
        EXPECT_EQ(service().checkOutcome(), CoachPatchCheckOutcome::none);
    }
    EXPECT_TRUE(reports.isEmpty()); // only an unreachable coach is reported
}

TEST_F(CoachPatchServiceTest, ACheckThatTimesOutFails)
{
    // The answer is held back, so run() moves the clock and the service's own timeout ends the
    // request after exactly 30 s.
    server.route("POST", "/update_and_restart", test::HttpResponse::stall());
    run([&](auto done) { service().checkForPatchNow(done); });
    EXPECT_EQ(service().lastError(), "Patch check timed out");
    EXPECT_EQ(service().checkOutcome(), CoachPatchCheckOutcome::failed);
    EXPECT_EQ(clock.now() - start, std::chrono::duration_cast<Clock::Duration>(30s));
    // Lets go of the held connection before the fixture is taken down.
    server.releaseStalls();
}

TEST_F(CoachPatchServiceTest, ARefusedConnectionLongAfterAnyRestartFailsAtOnceAndReportsOncePerSixHours)
{
    spawnedAt = clock.now();
    // Ten minutes after the spawn a refused connection is no longer put down to a coach still
    // starting, so the check fails without waiting. The same ten minutes appear below as 600
    // seconds since the spawn.
    clock.advance(10min);
    CoachPorts::setCoachHttp(closedPort());
    run([&](auto done) { service().checkForPatchNow(done); });
    EXPECT_EQ(service().state(), CoachPatchState::failed);
    EXPECT_EQ(service().checkOutcome(), CoachPatchCheckOutcome::failed);
    EXPECT_TRUE(service().lastError()->startsWith(
        "Coach not reachable — cannot check for patches now (connectionError"))
        << service().lastError()->toStdString();
    EXPECT_EQ(server.requestCount("/ready"), 0);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].message, "Coach patch check: coach not reachable");
    EXPECT_EQ(reports[0].fingerprint, QStringList({"coach-patch-check-unreachable", "connectionError"}));
    EXPECT_EQ(reports[0].tags.value("coach_lifecycle"), "ready");
    EXPECT_EQ(reports[0].tags.value("error_type"), "connectionError");
    EXPECT_EQ(reports[0].extras.value("seconds_since_spawn").toLongLong(), 600);
    ASSERT_FALSE(logLines.isEmpty());
    EXPECT_TRUE(logLines.last().startsWith("[CoachPatch] patch check failed: connectionError"));
    // With no install time known, a dash takes the place of the number, hence "since_install=-s".
    EXPECT_TRUE(logLines.last().endsWith(", lifecycle=ready, since_install=-s, since_spawn=600s)"))
        << logLines.last().toStdString();

    // Five hours after the first report the failure is not reported again; one hour later it is.
    // The six hours therefore run from the last report sent, and the silent failure in between
    // does not start them anew.
    clock.advance(5h);
    run([&](auto done) { service().checkForPatchNow(done); });
    EXPECT_EQ(reports.size(), 1);
    clock.advance(1h);
    run([&](auto done) { service().checkForPatchNow(done); });
    EXPECT_EQ(reports.size(), 2);
}

TEST_F(CoachPatchServiceTest, ADegradedCoachIsNotWaitedFor)
{
    spawnedAt = clock.now();
    // The spawn is only moments old, which would normally mean waiting for the coach, but a
    // degraded lifecycle overrules that and the check fails.
    lifecycle = CoachLifecycle::degraded;
    CoachPorts::setCoachHttp(closedPort());
    run([&](auto done) { service().checkForPatchNow(done); });
    EXPECT_EQ(service().state(), CoachPatchState::failed);
    EXPECT_EQ(server.requestCount("/ready"), 0);
}

TEST_F(CoachPatchServiceTest, ARefusedConnectionSoonAfterASpawnWaitsForReadyAndChecksAgain)
{
    writeState(R"({"patch_version":"3"})");
    spawnedAt = clock.now();
    clock.advance(30s);
    const int live = server.port();
    // The real server keeps running while the service is sent to a dead port; putting the live
    // port back later plays the coach's return.
    CoachPorts::setCoachHttp(closedPort());
    server.route("POST", "/update_and_restart", test::HttpResponse::json(200, R"({"status":"current"})"));
    bool sawWaiting = false;
    // The tick runs before each clock step. It catches the waiting flag while the service polls,
    // and switches the port at 40 s, ten seconds after the check began at 30 s.
    run([&](auto done) { service().checkForPatchNow(done); },
        [&] {
            sawWaiting = sawWaiting || service().waitingForRestart();
            if (clock.now() - start >= 40s) // the coach is back after ten seconds
                CoachPorts::setCoachHttp(live);
        });
    EXPECT_TRUE(sawWaiting);
    EXPECT_FALSE(service().waitingForRestart());
    EXPECT_EQ(service().checkOutcome(), CoachPatchCheckOutcome::upToDate);
    EXPECT_EQ(service().state(), CoachPatchState::idle);
    // A refusal that waiting has cured is not reported as an unreachable coach.
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_TRUE(
        logLines.first().startsWith("[CoachPatch] patch check reached a restarting coach (connectionError"));
    EXPECT_TRUE(logLines.first().endsWith("); waiting for /ready"));
    const QList<CoachPatchState> expected{CoachPatchState::checking, CoachPatchState::restarting,
                                          CoachPatchState::checking, CoachPatchState::idle};
    // Only the first four entries are compared, as further changed signals may follow. The second
    // checking entry is the check being repeated once the coach is ready.
    EXPECT_EQ(states.mid(0, 4), expected);
}

TEST_F(CoachPatchServiceTest, ReadyAnsweringPlainTextCountsOnlyAfterSixtySeconds)
{
    // Answers 503 for the first 70 s and then plain text. By then the sixty seconds are over, so
    // the first "OK" counts at once and the wait ends at exactly 70 s.
    server.route("GET", "/ready", [this](const test::HttpRequest &) {
        return clock.now() - start < 70s ? test::HttpResponse::text(503, "starting")
                                         : test::HttpResponse::text(200, "OK");
    });
    std::optional<bool> answer;
    run([&](auto done) {
        service().waitForCoachReadyDefault([&, done](bool ready) {
            answer = ready;
            done();
        });
    });
    EXPECT_EQ(answer, true);
    EXPECT_EQ(clock.now() - start, std::chrono::duration_cast<Clock::Duration>(70s));

    // Plain text from the start: polled until more than 60 s have passed.
    server.route("GET", "/ready", test::HttpResponse::text(200, "OK"));
    const auto begun = clock.now();
    run([&](auto done) {
        service().waitForCoachReadyDefault([&, done](bool ready) {
            answer = ready;
            done();
        });
    });
    EXPECT_EQ(answer, true);
    // Polls come every 500 ms. The one at 60.0 s is not yet past the limit, so the next, at 60.5
    // s, is the first whose plain text counts.
    EXPECT_EQ(clock.now() - begun, std::chrono::duration_cast<Clock::Duration>(60500ms));
}

TEST_F(CoachPatchServiceTest, ReadyGivesUpAfterTwoMinutes)
{
    // A JSON answer that says it is not ready never counts, however long it goes on; the
    // sixty-second rule is for plain text only.
    server.route("GET", "/ready", test::HttpResponse::json(200, R"({"ready":false})"));
    std::optional<bool> answer;
    run([&](auto done) {
        service().waitForCoachReadyDefault([&, done](bool ready) {
            answer = ready;
            done();
        });
    });
    EXPECT_EQ(answer, false);
    EXPECT_EQ(clock.now() - start, std::chrono::duration_cast<Clock::Duration>(120s));
    // Polls at 0, 0.5 and so on up to 119.5 s make 240; at 120 s the wait gives up without asking
    // again.
    EXPECT_EQ(server.requestCount("/ready"), 240);
}

TEST_F(CoachPatchServiceTest, SwitchingWhenTheCoachRestartsItself)
{
    writeState(R"({"env":"production"})");
    // Loads the current track first, so the switch knows it is leaving "production". This fetch
    // also accounts for the request at index 0, which is why the switch is looked up at index 1
    // below.
    run([&](auto done) { service().fetchStatus(done); });
    server.route("POST", "/patch_env", test::HttpResponse::json(200, R"({"status":"restarting"})"));
    run([&](auto done) { service().switchEnv("staging", done); });
    ASSERT_EQ(server.requestCount("/patch_env"), 1);
    EXPECT_EQ(QJsonDocument::fromJson(server.requests().at(1).body).object().value("env").toString(),
              "staging");
    EXPECT_EQ(server.requests().at(1).header("Content-Type"), "application/json");
    // The coach has said it will restart by itself, so the service neither writes the env file nor
    // stops or starts it, and only waits for it to be ready.
    EXPECT_FALSE(QFile::exists(envFile()));
    EXPECT_TRUE(coachCalls.isEmpty());
    EXPECT_EQ(service().state(), CoachPatchState::idle);
    EXPECT_NE(service().restartRequestedAt(), std::nullopt);
}

TEST_F(CoachPatchServiceTest, SwitchingFallsBackToTheEnvFileAndARestart)
{
    writeState(R"({"env":"Production"})");
    run([&](auto done) { service().fetchStatus(done); });

    // The track in use, in any letter case, or an unknown track: nothing happens.
    run([&](auto done) { service().switchEnv("production", done); });
    run([&](auto done) { service().switchEnv("beta", done); });
    EXPECT_EQ(server.requestCount("/patch_env"), 0);

    // An older coach answers 404.
    run([&](auto done) { service().switchEnv("staging", done); });
    EXPECT_EQ(server.requestCount("/patch_env"), 1);
    QFile file(envFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The fixture never creates the folder for this file, so the service has to make it before
    // writing.
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object(), QJsonObject({{"env", "staging"}}));
    // The coach is stopped at once and started three seconds later on the manual clock, a pause
    // that comes from the service, since both callbacks finish immediately.
    EXPECT_EQ(coachCalls, QStringList({"stop@0", "start@3000"}));
    EXPECT_TRUE(states.contains(CoachPatchState::switching));
    EXPECT_TRUE(states.contains(CoachPatchState::restarting));
    EXPECT_EQ(service().state(), CoachPatchState::idle);
}

TEST_F(CoachPatchServiceTest, ASwitchWhoseCoachNeverComesBackFails)
{
    // The switch itself goes through by way of the env file; what fails is the wait for /ready,
    // which never gets a usable answer.
    server.route("GET", "/ready", test::HttpResponse::text(503, "down"));
    run([&](auto done) { service().switchEnv("staging", done); }); // unknown env counts as different
    EXPECT_EQ(service().state(), CoachPatchState::failed);
    EXPECT_EQ(service().lastError(), "Coach did not come back after env switch");

    // An exception from a dependency must end the operation with its text in lastError(), not
    // escape. The service already built is left alone and a second one is made with the changed
    // deps.
    deps.pluginEnvFile = []() -> QString { throw std::runtime_error("no bundle"); };
    CoachPatchService other(deps);
    run([&](auto done) { other.switchEnv("staging", done); });
    EXPECT_EQ(other.lastError(), "Env switch failed: no bundle");
}

TEST_F(CoachPatchServiceTest, ResetFallbackDeletesOnlyACacheFolderInsideTheCacheRoot)
{
    writeState(R"({"patch_version":"4"})");
    // The fixture does not create the bundle folder, and opening the file below for writing would
    // fail without it.
    QDir().mkpath(QFileInfo(envFile()).absolutePath());
    QFile(envFile()).open(QIODevice::WriteOnly);
    run([&](auto done) { service().resetPatches(done); });
    EXPECT_FALSE(QFileInfo::exists(pluginsDir()));
    EXPECT_FALSE(QFileInfo::exists(envFile()));
    EXPECT_EQ(coachCalls.size(), 2);
    EXPECT_EQ(service().state(), CoachPatchState::idle);
    // The status is read again after the reset, so the state that was in the deleted file is gone
    // from the service too.
    EXPECT_FALSE(service().hasState());

    // A cache folder outside the cache root stays.
    const QString outside = dir.filePath("outside/plugins");
    QDir().mkpath(outside);
    QFile(outside + "/plugin_state.json").open(QIODevice::WriteOnly);
    deps.pluginsCacheDir = [outside] { return outside; };
    // The reset still runs its course, with a second stop and start bringing the total to four;
    // only the deletion of the folder outside the root is skipped.
    CoachPatchService other(deps);
    run([&](auto done) { other.resetPatches(done); });
    EXPECT_TRUE(QFileInfo::exists(outside + "/plugin_state.json"));
    EXPECT_EQ(coachCalls.size(), 4);
}

TEST_F(CoachPatchServiceTest, ResetWhenTheCoachRestartsItselfTouchesNoFile)
{
    writeState(R"({"patch_version":"4"})");
    server.route("POST", "/patch_reset", test::HttpResponse::json(200, R"({"status":"restarting"})"));
    server.route("GET", "/ready", test::HttpResponse::text(503, "down"));
    run([&](auto done) { service().resetPatches(done); });
    // The files are left to the coach, which said it would restart, and they stay even though it
    // does not come back in time.
    EXPECT_TRUE(QFileInfo::exists(pluginsDir() + "/plugin_state.json"));
    EXPECT_TRUE(coachCalls.isEmpty());
    EXPECT_EQ(service().lastError(), "Coach did not come back after reset");
    EXPECT_EQ(service().state(), CoachPatchState::failed);
}

TEST_F(CoachPatchServiceTest, UserOperationsStartOnlyFromIdleOrFailed)
{
    CoachPatchService::Snapshot busy;
    busy.state = CoachPatchState::resetting;
    // Puts the service in the middle of a reset without running one.
    service().setSnapshotForTesting(busy);
    // A refused operation must still call its callback, or run() would fail; it just sends no
    // request and leaves the state as it was.
    run([&](auto done) { service().checkForPatchNow(done); });
    run([&](auto done) { service().switchEnv("staging", done); });
    run([&](auto done) { service().resetPatches(done); });
    EXPECT_EQ(server.requests().size(), 0);
    EXPECT_EQ(service().state(), CoachPatchState::resetting);
}

} // namespace
} // namespace kestrevan
