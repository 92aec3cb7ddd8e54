#pragma once

#include "core/services/app_update/app_release_manifest.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QObject;

// The coach download has a DownloadResult of its own; these live apart from it.
namespace kestrevan::app_update {

// Why a download gave no file, in this order.
enum class DownloadFailure { network, io, sizeMismatch, shaMismatch };

// "network", "io", "sizeMismatch", "shaMismatch".
QString downloadFailureName(DownloadFailure failure);

// The verified final artifact, or a failure with its detail.
struct DownloadResult {
    std::optional<QString> file;
    std::optional<DownloadFailure> failure;
    QString detail;

    bool ok() const { return file.has_value(); }

    static DownloadResult ofFile(QString file);
    static DownloadResult failed(DownloadFailure failure, QString detail);
};

// Fetches a release file into the update folder and hands it back only once its size and
// SHA-256 match the signed manifest. An interrupted download resumes from its ".part" file
// where that is safe: a strong ETag kept beside it ("<partial>.etag") goes out as If-Range, so
// a changed file comes back whole. A partial that can no longer be trusted is deleted and the
// download fails; the caller decides on another attempt. Other "kestrevan-" files in the folder
// are deleted.
//
// Each download is a job with an HTTP client of its own, closed when it ends; everything runs on
// the event loop, timers on the project clock, hashing on a worker.
class BinaryDownloader {
public:
    static constexpr std::chrono::seconds kHeaderWait{30};
    static constexpr std::chrono::seconds kBodyDeadline{1800};
    static constexpr std::chrono::seconds kDrain{5};

    // `received` counts from the start of the file; `expected` is 0 when unknown.
    using Progress = std::function<void(qint64 received, qint64 expected)>;
    using Done = std::function<void(const DownloadResult &result)>;

    // `onVerifying` runs whenever a digest check is about to start. `done` runs once, on a later
    // turn of the event loop; the download stops, reporting nothing, when `context` goes first.
    void download(const AppPlatformArtifact &artifact, const QString &folder, Progress onProgress,
                  std::function<void()> onVerifying, const AppVersion &version, QObject *context,
                  Done done) const;
};

} // namespace kestrevan::app_update
