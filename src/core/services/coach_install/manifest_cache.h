#pragma once

#include "core/services/storage_settings.h"
#include "data/models/coach_manifest.h"

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kestrevan {

class CoachManifestReports;
class KeyValueBox;

// The signed copy of the last good coach manifest, as the key-value store keeps it.
struct ManifestCacheEnvelope {
    QString app; // the application version that wrote it, or ""
    QDateTime at; // local time of writing
    QString atText;
    QString body; // exactly as fetched
    std::optional<QString> signature;
};

// {"v":1,"body","sig","at","app"} in that order; "at" is local ISO-8601 without a zone suffix.
QString encodeCacheEnvelope(const QString &app, const QDateTime &at, const QString &body, const QString &signature);
// None unless `stored` is a text holding a JSON object with "v" 1, texts "body", "app" and an "at"
// that parses as a date-time, and a "sig" that is absent, null or a text.
std::optional<ManifestCacheEnvelope> decodeCacheEnvelope(const QJsonValue &stored);
// Why a stored cache must go, or none: "envelope_unreadable", "unsigned", "other_app",
// "legacy_layout" (the first that applies). `storedEnvelope` is undefined when none is stored.
std::optional<QString> cacheDiscardReason(const QString &appVersion, bool legacyKeysPresent, bool signatureRequired,
                                          const QJsonValue &storedEnvelope);

// A cached manifest as read back: the manifest and when it was written.
struct CachedManifest {
    CoachManifest manifest;
    QString atText;
};

// The cache in the coach updater's box: written after every good fetch, read once at start-up,
// re-verified against the manifest key before it is trusted. Storage failures are printed and
// ignored; only a tampered copy reaches the error reports.
class CoachManifestCache {
public:
    static constexpr const char *kEnvelopeKey = storage::kCoachManifestEnvelope.key;
    // The older layout: never read, deleted whenever the envelope is written or discarded.
    static const QStringList kLegacyKeys;
    static constexpr qint64 kMaxAgeSeconds = 86'400;
    // Every cached copy must carry its signature.
    static constexpr bool kSignatureRequired = true;

    // `box` gives the coach updater's box (it throws before the store is open). `appVersion` is
    // the running application's version text.
    CoachManifestCache(std::function<KeyValueBox &()> box, CoachManifestReports &reports, QByteArray key,
                       std::function<QString()> appVersion);

    // Writes the envelope of a good fetch; nothing without a body.
    void persist(const QString &body, const QString &signature);
    // The cached manifest when it is of this version, at most a day old and still verifies.
    std::optional<CachedManifest> load();

private:
    void discard(KeyValueBox &box);

    std::function<KeyValueBox &()> m_box;
    CoachManifestReports &m_reports;
    QByteArray m_key;
    std::function<QString()> m_appVersion;
};

} // namespace kestrevan
