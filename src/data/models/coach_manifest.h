#pragma once

#include "core/utils/ordered_json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrevan {

// Whether a coach release accepts the running application version.
enum class CoachAppGate { Eligible, AppTooOld, AppTooNew };

QString coachAppGateName(CoachAppGate gate);

// One platform's release in the coach manifest.
struct CoachPlatformEntry {
    QString version;
    std::optional<QString> minAppVersion;
    std::optional<QString> maxAppVersion;
    QString url;
    QString sha256;
    qint64 sizeBytes = 0;
    std::optional<QDateTime> releasedAt;
    std::optional<QString> releaseNotesUrl;
    qint64 rolloutPct = 100;
    bool allowDowngrade = false;

    // Strict: a present member of the wrong type throws JsonTypeError. Null counts as absent.
    static CoachPlatformEntry fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;

    bool hasValidVersion() const;
    // Why this entry cannot be installed as code, or none: its archive must come over https (plain
    // http only from this machine, for tests) with a digest of exactly 64 hex digits to check it by.
    std::optional<QString> installProblem() const;
    CoachAppGate appGate(const QString &appVersion) const;
    bool isEligibleForApp(const QString &appVersion) const { return appGate(appVersion) == CoachAppGate::Eligible; }
    // One line for logs, e.g. "Coach 1.8.0 requires app >= 2.0.0 (have 1.9.0+5)".
    QString describeAppGate(const QString &appVersion) const;
};

// The signed coach manifest: one optional release entry per platform.
struct CoachManifest {
    // The platform member this build installs from.
    static constexpr const char *kPlatformKey = "linux";

    qint64 schema = 0;
    std::optional<CoachPlatformEntry> macos;
    std::optional<CoachPlatformEntry> windows;
    std::optional<CoachPlatformEntry> linux;

    // Strict about "schema" and the members of each entry; a platform member that is not an
    // object counts as absent.
    static CoachManifest fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;

    // The entry of this build's platform.
    const std::optional<CoachPlatformEntry> &platformEntry() const { return linux; }
};

// Why a fetched manifest was rejected because of its signature.
enum class CoachManifestRejection { SignatureHeaderMissing, SignatureMismatch };

enum class RejectionReportLevel { Error, Warning };

QString coachManifestRejectionMessage(CoachManifestRejection rejection);
QString coachManifestRejectionReason(CoachManifestRejection rejection);
RejectionReportLevel coachManifestRejectionLevel(CoachManifestRejection rejection);
// ["coach_manifest", reason]: groups the error reports.
QStringList coachManifestRejectionFingerprint(CoachManifestRejection rejection);

} // namespace kestrevan
