#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace kestrevan {

// The UTC expiry of a cloud-storage V4 signed URL: "X-Goog-Date" (yyyyMMddTHHmmssZ) plus
// "X-Goog-Expires" seconds. None when the URL does not parse or either parameter is missing or bad.
std::optional<QDateTime> signedUrlExpiry(const QString &url);

// False for an empty URL; true for a URL without a readable expiry; otherwise true only when the
// expiry is more than 300 s away (on the project clock).
bool signedUrlIsUsable(const QString &url);

} // namespace kestrevan
