#pragma once

#include "core/services/coach_install/zip_extract.h"

#include <QMap>
#include <QString>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <optional>

class QObject;

namespace kestrevan {

// A warning-level error report: message, tags and extras.
using ZipRefusalReporter =
    std::function<void(const QString &message, const QMap<QString, QString> &tags, const QVariantMap &extras)>;

struct ZipExtractOptions {
    // The tag key of the refusal reports.
    QString sentryTag = QStringLiteral("coach_updater");
    ZipExtractLimits limits;
    // Where refusals are reported (the error reports, as a warning); empty: nowhere.
    ZipRefusalReporter report;
};

// `error` is null on success.
using ZipExtractDone = std::function<void(const ZipExtractResult &result, const std::exception_ptr &error)>;
using ZipBinaryDone = std::function<void(const std::optional<QString> &binaryPath, const std::exception_ptr &error)>;

// extractZipBlocking on a thread of its own named "coach-zip-extract"; `done` runs on `context`'s
// thread afterwards, and not at all when `context` is gone by then.
void extractZipInBackground(const QString &stagingDir, const QString &zipPath, const ZipExtractLimits &limits,
                            QObject *context, ZipExtractDone done);

// The extraction the installers call: extractZipInBackground, with one warning report for each
// symlink, escape or limit refusal before the error reaches `done`. Other errors are not reported.
void extractZipToDir(const QString &stagingDir, const QString &zipPath, QObject *context, ZipBinaryDone done,
                     const ZipExtractOptions &options = {});

// The report of one refusal, as extractZipToDir sends it; none for an error that is no refusal.
struct ZipRefusalReport {
    QString message;
    QMap<QString, QString> tags;
    QVariantMap extras;
};
std::optional<ZipRefusalReport> zipRefusalReport(const std::exception_ptr &error, const QString &sentryTag);

} // namespace kestrevan
