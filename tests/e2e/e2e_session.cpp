/*
 * Drives the program on an X server against a test home and peers, and turns what it shows or
 * prints into checks that throw StepFailure. setUp() has to succeed before startApp(), and the
 * window and console checks need a started run because they dereference m_app. Clicks and pictures
 * both go through window(), so each first waits for the program to be on the screen. Earlier runs
 * stay in m_finished, where leftovers() and cleanUp() still reach their pids.
 */
#include "e2e_session.h"

#include "core/utils/clock.h"
#include "process_tree.h"
#include "wait.h"

#include <QFile>
#include <QJsonDocument>

#include <unistd.h>

namespace kestrevan::test {

namespace {

// The window's design size, on a screen of the same size.
const QString kScreen = QStringLiteral("1440x900x24");
const QSize kWindowSize(1440, 900);

QString outputPath()
{
    const QString configured = qEnvironmentVariable("KESTREVAN_E2E_OUTPUT");
    return configured.isEmpty() ? QStringLiteral(KESTREVAN_E2E_OUTPUT) : configured;
}

} // namespace

E2eSession::E2eSession() : m_output(outputPath()), m_x(kScreen) {}

E2eSession::~E2eSession()
{
    // Runs while the members still exist: cleanUp() needs m_x for the server's pid and the runs
    // for theirs.
    cleanUp();
}

QString E2eSession::setUp()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return QStringLiteral("no session bus for the keychain: run under scripts/with_test_keyring.sh");
    // What was left from an earlier run goes; this run's pictures and logs stay after it, pass or fail.
    m_output.removeRecursively();
    if (!QDir().mkpath(m_output.path()))
        return QStringLiteral("cannot create the output folder ") + m_output.path();
    // Comes before anything is started, so that a process orphaned later is handed to this one and
    // descendantsOf(getpid()) still finds it.
    if (!becomeSubreaper())
        return QStringLiteral("cannot adopt orphans (PR_SET_CHILD_SUBREAPER)");
    if (const QString missing = m_x.start(); !missing.isEmpty())
        return missing;
    if (const QString failed = m_peers.start(QStringLiteral(KESTREVAN_E2E_FIXTURES)); !failed.isEmpty())
        return QStringLiteral("the peers did not start: ") + failed;
    return {};
}

AppRun &E2eSession::startApp(const QString &name, const QStringList &arguments)
{
    // The earlier run is moved, not destroyed: references handed out by startApp() stay valid, and
    // its pid is still needed at clean-up.
    if (m_app)
        m_finished.push_back(std::move(m_app));
    m_app = std::make_unique<AppRun>(
        m_output.filePath(QStringLiteral("run-%1-%2.console.txt").arg(++m_runs).arg(name)));
    const QString failed = m_app->start(QStringLiteral(KESTREVAN_PROGRAM), arguments,
                                        m_home.environment(m_x.display(), m_peers.environment()));
    if (!failed.isEmpty())
        throw StepFailure{failed};
    return *m_app;
}

QRect E2eSession::window()
{
    QRect found;
    expect(
        [&] {
            const QList<uint32_t> windows = m_x.windowsTitled("Kestrevan");
            found = windows.isEmpty() ? QRect() : m_x.geometry(windows.last());
            // Also stops when the program has ended, so a crash is reported with its exit code
            // instead of after the full wait.
            return found.size() == kWindowSize || !m_app->isRunning();
        },
        QStringLiteral("no window titled \"Kestrevan\" of 1440×900 is on the screen"));
    if (!m_app->isRunning())
        throw StepFailure{QStringLiteral("the program ended with code %1 (its console is in %2)")
                              .arg(m_app->exitCode())
                              .arg(m_app->consolePath())};
    return found;
}

void E2eSession::click(QPoint inWindow)
{
    // The window is located anew for each click: with its corner at (10, 20), the point (720, 502)
    // is clicked at (730, 522).
    m_x.click(window().topLeft() + inWindow);
}

