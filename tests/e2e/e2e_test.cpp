// The whole application as a user meets it: the real program, its composition root, window and
// services, on an X server of its own, against loopback peers and the fake coach. Only where it
// connects differs from a user's machine. Each step's pictures and the consoles go to the output
// folder, pass or fail.
#include "e2e_session.h"
#include "fake_coach/fake_coach_files.h"
#include "process_tree.h"

#include "core/services/storage_lock.h"
#include "core/utils/clock.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

using namespace kestrevan;
using namespace kestrevan::test;
using namespace std::chrono_literals;

namespace {

const QString kSteamId = QStringLiteral("76561198012345678");
const QString kToken = QStringLiteral("e2e-session-token-4f9a1c");
const QString kMatchId = QStringLiteral("7912345678");

// Spots of the 1440×900 window where a user clicks.
constexpr QPoint kSignInWithSteam{720, 502};
constexpr QPoint kTermsBox{493, 450};
constexpr QPoint kPrivacyBox{493, 493};
constexpr QPoint kContinue{719, 578};
constexpr QPoint kSkipTour{595, 515};
constexpr QPoint kGoalSettingTab{1130, 127};
constexpr QPoint kStartCoachedSession{1063, 68};
constexpr QPoint kCloseWindow{12, 14};
// Spots of a primary button's fill, clear of its label: light when it is there and enabled.
constexpr QPoint kSignInFill{565, 487};
constexpr QPoint kContinueFill{518, 565};
constexpr QPoint kStartCoachedSessionFill{985, 80};
constexpr QPoint kTourNextFill{829, 503};
// Where the title bar's coach icon sits.
constexpr QRect kCoachIcon{1396, 4, 36, 22};

constexpr uint32_t kTab = 0xff09;   // XK_Tab
constexpr uint32_t kSpace = 0x0020; // XK_space

E2eSession::Look lightFill(QPoint at, const QString &description)
{
    return {[at](const QImage &frame) { return qGray(frame.pixel(at)) > 180; }, description};
}

// A selected tab is filled with the accent blue (a little lighter under the pointer).
E2eSession::Look tabSelected(QPoint at, const QString &description)
{
    return {[at](const QImage &frame) {
                const QRgb c = frame.pixel(at);
                return qBlue(c) > 220 && qRed(c) < 110 && qGreen(c) > 110 && qGreen(c) < 170;
            },
            description};
}

// The coach icon drawn in a warm colour (red clearly above blue): the title bar's "attention".
bool coachIconWarns(const QImage &frame)
{
    for (int y = kCoachIcon.top(); y <= kCoachIcon.bottom(); ++y)
        for (int x = kCoachIcon.left(); x <= kCoachIcon.right(); ++x) {
            const QRgb c = frame.pixel(x, y);
            if (qRed(c) > 120 && qRed(c) > qBlue(c) + 50)
                return true;
        }
    return false;
}

// The coach icon drawn at all, in its quiet colour.
bool coachIconQuiet(const QImage &frame)
{
    bool drawn = false;
    for (int y = kCoachIcon.top(); y <= kCoachIcon.bottom(); ++y)
        for (int x = kCoachIcon.left(); x <= kCoachIcon.right(); ++x) {
            const QRgb c = frame.pixel(x, y);
            drawn = drawn || (qBlue(c) > 120 && qBlue(c) >= qRed(c));
        }
    return drawn && !coachIconWarns(frame);
}

QString requestLines(const QList<FakeCoachRequest> &requests)
{
    QStringList lines;
    for (const FakeCoachRequest &request : requests)
        lines << request.method + QLatin1Char(' ') + request.path;
    return lines.join(QStringLiteral(", "));
}

std::optional<qint64> coachPid(E2eSession &s)
{
    const auto environment = s.home().coach().recordedEnvironment();
    if (!environment || !environment->value(QStringLiteral("pid")).isDouble())
        return std::nullopt;
    return environment->value(QStringLiteral("pid")).toInteger();
}

// --- 1. First start with an empty home: the sign-in screen.

void firstStart(E2eSession &s)
{
    s.startApp(QStringLiteral("first-start"));
    s.window();
    s.expectScreen(QStringLiteral("LoginScreen"), 0);
    s.screenshot(QStringLiteral("1-sign-in"),
                 lightFill(kSignInFill, QStringLiteral("the \"Sign in with Steam\" button")));
    if (s.app().console().contains(QStringLiteral("already running")))
        throw StepFailure{QStringLiteral("a fresh home started as a second copy")};
}

// --- 2. Steam sign-in through the deep link, the terms, the game integration, the goals tab.

void signIn(E2eSession &s)
{
    AppRun &app = s.app();
    qsizetype mark = app.consoleSize();
    s.click(kSignInWithSteam);
    QString login;
    s.expect(
        [&] {
            const QStringList urls = s.home().openedUrls();
            login = urls.isEmpty() ? QString() : urls.last();
            return !login.isEmpty();
        },
        QStringLiteral("\"Sign in with Steam\" opened no browser"));
    const QUrl url(login);
    if (!login.startsWith(s.peers().url(Peer::BackendApi) + QStringLiteral("/auth/steam/login?")))
        throw StepFailure{
            QStringLiteral("the browser was sent to %1, not to the backend's Steam sign-in").arg(login)};
    const QString state = QUrlQuery(url).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);

