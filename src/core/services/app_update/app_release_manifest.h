#pragma once

#include "core/services/app_update/app_version.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace kestrevan {

class JsonOrderIndex;

// One platform's release file.
struct AppPlatformArtifact {
    QUrl url;        // https with a host (plain http only to a loopback host)
    QString sha256;  // 64 lower-case hex digits
    qint64 size = 0; // 0: not given, and the size checks are off

    friend bool operator==(const AppPlatformArtifact &, const AppPlatformArtifact &) = default;
};

// A release manifest that broke a rule of the format; the message says which.
class AppManifestFormatException : public std::runtime_error {
public:
    explicit AppManifestFormatException(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
    // "AppManifestFormatException: " + the message.
    QString toString() const { return QStringLiteral("AppManifestFormatException: ") + message(); }
};

// The release on offer, read strictly from the signed manifest of the static content host.
struct AppReleaseManifest {
    static constexpr char kPlatform[] = "linux";

    AppVersion version;
    std::optional<AppVersion> minSupportedVersion; // installations below it must update
    std::optional<QUrl> releaseNotesUrl;
    int rolloutPercent = 100; // 0..100
    // Only the platform names that were present.
    QMap<QString, AppPlatformArtifact> platforms;

    // The raw body: UTF-8 JSON. Throws AppManifestFormatException.
    static AppReleaseManifest parse(const QByteArray &body);
    // The decoded object; `order` tells which numbers were written as reals (Qt keeps "100.0" as
    // an integer). Throws AppManifestFormatException.
    static AppReleaseManifest fromJson(const QJsonObject &json, const JsonOrderIndex &order);
    static AppReleaseManifest fromJson(const QJsonObject &json);

    // This platform's file, or none: nothing is offered here.
    std::optional<AppPlatformArtifact> artifactFor() const;
};

} // namespace kestrevan
