#include "app/deep_link_host.h"
#include "app/desktop_entry.h"
#include "core/services/deep_links/deep_link_receiver.h"
#include "core/services/deep_links/deep_link_server.h"
#include "core/services/deep_links/deep_link_socket.h"
#include "core/utils/clock.h"
#include "console_capture.h"
#include "temp_dir.h"
#include "wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

// The host executable sits in the build folder, one level above the test executables.
QString hostExecutable()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../Kestrevan"));
}

// Points XDG_RUNTIME_DIR somewhere for its lifetime.
class ScopedRuntimeDir {
public:
    explicit ScopedRuntimeDir(const QString &dir) : m_saved(qgetenv("XDG_RUNTIME_DIR"))
    {
        // qgetenv returns an empty array both for an unset and for an empty variable, so whether
        // it was set is recorded separately, before it is overwritten.
        m_wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
    }
    ~ScopedRuntimeDir()
    {
        // Writing back an empty value would leave the variable set where it had not been, so that
        // case removes it.
        if (m_wasSet)
            qputenv("XDG_RUNTIME_DIR", m_saved);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

private:
    QByteArray m_saved;
    bool m_wasSet = false;
};

// A host process of its own: its runtime folder, home and XDG folders in temporary folders.
QProcessEnvironment isolatedEnvironment(const test::TempDir &runtime, const test::TempDir &home)
{
    // Starts from the test's own environment, so that what the child needs to run, such as library
    // paths, is kept. The entries below replace inherited values. The folders belong to the caller
    // and must outlast the process.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    // Lets the child create its windows without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

TEST(DeepLinkHost, ASecondProcessHandsItsLinkToTheRunningCopyAndExitsWithoutStarting)
{
    const QString program = hostExecutable();
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << "build the Kestrevan target first: " << qPrintable(program);

    test::TempDir runtime;
    test::TempDir home;
    // Gives this process the same runtime folder as the child, so that linkSocketPath() below
    // names the socket the child will try.
    ScopedRuntimeDir runtimeScope(runtime.path());
    DeepLinkReceiver receiver;
    QObject context;
    QList<QUrl> delivered;
    receiver.setHandler(&context, [&](const QUrl &link) { delivered.append(link); });
    DeepLinkServer server(receiver, Clock::instance());
    // The server has to listen before the child starts; otherwise the child would find nobody and
    // become the receiver itself.
    ASSERT_EQ(server.listen(deep_links::linkSocketPath()), DeepLinkServer::ListenResult::Listening);

    const QProcessEnvironment environment = isolatedEnvironment(runtime, home);
    QProcess second;
    second.setProcessEnvironment(environment);
    const QString link = QStringLiteral("kestrevan://auth/callback?state=s7&token=t0ken");
    second.start(program, {link});
    // The server that must answer the child lives in this process, so the wait has to keep events
    // running. A blocking waitForFinished() could leave the child without its answer.
    ASSERT_TRUE(test::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 60s))
        << second.readAllStandardError().constData();

    // Checked beside the exit code, which means nothing after a crash.
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
    // Exactly one delivery, with both query items intact.
    EXPECT_EQ(delivered, QList<QUrl>{QUrl(link)});
    // It stopped before the normal start: no desktop entry, no application data, nothing else
    // listening at the socket.
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("data/applications"))));
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("data/Kestrevan"))));
    EXPECT_TRUE(server.isListening());
}

