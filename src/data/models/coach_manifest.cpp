/*
 * Reads the coach release manifest from JSON, writes it back, and judges whether one platform's
 * release can be installed and whether it accepts a given app version. CoachManifest::fromJson
 * passes each platform object to CoachPlatformEntry::fromJson, which checks types but not meaning.
 * The version, digest, address and app range are judged only when hasValidVersion, installProblem
 * and appGate are called, so a successful read alone does not make an entry installable. The
 * functions at the end turn a signature rejection into the texts, level and grouping key of its
 * report.
 */
#include "data/models/coach_manifest.h"

#include "core/services/coach_install/resumable_download.h"
#include "core/utils/date_formatter.h"
#include "core/utils/version_helpers.h"
#include "data/models/strict_json.h"

#include <QRegularExpression>
#include <QUrl>

namespace kestrevan {

QString coachAppGateName(CoachAppGate gate)
{
    // There is no default case, so a compiler can warn when a new enumerator lacks a name. The
    // return below serves only values outside the enum.
    switch (gate) {
    case CoachAppGate::Eligible: return QStringLiteral("eligible");
    case CoachAppGate::AppTooOld: return QStringLiteral("appTooOld");
    case CoachAppGate::AppTooNew: return QStringLiteral("appTooNew");
    }
    return QString();
}

CoachPlatformEntry CoachPlatformEntry::fromJson(const QJsonObject &json)
{
    CoachPlatformEntry entry;
    // A missing version, url or sha256 becomes an empty text instead of an error; the later checks
    // have to turn such an entry down.
    entry.version = strict::optionalString(json, QStringLiteral("version")).value_or(QString());
    entry.minAppVersion = strict::optionalString(json, QStringLiteral("min_app_version"));
    entry.maxAppVersion = strict::optionalString(json, QStringLiteral("max_app_version"));
    entry.url = strict::optionalString(json, QStringLiteral("url")).value_or(QString());
    entry.sha256 = strict::optionalString(json, QStringLiteral("sha256")).value_or(QString());
    entry.sizeBytes = strict::optionalTruncatedInt(json, QStringLiteral("size_bytes")).value_or(0);

    // Tolerant on purpose: a release time that cannot be read is simply unknown.
    const QJsonValue released = json.value(QStringLiteral("released_at"));
    if (released.isString() && !released.toString().isEmpty())
        entry.releasedAt = parseIsoDateTime(released.toString());

    entry.releaseNotesUrl = strict::optionalString(json, QStringLiteral("release_notes_url"));
    // Absent gives 100, and a present number is kept as read, without a range check.
    entry.rolloutPct = strict::optionalTruncatedInt(json, QStringLiteral("rollout_pct")).value_or(100);
    // Compared with the JSON value true, so 1, "true" and null all give false, and no type throws
    // here, unlike in the strict reads above.
    entry.allowDowngrade = json.value(QStringLiteral("allow_downgrade")) == QJsonValue(true);
    return entry;
}

// Optional members that are none are left out rather than written as null, and allow_downgrade
// appears only when true. fromJson gives a left-out member its default again, so nothing is lost
// by the omission.
OrderedJsonObject CoachPlatformEntry::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("version"), version);
    if (minAppVersion)
        json.insert(QStringLiteral("min_app_version"), *minAppVersion);
    if (maxAppVersion)
        json.insert(QStringLiteral("max_app_version"), *maxAppVersion);
    json.insert(QStringLiteral("url"), url);
    json.insert(QStringLiteral("sha256"), sha256);
    json.insert(QStringLiteral("size_bytes"), sizeBytes);
    if (releasedAt)
        json.insert(QStringLiteral("released_at"), isoDateTimeText(*releasedAt));
    if (releaseNotesUrl)
        json.insert(QStringLiteral("release_notes_url"), *releaseNotesUrl);
    json.insert(QStringLiteral("rollout_pct"), rolloutPct);
    if (allowDowngrade)
        json.insert(QStringLiteral("allow_downgrade"), true);
    return json;
}

bool CoachPlatformEntry::hasValidVersion() const
{
    return parseCoachVersion(version).has_value();
}