    // The sign-in page hands back through the link, which starts a second copy of the program:
    // it passes the link to the running one over the deep-link socket and exits.
    QUrlQuery back;
    back.addQueryItem(QStringLiteral("state"), state);
    back.addQueryItem(QStringLiteral("steam_id"), kSteamId);
    back.addQueryItem(QStringLiteral("token"), kToken);
    QUrl link(QStringLiteral("kestrevan://auth/callback"));
    link.setQuery(back);
    AppRun forward(s.outputFolder() + QStringLiteral("/2-link-forward.console.txt"));
    if (const QString failed =
            forward.start(QStringLiteral(KESTREVAN_PROGRAM), {link.toString(QUrl::FullyEncoded)},
                          s.home().environment(s.x().display(), s.peers().environment()));
        !failed.isEmpty())
        throw StepFailure{failed};
    if (!forward.waitForExit(20s) || forward.exitStatus() != QProcess::NormalExit || forward.exitCode() != 0)
        throw StepFailure{
            QStringLiteral("the copy started with the sign-in link did not hand it over and exit 0")};

    s.expect([&] { return !s.peers().requests(Peer::BackendApi, "POST", "/signup").isEmpty(); },
             QStringLiteral("the backend received no sign-up check"));
    const HttpRequest signup = s.peers().requests(Peer::BackendApi, "POST", "/signup").first();
    if (signup.header("X-API-Key") != kToken.toUtf8() || !signup.body.contains(kSteamId.toUtf8()))
        throw StepFailure{QStringLiteral("the sign-up check did not carry the link's token and Steam id")};
    s.expectScreen(QStringLiteral("EndUserLicenseAgreementScreen"), mark);
    s.screenshot(QStringLiteral("2-terms"),
                 {[](const QImage &frame) { return qGray(frame.pixel(kContinueFill)) < 150; },
                  QStringLiteral("\"Continue\" held back until the terms are ticked")});

    // The coach, started at sign-in, points Dota 2 at itself: the set-up finds the game in the
    // second Steam library and writes the integration file there.
    s.expect([&] { return QFile::exists(s.home().gsiConfigPath()); },
             QStringLiteral("no game-integration file in the Steam library's Dota 2 folder"));
    mark = app.consoleSize();
    s.click(kTermsBox);
    s.click(kPrivacyBox);
    // The telemetry row sits under the fold of the list: the keyboard reaches it.
    s.x().pressKey(kTab);
    s.x().pressKey(kSpace);
    s.screenshot(QStringLiteral("2-terms-accepted"),
                 lightFill(kContinueFill, QStringLiteral("an enabled \"Continue\"")));
    s.click(kContinue);
    s.expect([&] { return !s.peers().requests(Peer::BackendApi, "POST", "/consent/records").isEmpty(); },
             QStringLiteral("the backend received no consent record"));
    s.expectScreen(QStringLiteral("PerformanceScreen"), mark);
    s.screenshot(QStringLiteral("2-main-layout"),
                 lightFill(kTourNextFill, QStringLiteral("the tour's welcome card")));

    mark = app.consoleSize();
    s.click(kSkipTour);
    // The tour's veil fades before the page takes clicks again.
    s.screenshot(
        QStringLiteral("2-tour-skipped"),
        lightFill(kStartCoachedSessionFill, QStringLiteral("the main layout without the tour's veil")));
    s.click(kGoalSettingTab);
    s.expectScreen(QStringLiteral("GoalsScreen"), mark);
    s.screenshot(QStringLiteral("2-goals"),
                 tabSelected({1130, 118}, QStringLiteral("the goal-setting tab selected")));

    s.expect([&] { return !s.peers().requests(Peer::CloudFunctions, "GET", "/public-check-dev").isEmpty(); },
             QStringLiteral("the statistics functions received no public-account check"));
    const HttpRequest check = s.peers().requests(Peer::CloudFunctions, "GET", "/public-check-dev").first();
    if (!check.query().contains("steam_id=" + kSteamId.toUtf8()) ||
        check.header("X-API-Key") != kToken.toUtf8())
        throw StepFailure{QStringLiteral("the public-account check was not for the signed-in player")};
    s.expect(
        [&] {
            return !s.peers().requests(Peer::CloudFunctions, "GET", "/dota2-meta-dev/dota2-meta").isEmpty();
        },
        QStringLiteral("the statistics functions received no meta request for the goals"));
}

