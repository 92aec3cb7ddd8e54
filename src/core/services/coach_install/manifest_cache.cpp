/*
 * Keeps the last good manifest in a key-value box as one JSON envelope holding the body, its
 * signature, the time and the application version. persist writes it; load checks layout, version,
 * age and signature in that order before it parses the body into a model. Entries that are
 * unreadable, made by another application version or wrongly signed are removed and reported,
 * while an entry that is merely too old stays. Storage errors end as a log line and no manifest,
 * so callers go on without a cache.
 */
#include "core/services/coach_install/manifest_cache.h"

#include "core/services/coach_install/coach_manifest_reports.h"
#include "core/services/coach_install/manifest_signature.h"
#include "core/services/key_value_box.h"
#include "core/utils/clock.h"
#include "core/utils/ordered_json.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kestrevan {

namespace {

constexpr auto kCacheTag = "[CoachUpdater] ";

std::optional<QDateTime> parseLocalIso(const QString &text)
{
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    // A text that neither format reads gives nullopt, which makes the whole envelope unreadable.
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    return parsed.isValid() ? std::optional<QDateTime>(parsed) : std::nullopt;
}

QString describeError(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

// Removed by persist and by discard alike, so these keys do not survive the first good write or a
// discard.
const QStringList CoachManifestCache::kLegacyKeys = {QLatin1String(storage::kLegacyCoachManifest.key),
                                                     QLatin1String(storage::kLegacyCoachManifestAt.key),
                                                     QLatin1String(storage::kLegacyCoachManifestSig.key)};

QString encodeCacheEnvelope(const QString &app, const QDateTime &at, const QString &body, const QString &signature)
{
    OrderedJsonObject envelope;
    // decodeCacheEnvelope accepts 1 only. Raising the number here and there together makes older
    // envelopes count as unreadable, and load drops them.
    envelope.insert(QStringLiteral("v"), 1);
    // The body is stored as text and not as nested JSON: the signature covers its exact bytes, and
    // writing it anew could change spacing or key order.
    envelope.insert(QStringLiteral("body"), body);
    envelope.insert(QStringLiteral("sig"), signature);
    envelope.insert(QStringLiteral("at"), at.toLocalTime().toString(Qt::ISODateWithMs));
    envelope.insert(QStringLiteral("app"), app);
    return QString::fromUtf8(envelope.toJson());
}

// Strict about types: one wrong field rejects the whole envelope. Only the signature may be
// missing or null, which leaves it unset for cacheDiscardReason to judge.
std::optional<ManifestCacheEnvelope> decodeCacheEnvelope(const QJsonValue &stored)
{
    try {
        if (!stored.isString())
            return std::nullopt;
        const QJsonDocument document = QJsonDocument::fromJson(stored.toString().toUtf8());
        if (!document.isObject())
            return std::nullopt;
        const QJsonObject json = document.object();
        const QJsonValue version = json.value(QStringLiteral("v"));
        if (!version.isDouble() || version.toDouble() != 1)
            return std::nullopt;
        const QJsonValue body = json.value(QStringLiteral("body"));
        const QJsonValue at = json.value(QStringLiteral("at"));
        const QJsonValue app = json.value(QStringLiteral("app"));
        const QJsonValue sig = json.value(QStringLiteral("sig"));
        if (!body.isString() || !at.isString() || !app.isString())
            return std::nullopt;
        if (!(sig.isUndefined() || sig.isNull() || sig.isString()))
            return std::nullopt;
        const auto when = parseLocalIso(at.toString());
        if (!when)
            return std::nullopt;
        ManifestCacheEnvelope envelope;
        envelope.app = app.toString();
        envelope.at = *when;
        // The text is kept beside the parsed time so that load can show it exactly as stored.
        envelope.atText = at.toString();
        envelope.body = body.toString();
        if (sig.isString())
            envelope.signature = sig.toString();
        return envelope;
    } catch (...) {
        return std::nullopt;
    }
}

// The first match decides the reason: an envelope that is unsigned and also from another version
// gives "unsigned" when signatures are required. With a readable, matching envelope, leftover
// legacy keys are no reason to discard. Age and signature value are left to load.
std::optional<QString> cacheDiscardReason(const QString &appVersion, bool legacyKeysPresent, bool signatureRequired,
                                          const QJsonValue &storedEnvelope)
{
    // Undefined stands for "no envelope stored"; a stored JSON null is a value, fails to decode
    // and gives "envelope_unreadable".
    if (!storedEnvelope.isUndefined()) {
        const auto envelope = decodeCacheEnvelope(storedEnvelope);
        if (!envelope)
            return QStringLiteral("envelope_unreadable");
        if (signatureRequired && (!envelope->signature || envelope->signature->isEmpty()))
            return QStringLiteral("unsigned");
        if (envelope->app != appVersion)
            return QStringLiteral("other_app");
        return std::nullopt;
    }
    if (legacyKeysPresent)
        return QStringLiteral("legacy_layout");
    return std::nullopt;
}

CoachManifestCache::CoachManifestCache(std::function<KeyValueBox &()> box, CoachManifestReports &reports,
                                       QByteArray key, std::function<QString()> appVersion)
    : m_box(std::move(box)), m_reports(reports), m_key(std::move(key)), m_appVersion(std::move(appVersion))
{
}

void CoachManifestCache::persist(const QString &body, const QString &signature)
{
    // An empty body would only overwrite a usable entry, so the stored one is left alone.
    if (body.isEmpty())
        return;
    try {
        KeyValueBox &box = m_box();
        box.put(QLatin1String(kEnvelopeKey),
                encodeCacheEnvelope(m_appVersion(), Clock::instance().wallNow(), body, signature));
        // Legacy keys go only after the put, so if that throws they are still there.
        box.remove(kLegacyKeys);
    } catch (const std::exception &e) {
        qWarning().noquote() << kCacheTag + QStringLiteral("manifest cache write failed (non-fatal): ") + describeError(e);
    }
}

void CoachManifestCache::discard(KeyValueBox &box)
{
    box.remove(QStringList{QLatin1String(kEnvelopeKey)} + kLegacyKeys);
}

std::optional<CachedManifest> CoachManifestCache::load()
{
    try {
        KeyValueBox &box = m_box();
        // Turns an absent key into Undefined, the mark that cacheDiscardReason tests for.
        const QJsonValue stored = box.get(QLatin1String(kEnvelopeKey)).value_or(QJsonValue(QJsonValue::Undefined));
        bool legacy = false;
        for (const QString &key : kLegacyKeys)
            legacy = legacy || box.contains(key);
        // With nothing stored in either layout, as on a first run, it returns without a log line
        // or breadcrumb.
        if (stored.isUndefined() && !legacy)
            return std::nullopt;

        // After an application update the stored version differs, so the first load drops the
        // entry as "other_app" even when it is fresh and signed.
        if (const auto reason = cacheDiscardReason(m_appVersion(), legacy, kSignatureRequired, stored)) {
            qInfo().noquote() << kCacheTag + QStringLiteral("discarding cached manifest (") + *reason + u')';
            m_reports.breadcrumb(QStringLiteral("cached manifest discarded"), QStringLiteral("coach_updater"),
                                 {{QStringLiteral("reason"), *reason}});
            discard(box);
            return std::nullopt;
        }
        const auto envelope = decodeCacheEnvelope(stored);
        if (!envelope)
            return std::nullopt;
        // Older than a day: not used, but kept until the next good fetch overwrites it.
        if (envelope->at.msecsTo(Clock::instance().wallNow()) > kMaxAgeSeconds * 1000)
            return std::nullopt;

        // Checked over the stored body's UTF-8 bytes before any of it is parsed, so the model is
        // built only from text that matches the key.
        if (!verifyHmacSha256Hex(m_key, envelope->body.toUtf8(), envelope->signature.value_or(QString()))) {
            qWarning().noquote() << kCacheTag + QStringLiteral("cached manifest signature mismatch — discarding cache");
            const QString reason = QStringLiteral("cache_signature_mismatch");
            m_reports.report(QStringLiteral("Coach cached manifest signature mismatch"), RejectionReportLevel::Warning,
                             {QStringLiteral("coach_manifest"), reason}, {{QStringLiteral("coach_updater"), reason}});
            // Removing the entry also keeps the next start from reporting the same mismatch again.
            discard(box);
            return std::nullopt;
        }

        const QJsonDocument document = QJsonDocument::fromJson(envelope->body.toUtf8());
        // The body verified but is no JSON object: there is no manifest, and the entry is kept.
        if (!document.isObject())
            return std::nullopt;
        CachedManifest cached{CoachManifest::fromJson(document.object()), envelope->atText};
        // May be empty when the manifest has nothing for this platform; the manifest is still
        // returned and the log says "none".
        const auto &entry = cached.manifest.platformEntry();
        qInfo().noquote() << kCacheTag + QStringLiteral("loaded cached manifest from ") + cached.atText +
                                 QStringLiteral(" (available=") + (entry ? entry->version : QStringLiteral("none")) +
                                 u')';
        return cached;
    } catch (const std::exception &e) {
        qWarning().noquote() << kCacheTag + QStringLiteral("cached manifest load failed (non-fatal): ") + describeError(e);
    } catch (...) {
        // Takes what does not derive from std::exception, so that no exception leaves load.
        qWarning().noquote() << kCacheTag + QStringLiteral("cached manifest load failed (non-fatal)");
    }
    return std::nullopt;
}

} // namespace kestrevan