TEST(DeepLinkHost, ACopyStartedWithALinkNobodyTakesBecomesTheReceiverAndRegistersTheHandler)
{
    const QString program = hostExecutable();
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << "build the Kestrevan target first: " << qPrintable(program);

    test::TempDir runtime;
    test::TempDir home;
    const QProcessEnvironment environment = isolatedEnvironment(runtime, home);

    // Nobody listens in the fresh runtime folder, so this copy has to keep its link and go on
    // starting.
    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(program, {QStringLiteral("kestrevan://auth/callback?state=first")});
    // Needed only for the lookup on the next line; the child already has the folder from its own
    // environment.
    ScopedRuntimeDir runtimeScope(runtime.path());
    const QString socket = deep_links::linkSocketPath();
    // The wait also ends if the process dies, so an early crash does not use up the full minute.
    // That is why the state is checked again afterwards.
    const bool listening = test::waitUntil(
        [&] { return QFileInfo::exists(socket) || first.state() == QProcess::NotRunning; }, 60s);
    // An expectation rather than an assertion, so that a failure still reaches the kill at the
    // end.
    EXPECT_TRUE(listening && first.state() == QProcess::Running) << first.readAllStandardError().constData();

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(program, {QStringLiteral("kestrevan://auth/callback?state=second")});
    EXPECT_TRUE(test::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 60s));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
    // The second copy's exit must not take the first one down with it.
    EXPECT_EQ(first.state(), QProcess::Running);
    // The handler is registered with the desktop once the first copy's first screen is drawn.
    EXPECT_TRUE(test::waitUntil(
        [&] { return QFileInfo::exists(home.filePath(QStringLiteral("data/applications/kestrevan.desktop"))); }, 60s));

    // This copy does not end by itself. It is waited for so that it no longer uses the temporary
    // folders when they are removed.
    first.kill();
    first.waitForFinished(10000);
}

TEST(DeepLinkHost, WithoutALinkOrWithoutACopyTheProcessStartsNormally)
{
    test::TempDir runtime;
    // A path in an empty folder, so there is no socket to connect to.
    const QString nobody = runtime.filePath(QStringLiteral("links"));

    // No argument is a link, so there is nothing to forward, and the missing exit code means that
    // start-up goes on.
    const host::LaunchLink plain = host::forwardLaunchLink({"Kestrevan", "--option"}, nobody);
    EXPECT_EQ(plain.link, std::nullopt);
    EXPECT_EQ(plain.exitCode, std::nullopt);

    // The link comes back although nobody took it, so that the caller can hold it for its own
    // start.
    const host::LaunchLink unanswered = host::forwardLaunchLink({"Kestrevan", "kestrevan://auth?state=1"}, nobody);
    EXPECT_EQ(unanswered.link, QUrl("kestrevan://auth?state=1"));
    EXPECT_EQ(unanswered.exitCode, std::nullopt);
}

TEST(DeepLinkHost, TheFirstCopyReceivesLaterLinksAndHoldsItsOwnUntilAHandlerConnects)
{
    test::TempHome home;
    test::TempDir runtime;
    const QString socket = runtime.filePath(QStringLiteral("links"));
    DeepLinkReceiver receiver;
    // No handler is set yet, so the copy's own link is held, which makes the count 1.
    const auto server = host::startDeepLinks(receiver, QUrl("kestrevan://own"), socket);
    EXPECT_TRUE(server->isListening());
    EXPECT_EQ(receiver.heldCount(), 1);

    const host::LaunchLink later = host::forwardLaunchLink({"Kestrevan", "kestrevan://later"}, socket);
    // Code 0 tells the new copy to stop, because the running one has the link.
    EXPECT_EQ(later.exitCode, 0);

    QObject context;
    QList<QUrl> delivered;
    receiver.setHandler(&context, [&](const QUrl &link) { delivered.append(link); });
    // Checked directly after setHandler() without running events: held links are delivered within
    // that call, in the order they arrived.
    EXPECT_EQ(delivered, (QList<QUrl>{QUrl("kestrevan://own"), QUrl("kestrevan://later")}));

}

