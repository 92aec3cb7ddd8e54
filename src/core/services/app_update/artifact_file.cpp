/*
 * Names release files, hashes them and checks them against the manifest's artifact. The name joins
 * version, digest and URL, so the downloader can tell one release's file from another's. The check
 * compares sizes before it hashes, and the update service runs it again on a worker just before
 * installing.
 */
#include "core/services/app_update/artifact_file.h"

#include "core/services/coach_install/file_digest.h"
#include "core/utils/future_result.h"

#include <QFileInfo>
#include <QtConcurrent>

namespace kestrevan::app_update {

namespace {

QString artifactNamePart(const QString &segment)
{
    QString name = segment;
    // Works on UTF-16 units, so a character outside the basic plane becomes two underscores.
    for (QChar &c : name) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
                             (u >= u'0' && u <= u'9') || u == u'.' || u == u'_' || u == u'-';
        if (!allowed)
            c = u'_';
    }
    return name;
}

} // namespace

QString artifactFileName(const AppVersion &version, const AppPlatformArtifact &artifact)
{
    // Split before decoding, so an encoded "/" stays inside its segment.
    const QStringList segments = artifact.url.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts);
    // Version 1.4.0, a digest starting 0123456789ab and the path /rel/my%20app.zip give
    // kestrevan-1.4.0-0123456789ab-my_app.zip.
    const QString last = segments.isEmpty()
                             ? QStringLiteral("artifact")
                             : artifactNamePart(QUrl::fromPercentEncoding(segments.last().toLatin1()));
    return QStringLiteral("kestrevan-") + version.toString() + u'-' + artifact.sha256.left(12) + u'-' + last;
}

QString sha256OfFile(const QString &file)
{
    return QString::fromLatin1(sha256FileHex(file));
}

bool verifyArtifactFile(const QString &file, const AppPlatformArtifact &artifact)
{
    try {
        const QFileInfo info(file);
        if (!info.isFile())
            return false;
        // A size of 0 means none was given; the digest alone then decides.
        if (artifact.size > 0 && info.size() != artifact.size)
            return false;
        return sha256OfFile(file).compare(artifact.sha256, Qt::CaseInsensitive) == 0;
    } catch (...) {
        return false;
    }
}

void verifyArtifactFileInBackground(const QString &file, const AppPlatformArtifact &artifact,
                                    QObject *context, std::function<void(bool verified)> done)
{
    onFutureResult(QtConcurrent::run([file, artifact] { return verifyArtifactFile(file, artifact); }),
                   context, std::move(done));
}

} // namespace kestrevan::app_update
