/*
 * Locates the Dota 2 folder by walking from home directories to Steam roots, from each root to the
 * libraries it lists, and from a library to the folder its app manifest names. Paths are made
 * canonical before they are compared, so links to one folder collapse into one entry. What Steam's
 * files say is only a hint: a folder counts as found once its directories and executable exist on
 * disk. The functions share no state; results pass along as ordered lists, and the earliest match
 * wins.
 */
#include "core/services/coach/gsi/steam_library.h"

#include "core/services/coach/gsi/gsi_constants.h"
#include "core/services/coach/gsi/gsi_file_io.h"
#include "core/services/coach/gsi/steam_vdf.h"

#include <QDir>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace kestrevan {

namespace {

// Under each home, in the order they are tried.
constexpr const char *kRootsUnderHome[] = {
    ".local/share/Steam",
    ".steam/steam",
    ".steam/root",
    ".steam/debian-installation",
    ".var/app/com.valvesoftware.Steam/.local/share/Steam",
    ".var/app/com.valvesoftware.Steam/data/Steam",
    "snap/steam/common/.local/share/Steam",
};

// Older Steam spelled its folder with capitals; both exist in the wild.
constexpr const char *kSteamAppsNames[] = {"steamapps", "SteamApps"};

// Tells library entries such as "0" or "12" from other keys beside them. Only ASCII digits pass,
// and an empty key needs its own test because the loop would find nothing to reject in it.
bool isNumeric(const QString &key)
{
    if (key.isEmpty())
        return false;
    for (const QChar c : key) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

void traceLine(const SteamLibrary::Trace &trace, const QString &line)
{
    if (trace)
        trace(line);
}

// An empty result covers both a missing path and a plain file, so callers test one value. A link
// to a folder passes and gives its target.
QString canonicalFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() ? info.canonicalFilePath() : QString();
}

} // namespace

QString SteamLibrary::passwdHomeDirectory()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit; cast to size_t, that would ask for an
    // enormous buffer.
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    struct passwd entry {};
    struct passwd *found = nullptr;
    // A user without an entry is not an error to getpwuid_r: it returns 0 and leaves the result
    // null, so both are tested.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return {};
    // pw_dir points into the local buffer, so it has to be copied into a string before returning.
    return QFile::decodeName(found->pw_dir);
}

QStringList SteamLibrary::rootCandidates(const QStringList &homes)
{
    QStringList candidates;
    for (const QString &home : homes) {
        if (home.isEmpty())
            continue;
        for (const char *relative : kRootsUnderHome)
            candidates.append(home + QLatin1Char('/') + QLatin1String(relative));
    }
    return candidates;
}

// Candidates that resolve to the same folder keep the place of the first, so the order of the
// homes, then of kRootsUnderHome, decides which root is searched first.
QStringList SteamLibrary::findRoots(const QStringList &homes)
{
    QStringList roots;
    for (const QString &candidate : rootCandidates(homes)) {
        // ~/.steam/steam and ~/.steam/root are usually links to one of the others.
        const QString real = canonicalFolder(candidate);
        if (!real.isEmpty() && !roots.contains(real))
            roots.append(real);
    }
    return roots;
}

SteamLibrary::LibraryList SteamLibrary::parseLibraryFolders(const QString &vdfText)
{
    const VdfDocument document = parseVdf(vdfText);
    LibraryList list;
    list.error = document.error;
    const VdfNode *folders = document.child(QStringLiteral("libraryfolders"));
    if (!folders || !folders->isObject)
        return list;
    for (const VdfNode &entry : folders->children) {
        if (!isNumeric(entry.key))
            continue;
        QString path = entry.value;
        if (entry.isObject) {
            const VdfNode *pathNode = entry.child(QStringLiteral("path"));
            // An object named "path" counts as no path; the entry is then dropped by the empty
            // test below.
            path = pathNode && !pathNode->isObject ? pathNode->value : QString();
        }
        if (!path.isEmpty())
            list.paths.append(path);
    }
    return list;
}

std::optional<QString> SteamLibrary::installDirFromManifest(const QString &acfText)
{
    const VdfDocument manifest = parseVdf(acfText);
    const VdfNode *state = manifest.child(QStringLiteral("AppState"));
    const VdfNode *installDir =
        state && state->isObject ? state->child(QStringLiteral("installdir")) : nullptr;
    if (!installDir || installDir->isObject)
        return std::nullopt;
    const QString name = installDir->value;
    // Outside text names a folder to write under: one plain name, never a way out of "common".
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'/') ||
        name.contains(QChar(u'\0')))
        return std::nullopt;
    return name;
}

