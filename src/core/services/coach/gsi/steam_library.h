#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kestrevan {

// Where Steam keeps its libraries on Linux, and where Dota 2 lies in them. Every operation reads
// the file system and may be slow on a library drive: run them on a worker. None throws.
class SteamLibrary {
public:
    using Trace = std::function<void(const QString &line)>;

    static constexpr int kDotaAppId = 570;
    // Steam's own lists are small; anything larger is not one of them.
    static constexpr qint64 kMaxVdfBytes = 1024 * 1024;

    // The home directory of this process's user from the password database; empty when it has
    // none. The environment is not asked: it is the caller's to choose whether to trust HOME.
    static QString passwdHomeDirectory();

    // Each home joined with each place Steam installs itself: the native, Debian, Flatpak (new
    // and old) and snap folders, in that order. Not checked, not de-duplicated.
    static QStringList rootCandidates(const QStringList &homes);
    // The candidates that are folders, as canonical paths, each once.
    static QStringList findRoots(const QStringList &homes);

    // The library paths a libraryfolders.vdf text lists, as written: the numbered entries of its
    // "libraryfolders" object, either a path ("1" "/x", the old form) or an object with a "path"
    // ("0" { "path" "/x" ... }). Keys in any capitals. A malformed text gives what was read before
    // the fault, and its error.
    struct LibraryList {
        QStringList paths;
        std::optional<QString> error;
    };
    static LibraryList parseLibraryFolders(const QString &vdfText);

    // The game's folder name from an appmanifest text ("installdir"); none when it is missing or
    // is not a single plain folder name.
    static std::optional<QString> installDirFromManifest(const QString &acfText);

    // `root` first, then the libraries its steamapps/libraryfolders.vdf lists that are absolute
    // paths of existing folders, canonical and each once.
    static QStringList librariesOf(const QString &root, const Trace &trace = {});

    // The install folder in `library` named by its appmanifest (else "dota 2 beta") that passes
    // the install check, under "steamapps" or the older "SteamApps"; canonical. None otherwise.
    static std::optional<QString> dotaInstallIn(const QString &library);

    // The folder, its "game" and "game/dota" folders and the game executable
    // "game/bin/linuxsteamrt64/dota2" as a file all exist.
    static bool isDotaInstalled(const QString &folder);

    // Every library of every Steam root in turn, then the fixed fallback folders; the first
    // install folder that passes the check, canonical.
    static std::optional<QString> findDotaInstallation(const QStringList &homes, const Trace &trace = {});
};

} // namespace kestrevan
