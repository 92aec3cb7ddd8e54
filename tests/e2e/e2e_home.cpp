/*
 * Builds a throw-away home on disk and the environment that points the application at it. The
 * constructor lays out the folders and then installs a Steam library, a coach and a browser
 * script; environment() later names the same folders through HOME and the XDG variables, so both
 * sides have to agree on the paths. What the application opens in the browser comes back through a
 * log file that the script writes and openedUrls() reads.
 */
#include "e2e_home.h"

#include "build_info.h"
#include "core/utils/version_helpers.h"

#include <QDir>
#include <QFile>

namespace kestrevan::test {

namespace {

constexpr char kBrowserLog[] = "browser_urls.txt";

// Ends the test process if the file cannot be written in full, since no test could go on without
// it.
void writeExecutable(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

E2eHome::E2eHome()
{
    for (const char *folder :
         {"home/.local/share", "home/.cache", "home/.config", "home/.local/state", "run"})
        QDir().mkpath(m_dir.filePath(QString::fromLatin1(folder)));
    // The XDG rules want the runtime directory to be accessible to its owner alone.
    QFile::setPermissions(m_dir.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    installSteam();
    installCoach();
    installBrowser();
}

QString E2eHome::applicationSupport() const
{
    return home() + QStringLiteral("/.local/share/Kestrevan");
}

// Built from the temporary home and not from this process's standard paths, which belong to
// whoever runs the tests.
QString E2eHome::coachRuntimeDirectory() const
{
    return home() + QStringLiteral("/.cache/Kestrevan/runtime");
}

QString E2eHome::dotaFolder() const
{
    return home() + QStringLiteral("/SteamLibrary/steamapps/common/dota 2 beta");
}

QString E2eHome::gsiConfigPath() const
{
    return dotaFolder() +
           QStringLiteral("/game/dota/cfg/gamestate_integration/gamestate_integration_kestrevan.cfg");
}

void E2eHome::installSteam()
{
    // Steam in its usual place; Dota 2 in a second library that Steam's list names.
    const QString steam = home() + QStringLiteral("/.local/share/Steam");
    const QString library = home() + QStringLiteral("/SteamLibrary");
    // The list has two entries: "0" is Steam's own folder and "1" the second library. Dota 2
    // exists only under "1", so it is found only by following the list.
    const QByteArray folders = "\"libraryfolders\"\n{\n"
                               "\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" +
                               QFile::encodeName(steam) +
                               "\"\n\t}\n"
                               "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" +
                               QFile::encodeName(library) + "\"\n\t}\n}\n";
    m_dir.write(QStringLiteral("home/.local/share/Steam/steamapps/libraryfolders.vdf"), folders);
    QDir().mkpath(library + QStringLiteral("/steamapps/common"));
    QDir().mkpath(dotaFolder() + QStringLiteral("/game/dota/cfg"));
    QDir().mkpath(dotaFolder() + QStringLiteral("/game/bin/linuxsteamrt64"));
    // Something executable has to stand where the game's program belongs; it exits at once with
    // success.
    writeExecutable(dotaFolder() + QStringLiteral("/game/bin/linuxsteamrt64/dota2"), "#!/bin/sh\nexit 0\n");
}

void E2eHome::installCoach()
{
    // Installed and current for this build of the application, as the first-run install leaves it.
    m_coach = std::make_unique<FakeCoachBundle>("2.0.0", applicationSupport());
    // Moves the bundle's records to the cache folder first, so that the coach_runtime folder it
    // used until now can be removed below.
    m_coach->setRuntimeDirectory(coachRuntimeDirectory());
    // Formatted from this build's own version and number, so the stamp follows each new build
    // without a change here.
    const QString stamp =
        formatAppVersion(QString::fromLatin1(build::kAppVersion), QString::fromLatin1(build::kBuildNumber));
    // QFile creates no folders, so this relies on the bundle made above having created
    // kestrevan_backend.
    QFile file(applicationSupport() + QStringLiteral("/kestrevan_backend/app_version.txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(stamp.toUtf8()) < 0)
        qFatal("cannot write the coach's app-version stamp");
    // The bundle keeps its records in its own folder until the application names the runtime one.
    QDir(applicationSupport() + QStringLiteral("/coach_runtime")).removeRecursively();
}

void E2eHome::installBrowser()
{
    // Appends the first argument as one line per call, so several links stay apart and in the
    // order they were opened.
    writeExecutable(m_dir.filePath(QStringLiteral("browser")),
                    "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" +
                        QFile::encodeName(m_dir.filePath(QLatin1String(kBrowserLog))) + "'\n");
}

QProcessEnvironment E2eHome::environment(const QByteArray &display,
                                         const QList<QPair<QString, QString>> &extra) const
{
    // What the test runner gave this process (the throw-away keyring's session bus, the sanitizers'
    // options), with a desktop session of its own on top.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These would otherwise leak in from the runner's session. XDG_STATE_HOME is not set again
    // below: without it the default is .local/state under HOME, which the constructor has created.
    for (const char *stale : {"KESTREVAN_TEST_HARNESS", "FAKE_COACH_MODE", "XDG_STATE_HOME",
                              "WAYLAND_DISPLAY", "QT_LOGGING_RULES"})
        env.remove(QString::fromLatin1(stale));
    env.insert(QStringLiteral("HOME"), home());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home() + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    // Fixes the platform to X11, so that the program uses the display given above.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Where a desktop without xdg-open sends a link; Qt asks these first.
    env.insert(QStringLiteral("DEFAULT_BROWSER"), m_dir.filePath(QStringLiteral("browser")));
    env.insert(QStringLiteral("BROWSER"), m_dir.filePath(QStringLiteral("browser")));
    // Applied last, so a test can replace any variable set above.
    for (const auto &[name, value] : extra)
        env.insert(name, value);
    return env;
}

QStringList E2eHome::openedUrls() const
{
    // Skipping empty parts drops the one after the final newline.
    return QString::fromUtf8(m_dir.read(QLatin1String(kBrowserLog)))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace kestrevan::test
