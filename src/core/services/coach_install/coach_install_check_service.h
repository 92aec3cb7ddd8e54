#pragma once

#include "core/services/coach_install/coach_install_check.h"
#include "core/services/coach_install/zip_extract_task.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace kestrevan {

// The coach runtime's side of the installation: the bundle root and folder (with the one-time move
// of the legacy layout), the install check with its upgrade flag, and the executable lookup at each
// coach start, which may install a cached bundle once. The composition root wires the lookup into
// the coach service's launch.
class CoachInstallCheckService : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        // The application-support directory; empty: the platform's.
        std::function<QString()> applicationSupport;
        // The application version text (version + "+" + build); empty: "unknown".
        std::function<QString()> appVersion;
        // The expected SHA-256 (64 hex) of the cached "backend.zip", from a verified manifest; none
        // when no verified manifest names one, and the cached bundle is then left unused.
        // Empty: always none (the manifest work supplies it).
        std::function<std::optional<QString>()> cachedBundleDigest;
        // The coach log, the lifecycle log ("coach" tag) and the console; empty: none, none and
        // the console.
        std::function<void(const QString &line)> coachLog;
        std::function<void(const QString &line)> lifecycleLog;
        std::function<void(const QString &line)> print;
        // The cached-bundle extraction's limits and refusal reports (empty: none).
        ZipExtractLimits extractLimits;
        ZipRefusalReporter extractReport;
    };

    static constexpr char kCachedZipName[] = "backend.zip";
    static constexpr char kOrphanEncName[] = "backend.enc";
    static constexpr char kLeftoverTempZipName[] = "_backend_tmp.zip";

    explicit CoachInstallCheckService(Dependencies dependencies = {}, QObject *parent = nullptr);

    // "<application support>/kestrevan_backend", created when missing.
    QString binaryDirectory() const;
    // The current bundle folder, after the legacy move; created when missing.
    QString bundleDirectory() const;
    bool isBinaryDownloaded() const;

    // Missing (creating nothing) without a bundle root; otherwise restores an interrupted first-run
    // install, evaluates the bundle and sets the upgrade flag. Logs the outcome. Listing and file
    // errors propagate.
    CoachInstallCheck checkCoachInstall();

    // Set by each check that reaches the evaluation; the first-run install clears it.
    bool coachNeedsUpgrade() const { return m_coachNeedsUpgrade; }
    void setCoachNeedsUpgrade(bool value) { m_coachNeedsUpgrade = value; }

    // The executable the coach starts from, or none; never fails. May install a verified cached
    // bundle first. `done` runs once on this object's thread.
    void getAssetBinaryPath(std::function<void(std::optional<QString>)> done);

    // "backend.zip" in the bundle root of `applicationSupport` when it exists. A "backend.enc" of an
    // older install is deleted unread.
    std::optional<QString> loadCachedZip(const QString &applicationSupport) const;
    // Installs a cached bundle through the first-run swap folders. `done` gets null or the error.
    void decodeAndExtract(const QString &zipPath, const QString &bundleFolder,
                          std::function<void(const std::exception_ptr &)> done);

private:
    QString applicationSupport() const;
    QString appVersion() const;
    void installCachedThenFinish(const QString &zipPath, std::function<void(std::optional<QString>)> done);
    std::optional<QString> finishAssetLookup();

    Dependencies m_deps;
    bool m_coachNeedsUpgrade = false;
};

} // namespace kestrevan
