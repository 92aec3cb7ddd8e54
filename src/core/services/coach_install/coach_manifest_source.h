#pragma once

#include "core/services/coach_install/coach_manifest_fetch.h"
#include "core/services/coach_install/manifest_cache.h"
#include "core/services/storage_settings.h"
#include "data/models/coach_manifest.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class CoachManifestReports;
class KeyValueBox;
class Timer;

// What the coach updater knows of the signed coach manifest: the track it reads, the manifest it
// holds (from the cache at start-up or from a check's fetch) and the one-shot signal that the
// first-run install waits on. Nothing clears the held manifest: a failed fetch leaves the cached
// one in place. Everything on the event loop.
class CoachManifestSource : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kManifestWait{30};
    static constexpr const char *kTrackKey = storage::kCoachBinaryTrack.key;

    struct Dependencies {
        std::function<KeyValueBox &()> coachUpdaterBox;   // throws before the store is open
        std::function<KeyValueBox &()> updateSettingsBox; // likewise
        CoachManifestReports *reports = nullptr;
        QByteArray key;                          // empty: the configured manifest key
        QString staticContentBaseUrl;            // empty: the configured host
        std::function<QString()> readAppVersion; // empty: ""
    };

    explicit CoachManifestSource(Dependencies dependencies, QObject *parent = nullptr);
    ~CoachManifestSource() override;

    // The stored track (see resolveTrack), read now.
    QString track() const;
    QUrl manifestUrl() const;
    bool isOnProductionManifest() const;

    std::optional<CoachManifest> manifest() const { return m_manifest; }
    std::optional<CoachPlatformEntry> entry() const { return m_entry; }

    // The check's fetch of the current track's manifest: on success it is held, and its body and
    // signature are remembered for persistCachedManifest.
    void fetchManifest(QObject *context, std::function<void(const std::optional<CoachManifest> &)> done);
    // Writes the cache from what the last fetch remembered (the check calls it after every good
    // fetch); nothing when there is nothing remembered.
    void persistCachedManifest();
    std::optional<QString> rememberedBody() const { return m_body; }
    // Once, at initialisation: holds the cached manifest when it is fresh and verifies.
    void loadCachedManifest();

    // Created once by the updater's initialisation; completed at most once, by the end of its first
    // check, with whatever manifest is held then.
    void createManifestSignal();
    void completeManifestSignal();

    // The held manifest at once; none at once before the signal exists; otherwise the signal's
    // manifest, or none after 30 s.
    void waitForManifest(QObject *context, std::function<void(const std::optional<CoachManifest> &)> done);
    // The production manifest whatever the track; holds nothing and writes no cache.
    void fetchProductionManifest(QObject *context, std::function<void(const std::optional<CoachManifest> &)> done);

    // The memoised version text of the running application.
    QString currentAppVersion();

signals:
    // Emitted once, when the signal completes.
    void manifestSignalCompleted();

private:
    void hold(const CoachManifest &manifest);
    QString baseUrl() const;

    Dependencies m_deps;
    std::unique_ptr<CoachManifestFetcher> m_fetcher;
    std::unique_ptr<CoachManifestCache> m_cache;
    std::optional<CoachManifest> m_manifest;
    std::optional<CoachPlatformEntry> m_entry;
    std::optional<QString> m_body;
    std::optional<QString> m_signature;
    bool m_signalCreated = false;
    bool m_signalCompleted = false;
    std::optional<CoachManifest> m_signalValue;
    std::optional<QString> m_appVersion;
};

} // namespace kestrevan
