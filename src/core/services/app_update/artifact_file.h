#pragma once

#include "core/services/app_update/app_release_manifest.h"

#include <QString>

#include <functional>

class QObject;

namespace kestrevan::app_update {

// The release file's name in the update folder: "kestrevan-" + version + "-" + the first 12
// digits of its sha256 + "-" + the last non-empty segment of its URL path ("artifact" when there
// is none), that segment with every character outside A-Z a-z 0-9 . _ - made "_".
QString artifactFileName(const AppVersion &version, const AppPlatformArtifact &artifact);

// The file's SHA-256 as 64 lower-case hex digits, streamed (never held whole). Blocking: call it
// on a worker. Throws FileDigestException when the file cannot be read.
QString sha256OfFile(const QString &file);

// Whether the file exists, has the artifact's size (when the size is given) and its sha256. Any
// error gives false. Blocking: call it on a worker.
bool verifyArtifactFile(const QString &file, const AppPlatformArtifact &artifact);
// The same on a worker; `done` runs on `context`'s thread unless it is gone by then.
void verifyArtifactFileInBackground(const QString &file, const AppPlatformArtifact &artifact,
                                    QObject *context, std::function<void(bool verified)> done);

} // namespace kestrevan::app_update