// --- 3. A coached session: the coach, its player, a match and the session's end.

void coachedSession(E2eSession &s)
{
    AppRun &app = s.app();
    FakeCoachBundle &coach = s.home().coach();
    s.click(kStartCoachedSession);
    s.screenshot(QStringLiteral("3-coached-session"),
                 tabSelected({1130, 118}, QStringLiteral("the goals page of the coached session")));

    s.expect([&] { return coachPid(s).has_value(); }, QStringLiteral("the fake coach was never started"));
    const QJsonObject environment =
        coach.recordedEnvironment()->value(QStringLiteral("environment")).toObject();
    const QByteArray controlToken =
        environment.value(QStringLiteral("KESTREVAN_COACH_CONTROL_TOKEN")).toString().toUtf8();
    if (controlToken.isEmpty() ||
        environment.value(QStringLiteral("KESTREVAN_APP_WEBHOOK_TOKEN")).toString().isEmpty())
        throw StepFailure{QStringLiteral("the coach was started without its launch tokens")};
    const auto answered = [&](const QString &method, const QString &path, const QByteArray &holding = {}) {
        for (const FakeCoachRequest &request : coach.recordedRequests())
            if (request.method == method && request.path == path && request.status == 200 &&
                request.headers.value(QStringLiteral("x-kestrevan-coach-token")).toString().toUtf8() ==
                    controlToken &&
                request.body.toUtf8().contains(holding))
                return true;
        return false;
    };
    s.expect([&] { return answered(QStringLiteral("GET"), QStringLiteral("/ready")); },
             QStringLiteral(
                 "the coach's control API was never asked whether it is ready, with the launch's token"));
    s.expect(
        [&] { return answered(QStringLiteral("POST"), QStringLiteral("/set_player"), kSteamId.toUtf8()); },
        QStringLiteral("the coach never received the player configuration (it saw: %1)")
            .arg(requestLines(coach.recordedRequests())));

    // The coach posts the match and the session to the application's webhook with the launch's token.
    const qsizetype mark = app.consoleSize();
    const QJsonObject matchEnd{{"match_id", kMatchId},
                               {"session_data", QJsonObject{{"hero_id", 8},
                                                            {"result", "win"},
                                                            {"role", "carry"},
                                                            {"duration_seconds", 2160},
                                                            {"kills", 9},
                                                            {"deaths", 2},
                                                            {"assists", 11},
                                                            {"last_hits", 310}}}};
    const std::pair<QString, QJsonObject> posts[] = {
        {QStringLiteral("/match_started"), QJsonObject{{"match_id", kMatchId}}},
        {QStringLiteral("/match_end"), matchEnd},
        {QStringLiteral("/session_end"), QJsonObject{{"match_count", 1}}},
    };
    for (const auto &[path, body] : posts) {
        const QString command = coach.postWebhook(path, body);
        std::optional<QJsonObject> result;
        s.expect([&] { return (result = coach.webhookResult(command)).has_value(); },
                 QStringLiteral("the coach's post to %1 never finished").arg(path));
        if (result->value(QStringLiteral("status")).toInt() != 200)
            throw StepFailure{
                QStringLiteral("the webhook answered %1 to the coach's %2 with the launch's token: %3")
                    .arg(result->value(QStringLiteral("status")).toInt())
                    .arg(path, result->value(QStringLiteral("body")).toString())};
    }
    // The ended match is measured against the statistics service's benchmark for its hero and role,
    // and the session's matches go to the session-summary service.
    s.expect(
        [&] {
            return !s.peers()
                        .requests(Peer::CloudFunctions, "GET", "/stats-api-dev/v1/benchmark/8/legend/carry")
                        .isEmpty();
        },
        QStringLiteral("the statistics service received no benchmark request for the ended match"));
    s.expect(
        [&] {
            for (const HttpRequest &request :
                 s.peers().requests(Peer::SessionSummary, "POST", "/session-summary"))
                if (request.body.contains(kMatchId.toUtf8()))
                    return true;
            return false;
        },
        QStringLiteral("the session's match never reached the session-summary service"));
    s.expectScreen(QStringLiteral("SessionAnalysis"), mark, 30s);
    s.screenshot(QStringLiteral("3-session-recap"));
}

// --- 4. The coach is killed; the supervisor starts it again and the title bar shows it.