std::optional<QString> CoachPlatformEntry::installProblem() const
{
    static const QRegularExpression digest(QStringLiteral("^[0-9a-fA-F]{64}$"));
    // The digest is tested first, so an entry with both problems reports only this one. A missing
    // sha256 was read as an empty text and is caught here.
    if (!digest.match(sha256).hasMatch())
        return QStringLiteral("no 64-hex sha256 digest");
    if (!isAllowedDownloadUrl(QUrl(url)))
        return QStringLiteral("url is not https");
    return std::nullopt;
}

// Both limits are inclusive, and an absent or empty limit does not restrict. With a minimum of
// 2.0.0, app 1.9.0 is AppTooOld and app 2.0.0 passes on to the maximum. The minimum is tested
// first, so it decides when both limits are broken.
CoachAppGate CoachPlatformEntry::appGate(const QString &appVersion) const
{
    if (minAppVersion && !minAppVersion->isEmpty() && compareCoachVersions(appVersion, *minAppVersion) < 0)
        return CoachAppGate::AppTooOld;
    if (maxAppVersion && !maxAppVersion->isEmpty() && compareCoachVersions(appVersion, *maxAppVersion) > 0)
        return CoachAppGate::AppTooNew;
    return CoachAppGate::Eligible;
}

QString CoachPlatformEntry::describeAppGate(const QString &appVersion) const
{
    // Asks appGate again instead of comparing by itself, so the log line cannot disagree with the
    // decision. The two refusals occur only with their limit set, so the value_or fallbacks do not
    // show up in the text.
    switch (appGate(appVersion)) {
    case CoachAppGate::Eligible:
        return QStringLiteral("Coach %1 accepts app %2").arg(version, appVersion);
    case CoachAppGate::AppTooOld:
        return QStringLiteral("Coach %1 requires app >= %2 (have %3)").arg(version, minAppVersion.value_or(QString()),
                                                                         appVersion);
    case CoachAppGate::AppTooNew:
        return QStringLiteral("Coach %1 is pinned to app <= %2 (have %3)")
            .arg(version, maxAppVersion.value_or(QString()), appVersion);
    }
    return QString();
}

namespace {

std::optional<CoachPlatformEntry> platformMember(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (!value.isObject())
        return std::nullopt;
    return CoachPlatformEntry::fromJson(value.toObject());
}

} // namespace

// All platforms are read, not only the one this build installs from, so a mistyped member inside
// the macos entry throws and fails the manifest on Linux too.
CoachManifest CoachManifest::fromJson(const QJsonObject &json)
{
    CoachManifest manifest;
    manifest.schema = strict::optionalTruncatedInt(json, QStringLiteral("schema")).value_or(0);
    manifest.macos = platformMember(json, QStringLiteral("macos"));
    manifest.windows = platformMember(json, QStringLiteral("windows"));
    manifest.linux = platformMember(json, QStringLiteral("linux"));
    return manifest;
}

OrderedJsonObject CoachManifest::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("schema"), schema);
    if (macos)
        json.insert(QStringLiteral("macos"), macos->toJson());
    if (windows)
        json.insert(QStringLiteral("windows"), windows->toJson());
    if (linux)
        json.insert(QStringLiteral("linux"), linux->toJson());
    return json;
}

QString coachManifestRejectionMessage(CoachManifestRejection rejection)
{
    switch (rejection) {
    case CoachManifestRejection::SignatureHeaderMissing:
        return QStringLiteral("Coach manifest signature header missing");
    case CoachManifestRejection::SignatureMismatch: return QStringLiteral("Coach manifest signature mismatch");
    }
    return QString();
}

// These identifiers also go into the fingerprint below, so rewording one moves its reports into a
// new group. The message text can change without that effect.
QString coachManifestRejectionReason(CoachManifestRejection rejection)
{
    switch (rejection) {
    case CoachManifestRejection::SignatureHeaderMissing: return QStringLiteral("signature_header_missing");
    case CoachManifestRejection::SignatureMismatch: return QStringLiteral("signature_mismatch");
    }
    return QString();
}

RejectionReportLevel coachManifestRejectionLevel(CoachManifestRejection rejection)
{
    // Only the missing header is an Error; a rejection kind added later would be a Warning unless
    // it is handled here.
    return rejection == CoachManifestRejection::SignatureHeaderMissing ? RejectionReportLevel::Error : RejectionReportLevel::Warning;
}

QStringList coachManifestRejectionFingerprint(CoachManifestRejection rejection)
{
    return {QStringLiteral("coach_manifest"), coachManifestRejectionReason(rejection)};
}

} // namespace kestrevan