TEST(DesktopEntry, IsWrittenWhenMissingWithTheLinkHandlerFields)
{
    test::TempDir dir;
    // Neither share nor applications exists yet, so the parent folders have to be created too.
    const QString folder = dir.filePath(QStringLiteral("share/applications"));
    ASSERT_EQ(host::ensureDesktopEntry(QStringLiteral("/opt/kestrevan/bin/Kestrevan"), folder),
              host::DesktopEntryResult::Written);

    const QString path = QDir(folder).filePath(QStringLiteral("kestrevan.desktop"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Splitting into lines makes the checks below compare whole lines, not fragments. In Exec, %u
    // is the desktop entry field code for a single URL.
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), "[Desktop Entry]");
    for (const char *line : {"Type=Application", "Name=Kestrevan", R"(Exec="/opt/kestrevan/bin/Kestrevan" %u)",
                             "MimeType=x-scheme-handler/kestrevan;", "NoDisplay=false", "Terminal=false"})
        EXPECT_TRUE(lines.contains(line)) << line;
    // Only the entry is left behind: the temporary sibling was renamed over it.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"kestrevan.desktop"});
}

TEST(DesktopEntry, QuotesTheExecutableByTheDesktopEntryRules)
{
    struct Case {
        QString executable;
        QString exec;
    };
    // Two layers of escaping apply. Quoting puts a backslash before a double quote, backtick,
    // dollar sign or backslash, and the entry's string rules then double each backslash. So a
    // quote ends up behind two backslashes, and a single backslash becomes four. A percent sign is
    // doubled so that it is not read as a field code. The line break goes through the second layer
    // only and becomes a backslash and an n.
    const Case cases[] = {
        {"/usr/bin/Kestrevan", R"("/usr/bin/Kestrevan" %u)"},
        {"/home/a b/Kestrevan", R"("/home/a b/Kestrevan" %u)"},
        {R"(/x/"q"/K)", R"("/x/\\"q\\"/K" %u)"},
        {"/x/$HOME/`id`/K", R"("/x/\\$HOME/\\`id\\`/K" %u)"},
        {R"(/x/back\slash/K)", R"("/x/back\\\\slash/K" %u)"},
        {"/x/100%/K", R"("/x/100%%/K" %u)"},
        {"/x/line\nbreak/K", R"("/x/line\nbreak/K" %u)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(host::desktopEntryExecValue(c.executable), c.exec) << qPrintable(c.executable);
}

TEST(DesktopEntry, AnExistingEntryIsLeftAlone)
{
    test::TempDir dir;
    // This entry has no Exec or MimeType line, so the comparison below would also notice missing
    // fields being filled in.
    dir.write(QStringLiteral("applications/kestrevan.desktop"), "[Desktop Entry]\nName=Mine\n");
    EXPECT_EQ(host::ensureDesktopEntry(QStringLiteral("/usr/bin/Kestrevan"), dir.filePath("applications")),
              host::DesktopEntryResult::AlreadyPresent);
    EXPECT_EQ(dir.read(QStringLiteral("applications/kestrevan.desktop")), "[Desktop Entry]\nName=Mine\n");
}

TEST(DesktopEntry, AFailureIsLoggedAndNotFatal)
{
    test::TempDir dir;
    // A file where the data folder should be: the applications folder cannot be made, even by root.
    dir.write(QStringLiteral("share"), "not a folder");
    // Capturing starts before the call, so that its message is caught.
    test::ConsoleCapture console;
    EXPECT_EQ(host::ensureDesktopEntry(QStringLiteral("/usr/bin/Kestrevan"), dir.filePath("share/applications")),
              host::DesktopEntryResult::Failed);
    EXPECT_TRUE(console.text().startsWith("[DeepLink] ")) << qPrintable(console.text());
    EXPECT_TRUE(console.text().contains("share/applications"));
}

TEST(DesktopEntry, FolderFollowsXdgDataHome)
{
    test::TempHome home;
    // With no usable XDG_DATA_HOME the folder falls back to .local/share under the home folder,
    // which TempHome has redirected.
    EXPECT_EQ(host::userApplicationsFolder(), home.dir().filePath(QStringLiteral("home/.local/share/applications")));
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // The XDG base directory rules say that relative paths are to be ignored, so this value has to
    // give the same fallback.
    qputenv("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(host::userApplicationsFolder(), QDir::home().filePath(QStringLiteral(".local/share/applications")));
    qputenv("XDG_DATA_HOME", saved);
}

} // namespace
