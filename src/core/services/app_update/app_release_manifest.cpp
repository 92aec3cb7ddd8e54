/*
 * Turns manifest JSON into an AppReleaseManifest, or throws AppManifestFormatException at the
 * first broken rule. parse() reads the body twice: Qt's document supplies the values, and a
 * JsonOrderIndex supplies how the numbers were written. fromJson() then takes the fields one after
 * another; an optional field that is absent or null keeps its default, while the version and the
 * platforms object are required. Keys it does not look up are ignored.
 */
#include "core/services/app_update/app_release_manifest.h"

#include "core/services/coach_install/resumable_download.h"
#include "core/utils/json_order_index.h"
#include "data/models/strict_json.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

namespace kestrevan {

namespace {

// Examined in this order; all are checked, though only one is used here.
constexpr const char *kManifestPlatformNames[] = {"windows", "macos", "linux"};

// Being noreturn, it lets callers use a value straight after the check that rejects its absence,
// as manifestVersionAt() does with `*version`.
[[noreturn]] void rejectManifest(const QString &message)
{
    throw AppManifestFormatException(message);
}

QString manifestQuoted(const QString &value)
{
    return u'"' + value + u'"';
}

// QJsonObject::value() gives undefined for an absent key, so an absent field and an explicit null
// are treated alike.
bool isManifestNone(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// A JSON integer as written: a number with a fraction or an exponent is refused even where it is
// whole, and so is one too large for 64 bits (Qt holds it as a real).
std::optional<qint64> manifestInteger(const QJsonValue &value, bool writtenAsReal)
{
    if (!value.isDouble() || writtenAsReal)
        return std::nullopt;
    // 9223372036854775807 is the largest value that passes; one more is held as a double, so its
    // variant has neither integer type.
    const QVariant number = value.toVariant();
    if (number.typeId() != QMetaType::LongLong && number.typeId() != QMetaType::Int)
        return std::nullopt;
    return number.toLongLong();
}

bool isManifestHttpsUrl(const QString &text)
{
    const QUrl url(text);
    // An empty text makes an invalid QUrl and is refused here.
    return url.isValid() && isAllowedDownloadUrl(url);
}

AppVersion manifestVersionAt(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    // An absent key ends up here too, as an undefined value is not a string.
    if (!value.isString())
        rejectManifest(key + QStringLiteral(" is missing or not a string"));
    const auto version = AppVersion::tryParse(value.toString());
    if (!version)
        rejectManifest(key + u' ' + manifestQuoted(value.toString()) +
                       QStringLiteral(" is not a strict x.y.z version"));
    return *version;
}

AppPlatformArtifact manifestArtifactAt(const QJsonObject &entry, const QString &name,
                                       const JsonOrderIndex &order)
{
    // Lets a message name the full path, such as "platforms.linux.url missing".
    const QString prefix = QStringLiteral("platforms.") + name;
    const QJsonValue url = entry.value(QLatin1String("url"));
    if (!url.isString())
        rejectManifest(prefix + QStringLiteral(".url missing"));
    if (!isManifestHttpsUrl(url.toString()))
        rejectManifest(prefix + QStringLiteral(".url ") + manifestQuoted(url.toString()) +
                       QStringLiteral(" is not an https URL"));

    // Anchored at both ends, so 63 or 65 digits fail as well as a stray character.
    static const QRegularExpression hex64(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-fA-F]{64}")));
    const QJsonValue sha256 = entry.value(QLatin1String("sha256"));
    if (!sha256.isString() || !hex64.match(sha256.toString()).hasMatch())
        rejectManifest(prefix + QStringLiteral(".sha256 is not 64 hex characters"));

    // The key must be present, as an absent or null size is not an integer. 0 passes and stands
    // for a size that is not given.
    const auto size = manifestInteger(entry.value(QLatin1String("size")), order.isReal(u"size"));
    if (!size || *size < 0)
        rejectManifest(prefix + QStringLiteral(".size must be a non-negative integer"));

    // Lower-casing makes digests that differ only in capitals compare equal.
    return AppPlatformArtifact{QUrl(url.toString()), sha256.toString().toLower(), *size};
}

} // namespace

AppReleaseManifest AppReleaseManifest::parse(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        rejectManifest(QStringLiteral("not valid UTF-8 JSON: ") + error.errorString());
    if (!document.isObject())
        rejectManifest(QStringLiteral("top level is not an object"));
    // The index is built only after Qt has accepted the body as a JSON object.
    return fromJson(document.object(), JsonOrderIndex::fromJson(body));
}

AppReleaseManifest AppReleaseManifest::fromJson(const QJsonObject &json)
{
    // Without the body text, 100.0 cannot be told from 100 here.
    return fromJson(json, JsonOrderIndex());
}

AppReleaseManifest AppReleaseManifest::fromJson(const QJsonObject &json, const JsonOrderIndex &order)
{
    AppReleaseManifest manifest;
    manifest.version = manifestVersionAt(json, QStringLiteral("version"));

    if (!isManifestNone(json.value(QLatin1String("min_supported_version"))))
        manifest.minSupportedVersion = manifestVersionAt(json, QStringLiteral("min_supported_version"));

    const QJsonValue notes = json.value(QLatin1String("release_notes_url"));
    if (!isManifestNone(notes)) {
        if (!notes.isString())
            rejectManifest(QStringLiteral("release_notes_url is not a string"));
        // An empty text counts as no notes; handed to the URL check, it would reject the whole
        // manifest.
        if (!notes.toString().isEmpty()) {
            if (!isManifestHttpsUrl(notes.toString()))
                rejectManifest(QStringLiteral("release_notes_url ") + manifestQuoted(notes.toString()) +
                               QStringLiteral(" is not an https URL"));
            manifest.releaseNotesUrl = QUrl(notes.toString());
        }
    }

    const QJsonValue rollout = json.value(QLatin1String("rollout_percent"));
    if (!isManifestNone(rollout)) {
        const bool real = order.isReal(u"rollout_percent");
        const auto percent = manifestInteger(rollout, real);
        // 0 and 100 both pass; 101, -1, "50" as a string and, when read through parse(), 50.0 are
        // refused. The range check also ensures that the cast to int below loses nothing.
        if (!percent || *percent < 0 || *percent > 100)
            rejectManifest(QStringLiteral("rollout_percent must be an integer 0..100, got ") +
                           strict::anyValueText(rollout, real));
        manifest.rolloutPercent = int(*percent);
    }

    const QJsonValue platforms = json.value(QLatin1String("platforms"));
    // An empty object is accepted: it leaves the map empty, and artifactFor() then gives none.
    if (!platforms.isObject())
        rejectManifest(QStringLiteral("platforms is not an object"));
    const QJsonObject entries = platforms.toObject();
    const JsonOrderIndex platformsOrder = order.member(u"platforms");
    // A malformed entry for any listed platform rejects the whole manifest, even on a machine that
    // would never use it. Names outside the list are skipped unread.
    for (const char *name : kManifestPlatformNames) {
        const QString key = QString::fromLatin1(name);
        const QJsonValue entry = entries.value(key);
        if (isManifestNone(entry))
            continue;
        if (!entry.isObject())
            rejectManifest(QStringLiteral("platforms.") + key + QStringLiteral(" is not an object"));
        // The index is narrowed to this entry, so that its "size" is looked up there and not at
        // the top level.
        manifest.platforms.insert(key, manifestArtifactAt(entry.toObject(), key, platformsOrder.member(key)));
    }
    return manifest;
}

std::optional<AppPlatformArtifact> AppReleaseManifest::artifactFor() const
{
    const auto found = platforms.constFind(QLatin1String(kPlatform));
    if (found == platforms.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace kestrevan
