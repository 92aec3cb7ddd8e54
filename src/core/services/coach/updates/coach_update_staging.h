#pragma once

#include "core/services/coach_install/zip_extract_task.h"
#include "data/models/coach_manifest.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace kestrevan {

class Clock;
struct CoachSwapPaths;
struct CoachUpdateStatus;
struct CoachUpdaterReports;

// "1023 B", "1.5 KB", "20.0 MB", "1.25 GB".
QString humanBytes(qint64 bytes);

// Brings an update entry's bundle next to the live coach: downloads the archive into the bundle
// root, checks its SHA-256, extracts it into the staging folder and smoke-checks the executable.
// A failed attempt is tried again after 5 s, then 10 s; after the third the version is marked bad
// for this run and nothing is left behind.
class CoachUpdateStaging : public QObject {
public:
    static constexpr char kDownloadName[] = "coach_staging.enc";
    static constexpr int kAttempts = 3;

    struct Dependencies {
        CoachUpdateStatus &status;
        const CoachUpdaterReports &reports;
        Clock &clock;
        // The "kestrevan_backend" folder and its swap folders; both throw when it is not known.
        std::function<QString()> bundleRoot;
        std::function<CoachSwapPaths()> swapPaths;
        QNetworkAccessManager *network = nullptr; // empty: the download's own
        ZipExtractOptions extract;
    };

    explicit CoachUpdateStaging(Dependencies dependencies);

    // Stages `entry`; `done` gets whether it is ready to install, on a later turn when nothing was
    // started. A staging already running answers false; a bundle already staged answers true.
    void stage(const CoachPlatformEntry &entry, std::function<void(bool staged)> done);

private:
    struct Attempt;
    void runAttempt(const std::shared_ptr<Attempt> &attempt);
    void afterDownload(const std::shared_ptr<Attempt> &attempt, const QString &zipPath);
    void failAttempt(const std::shared_ptr<Attempt> &attempt, const QString &error);
    QString downloadPath() const;

    Dependencies m_deps;
};

} // namespace kestrevan