void coachRecovery(E2eSession &s)
{
    const qint64 killed = *coachPid(s);
    s.screenshot(QStringLiteral("4-coach-ready"),
                 {coachIconQuiet, QStringLiteral("the coach icon in its quiet colour")});
    ::kill(pid_t(killed), SIGKILL);
    s.screenshot(QStringLiteral("4-coach-restarting"),
                 {coachIconWarns, QStringLiteral("the coach icon warning while the coach restarts")});
    s.expect([&] { return coachPid(s).value_or(killed) != killed; },
             QStringLiteral("the supervisor did not start the coach again"), 30s);
    s.screenshot(QStringLiteral("4-coach-restarted"),
                 {coachIconQuiet, QStringLiteral("the coach icon back in its quiet colour")});
}

// --- 5. Quit from the window, nothing left running; a second start is still signed in.

void quitFromTheWindow(E2eSession &s)
{
    AppRun &app = s.app();
    const std::optional<qint64> coach = coachPid(s);
    // The fake coach numbers its records afresh at each start: only what comes after the click counts.
    QDir(QDir(s.home().coach().runtimeDirectory()).filePath(QLatin1String(fake_coach_files::kRequests)))
        .removeRecursively();
    s.click(kCloseWindow);
    if (!app.waitForExit(30s))
        throw StepFailure{QStringLiteral("the program did not end after its window was closed")};
    if (app.exitStatus() != QProcess::NormalExit || app.exitCode() != 0)
        throw StepFailure{
            QStringLiteral("the program ended with code %1 after its window was closed").arg(app.exitCode())};
    if (coach && processExists(pid_t(*coach)))
        throw StepFailure{QStringLiteral("the coach (pid %1) still runs after the quit").arg(*coach)};
    const QList<FakeCoachRequest> requests = s.home().coach().recordedRequests();
    if (std::none_of(requests.begin(), requests.end(), [](const FakeCoachRequest &request) {
            return request.method == QLatin1String("POST") && request.path == QLatin1String("/stop");
        }))
        throw StepFailure{QStringLiteral("the quit never asked the coach to stop")};
    const QList<pid_t> left = s.leftovers();
    if (!left.isEmpty())
        throw StepFailure{QStringLiteral("processes remain after the quit: ") + describeProcesses(left)};
    // The store was closed: its lock is free for the next copy.
    try {
        SingleInstanceLock::acquire(s.home().applicationSupport());
    } catch (const std::exception &error) {
        throw StepFailure{QStringLiteral("the store's lock is still held after the quit: ") +
                          QString::fromUtf8(error.what())};
    }
}

void quitAndComeBack(E2eSession &s)
{
    const std::optional<qint64> firstCoach = coachPid(s);
    quitFromTheWindow(s);
    AppRun &again = s.startApp(QStringLiteral("second-start"));
    s.window();
    s.expectScreen(QStringLiteral("PerformanceScreen"), 0);
    s.screenshot(QStringLiteral("5-second-start"),
                 lightFill(kStartCoachedSessionFill,
                           QStringLiteral("the main layout with its \"Start Coached Session\"")));
    if (again.console().contains(QStringLiteral("[Router] showing LoginScreen")))
        throw StepFailure{QStringLiteral("the second start showed the sign-in screen")};
    // Signed in again without a word from the user: the controller starts a coach of its own.
    s.expect([&] { return coachPid(s) != firstCoach; },
             QStringLiteral("the second start, signed in, started no coach"));
    quitFromTheWindow(s);
}

struct Step {
    const char *name;
    void (*run)(E2eSession &);
};

} // namespace

TEST(EndToEnd, AUserSignsInRunsACoachedSessionAndComesBack)
{
    E2eSession session;
    if (const QString missing = session.setUp(); !missing.isEmpty())
        GTEST_SKIP() << qPrintable(missing);

    const Step steps[] = {
        {"1 (first start)", firstStart},
        {"2 (sign-in, terms, goals tab)", signIn},
        {"3 (coached session)", coachedSession},
        {"4 (coach killed and restarted)", coachRecovery},
        {"5 (quit and second start)", quitAndComeBack},
    };
    for (const Step &step : steps) {
        const Stopwatch took;
        try {
            step.run(session);
        } catch (const StepFailure &failure) {
            session.keepRecords();
            session.cleanUp();
            const QList<pid_t> left = session.leftovers();
            FAIL() << "step " << step.name << ": " << qPrintable(failure.what)
                   << "\n(pictures and consoles in " << qPrintable(session.outputFolder()) << ")"
                   << (left.isEmpty() ? "" : "\nleft running after the clean-up: ")
                   << qPrintable(describeProcesses(left));
        }
        std::printf("[e2e] step %s passed in %.1f s\n", step.name, took.elapsedMs().count() / 1000.0);
        std::fflush(stdout);
    }
    session.keepRecords();
}