QStringList SteamLibrary::librariesOf(const QString &root, const Trace &trace)
{
    // The duplicate test below compares plain strings, so a list that names its own root is
    // recognised only when `root` comes in canonical, as findRoots gives it.
    QStringList libraries{root};
    for (const char *steamApps : kSteamAppsNames) {
        const QString listPath =
            root + QLatin1Char('/') + QLatin1String(steamApps) + QStringLiteral("/libraryfolders.vdf");
        const auto bytes = readFileCapped(listPath, kMaxVdfBytes);
        // An unreadable or missing list is no failure: the other spelling is tried, and with
        // neither the root stands alone.
        if (!bytes)
            continue;
        const LibraryList list = parseLibraryFolders(QString::fromUtf8(*bytes));
        if (list.error)
            traceLine(trace, QStringLiteral("   ❌ Error parsing VDF: ") + *list.error);
        for (const QString &path : list.paths) {
            // A relative path would be resolved against this process's working directory, so it is
            // refused before the disk is asked.
            const QString real = QDir::isAbsolutePath(path) ? canonicalFolder(path) : QString();
            if (real.isEmpty()) {
                traceLine(trace, QStringLiteral("[GSI] skipping library that is not a folder: ") + path);
                continue;
            }
            if (!libraries.contains(real))
                libraries.append(real);
        }
        break; // one list per root
    }
    return libraries;
}

std::optional<QString> SteamLibrary::dotaInstallIn(const QString &library)
{
    for (const char *steamApps : kSteamAppsNames) {
        const QString apps = library + QLatin1Char('/') + QLatin1String(steamApps);
        if (!QFileInfo(apps).isDir())
            continue;
        const auto manifest =
            readFileCapped(apps + QStringLiteral("/appmanifest_%1.acf").arg(kDotaAppId), kMaxVdfBytes);
        // A missing manifest and one without a usable folder name both end in the default name, so
        // a damaged manifest does not hide a game in the usual place.
        const QString installDir =
            (manifest ? installDirFromManifest(QString::fromUtf8(*manifest)) : std::nullopt)
                .value_or(QString::fromLatin1(GsiConstants::kDefaultInstallDir));
        const QString folder = apps + QStringLiteral("/common/") + installDir;
        // A failed check goes on to the other spelling, since a library can hold both folders with
        // the game in only one.
        if (isDotaInstalled(folder))
            return QFileInfo(folder).canonicalFilePath();
    }
    return std::nullopt;
}

bool SteamLibrary::isDotaInstalled(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QDir dir(folder);
    // Tested from the outside in, stopping at the first failure; a leftover folder tree without
    // the executable does not pass.
    return QFileInfo(folder).isDir() && QFileInfo(dir.filePath(QStringLiteral("game"))).isDir() &&
           QFileInfo(dir.filePath(QStringLiteral("game/dota"))).isDir() &&
           QFileInfo(dir.filePath(QLatin1String(GsiConstants::kExecutableRelativePath))).isFile();
}

std::optional<QString> SteamLibrary::findDotaInstallation(const QStringList &homes, const Trace &trace)
{
    // Libraries of all roots are gathered before any is checked. Two roots can list the same
    // drive, and this way it is probed once.
    QStringList libraries;
    for (const QString &root : findRoots(homes)) {
        traceLine(trace, QStringLiteral("[GSI] Steam found at: ") + root);
        for (const QString &library : librariesOf(root, trace)) {
            if (!libraries.contains(library))
                libraries.append(library);
        }
    }
    for (const QString &library : libraries) {
        if (const auto found = dotaInstallIn(library)) {
            traceLine(trace, QStringLiteral("✅ [GSI] Dota 2 found at: ") + *found);
            return found;
        }
    }
    // Reached only when no library held the game. These paths have not been resolved yet, so the
    // match is made canonical here, as dotaInstallIn does for its own.
    for (const QString &folder : GsiConstants::alternativeSteamPaths(homes)) {
        if (isDotaInstalled(folder)) {
            const QString found = QFileInfo(folder).canonicalFilePath();
            traceLine(trace, QStringLiteral("✅ [GSI] Dota 2 found at: ") + found);
            return found;
        }
    }
    traceLine(trace, QStringLiteral("❌ [GSI] Dota 2 not found in any location"));
    return std::nullopt;
}

} // namespace kestrevan