QImage E2eSession::screenshot(const QString &name, const Look &look, int minColours)
{
    const QRect area = window();
    const auto shows = [&](const QImage &frame) {
        return !frame.isNull() && distinctColours(frame) >= minColours && (!look.holds || look.holds(frame));
    };
    // Settled once two frames a moment apart agree and show what is expected: entrances and fades
    // end within a second or two, a spinner never does (then the last frame is kept).
    QImage last = m_x.grab(area);
    Stopwatch sinceLast;
    waitUntil(
        [&] {
            if (sinceLast.elapsedMs() < std::chrono::milliseconds{150})
                return false; // the program draws meanwhile
            sinceLast.restart();
            QImage next = m_x.grab(area);
            // A still picture without the expected look does not settle: the right one may come
            // later.
            const bool settled = next == last && shows(next);
            last = std::move(next);
            return settled;
        },
        std::chrono::seconds{10});
    // Saved before the checks, so a failed step leaves its picture. The wait's result is not used:
    // a window that never stood still passes if its last frame meets both checks.
    last.save(m_output.filePath(name + QStringLiteral(".png")));
    const int colours = distinctColours(last);
    if (colours < minColours)
        throw StepFailure{
            QStringLiteral("the window shows %1 colours (%2.png); a drawn screen has at least %3")
                .arg(colours)
                .arg(name)
                .arg(minColours)};
    if (look.holds && !look.holds(last))
        throw StepFailure{QStringLiteral("the window does not show %1 (%2.png)").arg(look.description, name)};
    return last;
}

void E2eSession::expect(const std::function<bool()> &condition, const QString &message,
                        std::chrono::milliseconds limit)
{
    if (!waitUntil(condition, limit))
        throw StepFailure{message};
}

void E2eSession::expectScreen(const QString &screen, qsizetype since, std::chrono::milliseconds limit)
{
    const QString line = QStringLiteral("[Router] showing ") + screen;
    // Only text from `since` on counts. With a mark taken before the click, a line from an earlier
    // visit to the same screen cannot satisfy the check; 0 searches the whole console.
    expect([&] { return m_app->console().indexOf(line, since) >= 0; },
           QStringLiteral("the router never showed %1").arg(screen), limit);
}

void E2eSession::keepRecords()
{
    QFile peers(m_output.filePath(QStringLiteral("peers.log.txt")));
    if (peers.open(QIODevice::WriteOnly | QIODevice::Truncate))
        peers.write(m_peers.log().toUtf8() + '\n');
    QFile coach(m_output.filePath(QStringLiteral("fake-coach.requests.txt")));
    if (coach.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        for (const FakeCoachRequest &request : m_home.coach().recordedRequests())
            coach.write(QStringLiteral("%1 %2 -> %3\n")
                            .arg(request.method, request.path)
                            .arg(request.status)
                            .toUtf8());
    }
}

QList<pid_t> E2eSession::leftovers() const
{
    QList<pid_t> owned{pid_t(m_x.serverPid())};
    if (m_app)
        owned.append(m_app->pid());
    for (const auto &run : m_finished)
        owned.append(run->pid());
    // Zombies keep their /proc entry until waited for and would be listed below as still running.
    reapAdoptedZombies(owned);
    // The X server and what it runs for itself (xkbcomp) are the session's, not the program's.
    const pid_t server = pid_t(m_x.serverPid());
    QList<pid_t> left = descendantsOf(::getpid());
    left.removeAll(server);
    for (pid_t own : descendantsOf(server))
        left.removeAll(own);
    return left;
}

void E2eSession::cleanUp()
{
    // May run twice, after a failed step and again from the destructor. The runs go first, then
    // what they left behind; leftovers() spares the X server.
    if (m_app)
        m_app->kill();
    for (const auto &run : m_finished)
        run->kill();
    killAndReap(leftovers());
}

} // namespace kestrevan::test
