#pragma once

#include "core/services/coach_install/coach_install_check.h"
#include "data/models/coach_manifest.h"

#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace kestrevan {

// The first-run install's choices before anything is downloaded: which manifest entry, whether a
// download would only bring back the same too-old coach, and the digest the archive must match.
// Also its checks after the download: the staged executable, and what stage a failure belongs to.

enum class CoachEntrySource { channel, production };
QString coachEntrySourceName(CoachEntrySource source);

struct BootstrapCoachSelection {
    CoachPlatformEntry entry;
    CoachEntrySource source = CoachEntrySource::channel;
};

// The production manifest's entry for this platform, none, or the error the fetch failed with.
using ProductionEntryAnswer = std::function<void(const std::optional<CoachPlatformEntry> &, const std::exception_ptr &)>;
using ProductionEntryFetch = std::function<void(ProductionEntryAnswer)>;
// A lifecycle-log line and its tag.
using BootstrapLog = std::function<void(const QString &line, const QString &tag)>;
// The selection, or the CoachInstallException (stage incompatible) that refused every entry.
using BootstrapSelectionDone =
    std::function<void(const std::optional<BootstrapCoachSelection> &, const std::exception_ptr &)>;

// The channel entry when it accepts `appVersion`; otherwise, unless the updater already follows
// production, the production entry when that one does. `done` runs once (at once when no fetch is
// needed).
void selectBootstrapCoachEntry(const QString &appVersion, const CoachPlatformEntry &channelEntry,
                               bool onProductionManifest, const ProductionEntryFetch &fetchProduction,
                               const BootstrapLog &log, BootstrapSelectionDone done);

struct FloorConflictRollback {
    QString floor;
    QString onDisk;
    QString manifestVersion;

    // "FloorConflictRollback(floor=..., on_disk=..., manifest=...)"
    QString toString() const;
};

// The installed bundle is below the minimum coach version and the manifest offers that very
// version again: installing it would leave the check asking for an upgrade forever. None when the
// bundle's VERSION is missing, unreadable or blank.
std::optional<FloorConflictRollback> detectFloorConflictRollback(const QString &bundleFolder,
                                                                 const QString &manifestVersion);

// The entry's SHA-256 as 64 lower-case hex digits. Throws CoachInstallException (unverifiable)
// for an empty or malformed one: an archive without a digest is never installed.
QString requiredCoachBundleSha(const CoachPlatformEntry &entry);

// A staged executable that is missing or under 1,024 bytes fails (`onFailure` gets the reason);
// otherwise it is made executable and passes.
inline constexpr qint64 kSmokeCheckMinimumBytes = 1024;
bool smokeCheckBinary(const QString &executablePath, const std::function<void(const QString &reason)> &onFailure);

// True for a file-system error whose operating-system code is `code` (28: no space left).
// A failed download write counts: it is the download's file-system error.
bool isFileSystemErrorWithCode(const std::exception_ptr &error, int code);

// A file-system error of a full disk or a used-up quota (ENOSPC, EDQUOT): freeing space helps.
// A file past its size limit (EFBIG) is not one.
bool isDiskFullError(const std::exception_ptr &error);

// A CoachInstallException as it is; a file-system error of a full disk as stage diskSpace;
// anything else as stage download. The message is the error's text.
CoachInstallException classifyInstallError(const std::exception_ptr &error);

} // namespace kestrevan
