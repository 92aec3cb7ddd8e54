#pragma once

#include "core/services/coach_install/coach_bootstrap_entry.h"
#include "core/services/coach_install/coach_bundle_swap.h"
#include "core/services/coach_install/coach_install_lock.h"
#include "core/services/coach_install/zip_extract_task.h"
#include "data/models/coach_manifest.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace kestrevan {

class CoachInstallCheckService;
class CoachManifestSource;

// Writes a whole small file and flushes it to the disk; throws FileSystemException with the
// operating system's error code. The stamp goes through it, so tests can make the disk full.
using InstallFileWriter = std::function<void(const QString &path, const QByteArray &bytes)>;
void writeFileDurably(const QString &path, const QByteArray &bytes);

// What the atomic install needs; the first-run install fills it.
struct AtomicInstallRequest {
    QString appVersion;
    std::function<void(const QString &line)> log; // the lifecycle log
    CoachSwapPaths paths;
    QString stampFile;
    // Stops the running coach before the swap; `done` runs once it has gone.
    std::function<void(std::function<void()> done)> killCoach;
    QString zipPath;
    ZipExtractOptions extract; // its default tag key is the updater's, as for every installer
    InstallFileWriter writeFile; // empty: writeFileDurably
    SwapOptions swap;
};

// Extracts the archive into staging, smoke-checks the executable, stops the coach, swaps staging
// in (carrying the coach's config.json over byte for byte) and writes the stamp through a ".tmp"
// sibling. `done` gets the installed executable's path, or the CoachInstallException; it runs
// once, on `context`'s thread, and not at all when `context` goes first.
using AtomicInstallDone = std::function<void(const std::optional<QString> &executable, const std::exception_ptr &error)>;
void installCoachBundleAtomically(const AtomicInstallRequest &request, QObject *context, AtomicInstallDone done);

// The first-run coach install: picks the entry from the updater's signed manifest, downloads the
// archive afresh into the bundle root, checks its SHA-256 and installs it atomically. Every
// failure ends as a CoachInstallException whose stage picks the user's message; the download is
// deleted whatever happened. Runs on the event loop; hashing and extraction go to workers.
class CoachBootstrapInstaller : public QObject {
    Q_OBJECT
public:
    static constexpr char kDownloadName[] = "backend_raw.zip";

    // What the install asks of the coach updater's manifest.
    struct ManifestAccess {
        using Answer = std::function<void(const std::optional<CoachManifest> &)>;
        std::function<std::optional<CoachManifest>()> held;
        // The first fetch's manifest, waited for at most 30 s.
        std::function<void(QObject *context, Answer)> waitForManifest;
        std::function<bool()> isOnProductionManifest;
        std::function<void(QObject *context, Answer)> fetchProductionManifest;
        // The updater's last error text; empty or none: "CDN fetch did not complete".
        std::function<std::optional<QString>()> lastError;

        static ManifestAccess from(CoachManifestSource &source);
    };

    enum class ReportLevel { info, warning, fatal };
    using Reporter = std::function<void(ReportLevel level, const QString &message, const QMap<QString, QString> &tags,
                                        const QVariantMap &extras)>;

    struct Dependencies {
        ManifestAccess manifest;
        // The bundle root and folder and the upgrade flag; required.
        CoachInstallCheckService *installCheck = nullptr;
        // The application version text; empty: "unknown".
        std::function<QString()> appVersion;
        // The coach service's pre-launch kill; empty: no coach to stop.
        std::function<void(std::function<void()> done)> killCoach;
        // The lifecycle log ("coach" tag) and the console; empty: none and the console.
        std::function<void(const QString &line)> lifecycleLog;
        std::function<void(const QString &line)> print;
        // The error reports; empty: none.
        Reporter report;
        QNetworkAccessManager *network = nullptr; // empty: the download's own
        ZipExtractLimits extractLimits;
        ZipRefusalReporter extractReport;  // empty: none
        InstallFileWriter writeFile;       // empty: writeFileDurably
        SwapOptions swap;
        // Held from the manifest entry to the stamp, shared with the coach updater; empty: the
        // installer's own, which still keeps another process out.
        CoachInstallLock *installLock = nullptr;
    };

    using Progress = std::function<void(double fraction, const QString &text)>;
    using Done = std::function<void(const std::exception_ptr &error)>;

    explicit CoachBootstrapInstaller(Dependencies dependencies, QObject *parent = nullptr);

    // The whole install, after any other install of the coach has finished. `done` gets null on
    // success or the CoachInstallException. A manifest entry older than the installed coach is
    // refused unless it allows a downgrade, as the updater refuses it; an applied downgrade is
    // reported as the updater reports one.
    void downloadAndPrepareBackend(Progress onProgress, Done done);

    // The entry to install, or the CoachInstallException (manifest or incompatible).
    using EntryDone = std::function<void(const std::optional<BootstrapCoachSelection> &, const std::exception_ptr &)>;
    void resolveBootstrapEntry(const QString &appVersion, EntryDone done);

    // Reports 0.58, hashes the download on a worker and compares; a mismatch is reported and
    // ends in stage verify.
    void verifyDownloadedSha(const QString &path, const QString &expected, const Progress &onProgress, Done done);

private:
    struct Run;
    CoachInstallCheckService &installCheck() const;
    QString appVersion() const;
    void resolveThenInstall(const std::shared_ptr<Run> &run);
    void download(const std::shared_ptr<Run> &run);
    void install(const std::shared_ptr<Run> &run);
    void keepInstalledCoach(const std::shared_ptr<Run> &run);
    void fail(const std::shared_ptr<Run> &run, const std::exception_ptr &error);
    void finish(const std::shared_ptr<Run> &run, const std::exception_ptr &error);

    Dependencies m_deps;
    std::unique_ptr<CoachInstallLock> m_ownInstallLock;
};

} // namespace kestrevan
