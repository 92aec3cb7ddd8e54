/*
 * Runs the blocking extraction on a worker thread and brings its result or exception back to the
 * caller's context as a callback. extractZipToDir builds on extractZipInBackground: when an error
 * arrives, zipRefusalReport sorts it by exception type, a refusal goes to the reporter, and the
 * error then reaches the caller either way.
 */
#include "core/services/coach_install/zip_extract_task.h"

#include <QObject>
#include <QThread>

#include <memory>

namespace kestrevan {

void extractZipInBackground(const QString &stagingDir, const QString &zipPath, const ZipExtractLimits &limits,
                            QObject *context, ZipExtractDone done)
{
    struct Outcome {
        ZipExtractResult result;
        std::exception_ptr error;
    };
    // Shared by the worker, which fills it, and the finished handler, which reads it. It needs no
    // lock, since finished is emitted only after the worker's function has returned.
    auto outcome = std::make_shared<Outcome>();
    // The worker gets copies of plain values and hands back only the outcome.
    QThread *worker = QThread::create([outcome, stagingDir, zipPath, limits] {
        // An exception leaving the thread function would end the process, so it is carried over as
        // a pointer that keeps its type.
        try {
            outcome->result = extractZipBlocking(stagingDir, zipPath, limits);
        } catch (...) {
            outcome->error = std::current_exception();
        }
    });
    worker->setObjectName(QStringLiteral("coach-zip-extract"));
    // Both connections are made before start(), so that even a very short run cannot finish
    // unnoticed.
    QObject::connect(worker, &QThread::finished, context,
                     [outcome, done = std::move(done)] { done(outcome->result, outcome->error); });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

std::optional<ZipRefusalReport> zipRefusalReport(const std::exception_ptr &error, const QString &sentryTag)
{
    try {
        // `error` must not be null, as rethrowing a null pointer is undefined; extractZipToDir
        // asks only after a failure.
        std::rethrow_exception(error);
    } catch (const ZipSlipException &slip) {
        ZipRefusalReport report;
        report.message = slip.isSymlink() ? QStringLiteral("Coach bundle contains symlink entry — rejected")
                                          : QStringLiteral("Coach bundle Zip-Slip attempt — rejected");
        report.tags.insert(sentryTag, slip.isSymlink() ? QStringLiteral("zip_symlink_rejected")
                                                       : QStringLiteral("zip_slip_rejected"));
        report.extras.insert(QStringLiteral("entry_name"), slip.entryName());
        report.extras.insert(QStringLiteral("reason"), slip.message());
        return report;
    } catch (const ZipLimitException &limit) {
        ZipRefusalReport report;
        report.message = QStringLiteral("Coach bundle exceeds extraction limits — rejected");
        report.tags.insert(sentryTag, QStringLiteral("zip_limit_rejected"));
        report.extras.insert(QStringLiteral("reason"), limit.message());
        return report;
    } catch (...) {
        // A ZipFormatException ends here, for example a full disk or an unreadable archive.
        return std::nullopt;
    }
}

void extractZipToDir(const QString &stagingDir, const QString &zipPath, QObject *context, ZipBinaryDone done,
                     const ZipExtractOptions &options)
{
    extractZipInBackground(
        stagingDir, zipPath, options.limits, context,
        [tag = options.sentryTag, report = options.report, done = std::move(done)](
            const ZipExtractResult &result, const std::exception_ptr &error) {
            if (!error)
                return done(result.binaryPath, nullptr);
            if (const auto refusal = zipRefusalReport(error, tag); refusal && report)
                report(refusal->message, refusal->tags, refusal->extras);
            done(std::nullopt, error);
        });
}

} // namespace kestrevan
