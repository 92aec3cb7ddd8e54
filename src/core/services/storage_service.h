#pragma once

#include "core/network/static_data/static_data_disk_cache.h"
#include "core/services/consent_reader.h"
#include "data/models/hotkey_binding_model.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>

namespace kestrevan {

class CacheStore;
class Clock;
class ErrorSink;
class KeyValueBox;
class SingleInstanceLock;
struct CacheBounds;

namespace storage {
enum class Box;
enum class Kind;
struct Operation;
template <Kind K> struct Setting;
} // namespace storage

// The facade over the key-value store: typed settings, the feature cache in
// `cache_box`, three boxes handed out whole, and the single-instance lock. Before initialize()
// has finished every getter returns its default and every setter does nothing. Storage failures
// are reported as "Local Storage Error - StorageService.<operation>" and then rethrown, swallowed
// or turned into the default, operation by operation: the settings rows and the failure table
// are in storage_settings.h.
//
// A change is made in memory at once, so a read right after sees it, and the box files are
// written by workers: within FileKeyValueBox::kFlushDelay, at flush() and at close(). So a box
// file's write failure no longer reaches the setter: it is reported at the flush, as
// "StorageService.flush", once until a write of that box succeeds again, the value stays in
// memory and the next flush tries again. Callers that must know a value is on disk wait for
// flush(). Values that grow with use go to a feature cache of their own (featureCache()).
class StorageService final : public StoredConsent {
public:
    // Opens the box `name` with `directory` as the store's home. Throws when it cannot.
    using BoxOpener =
        std::function<std::unique_ptr<KeyValueBox>(const QString &directory, const QString &name)>;

    struct Options {
        QString directory; // empty: the application-support directory
        BoxOpener openBox; // empty: one file per box in the directory
        // The feature caches' home; empty: "caches" in the store's directory.
        QString cacheDirectory{};
        Clock *clock = nullptr; // the write delay's; default: the process clock
        // False: every change to a box file is written and synced before the setter returns, as
        // the store first did (kept for comparison).
        bool writeBehind = true;
    };

    static constexpr char kGsiBox[] = "gsi_box";
    static constexpr char kCacheBox[] = "cache_box";
    static constexpr char kEulaBox[] = "eula_box";
    static constexpr char kAuthBox[] = "auth_box";
    static constexpr char kCoachUpdaterBox[] = "coach_updater";
    static constexpr char kUpdateGuardBox[] = "update_guard";
    static constexpr char kUpdateSettingsBox[] = "update_settings";

    // Failures are reported to `errors`, which must outlive the store.
    explicit StorageService(ErrorSink &errors);
    StorageService(ErrorSink &errors, Options options);
    ~StorageService() override;
    StorageService(const StorageService &) = delete;
    StorageService &operator=(const StorageService &) = delete;

    // The one start-up created.
    static StorageService &instance();

    // Takes the single-instance lock, then opens the boxes. Runs once; later calls do nothing.
    // Throws StorageLockException when another copy holds the lock; any other failure (no
    // application-support directory, a lock file or box that cannot be opened) propagates.
    void initialize();
    bool isInitialized() const { return m_initialized; }
    QString directory() const { return m_directory; }

    // Finishes once every change made before the call is on disk (boxes and feature caches), or
    // fails with the first write's error. Ready at once before initialize().
    QFuture<void> flush();
    // Writes what is pending on this thread and waits for writes under way; later changes are
    // written at once. The destructor closes too.
    void close();

    // The cache of `feature` (lower-case letters, digits and "_"), in a folder of its own in the
    // cache directory, opened with `bounds` at its first call and kept open; later calls give the
    // same one. It is emptied with the feature cache (clearCache, sign-out, window close). An
    // entry that does not read back is reported as "StorageService.featureCache" with its key.
    // A programming error (std::logic_error) before initialize().
    CacheStore &featureCache(const QString &feature, const CacheBounds &bounds);

    // --- gsi_box ---
    bool autoHideDuringMatches() const;
    void setAutoHideDuringMatches(bool value);
    bool coachInBotLobbies() const;
    void setCoachInBotLobbies(bool value);
    bool matchLogAutoUpload() const;
    void setMatchLogAutoUpload(bool value);
    void clearMatchLogAutoUpload();

    std::optional<QString> gsiAuthToken() const;
    bool setGsiAuthToken(const QString &token); // false before initialize() or when the write failed

    // True only when configured, with a config path naming a file that exists now.
    bool isGsiConfigured() const;
    void markGsiConfigured(const QString &configPath, const QString &installPath);
    std::optional<QString> gsiConfigPath() const;
    std::optional<QString> getGsiConfigPath() const { return gsiConfigPath(); }
    std::optional<QString> dotaInstallPath() const;
    std::optional<QString> getDotaInstallPath() const { return dotaInstallPath(); }
    std::optional<QString> getGsiSetupDate() const;

    std::optional<double> uiScale() const;        // only a finite number above 0
    void setUiScale(std::optional<double> scale); // nullopt deletes the key

    std::optional<HotkeyBindingModel> getHotkeyBindings() const;
    void saveHotkeyBindings(const HotkeyBindingModel &model);

    // --- guided tour (cache_box) ---
    bool isWelcomeTourCompleted() const;
    void setWelcomeTourCompleted(bool value);
    std::optional<QString> welcomeTourMode() const;
    void setWelcomeTourMode(const QString &mode);
    bool isWelcomeTourPausedAtSessionEnd() const;
    void setWelcomeTourPausedAtSessionEnd(bool value);
    bool isWelcomeTourSessionEndSeen() const;
    void setWelcomeTourSessionEndSeen(bool value);

    // --- consent and per-account flags (eula_box) ---
    bool isTelemetrySelected() const override;
    void setTelemetrySelected(bool value);
    void clearTelemetrySelected();
    bool isEulaAcceptedForSteamId(const QString &steamId) const;
    void acceptEulaForSteamId(const QString &steamId);
    void resetEulaForSteamId(const QString &steamId);
    bool isSignupCompleteForSteamId(const QString &steamId) const;
    void markSignupCompleteForSteamId(const QString &steamId);
    void clearSignupCompleteForSteamId(const QString &steamId);

    // --- sign-in metadata and legacy secrets (auth_box) ---
    void saveAuthMetadata(const std::optional<QString> &firebaseUid, const QString &steamId);
    std::optional<QString> getAuthSteamId() const;
    std::optional<QString> getAuthFirebaseUid() const;
    std::optional<QString> legacyAuthApiKey() const;
    std::optional<QString> legacyAuthFirebaseToken() const;
    // Deletes the legacy secrets and rewrites the box so they do not linger in its file.
    void purgeLegacyAuthSecrets();

    // --- feature cache (cache_box) ---
    void cacheString(const QString &key, const QString &text);
    std::optional<QString> getCachedString(const QString &key) const;
    void removeCached(const QString &key);
    void clearCache();
    // Window close: deletes, in one write, every cache_box key except the analytics distinct id
    // and the voice volume (when non-empty texts) and the three tour flags (when true). Nothing
    // is cleared and written back, so a crash in between cannot lose them. Empties the feature
    // caches too.
    void clearCacheOnQuit();
    // Sign-out: empties auth_box, deletes the consent key and empties cache_box except the
    // analytics distinct id and the voice volume.
    void clearAuthSession();

    // --- values other parts keep in the feature cache (its rules apply) ---
    // The coach's voice volume, as the text it was saved as.
    std::optional<QString> voiceVolume() const;
    std::optional<QString> analyticsDistinctId() const;
    void setAnalyticsDistinctId(const QString &distinctId);

    // --- the coach build track (update_settings) ---
    // None when unset, empty, not a text or unreadable; nothing is reported.
    std::optional<QString> coachBinaryTrack() const;
    // False before initialize() or when the write failed; nothing is reported.
    bool setCoachBinaryTrack(const QString &track);

    // --- boxes owned by other subsystems; a programming error (std::logic_error) before initialize() ---
    KeyValueBox &coachUpdaterBox() const;
    KeyValueBox &updateGuardBox() const;
    KeyValueBox &updateSettingsBox() const;

private:
    // The one place that talks to the error sink: the failure of `operation` (its reason from the
    // failure table) and, for the feature cache, the key.
    void report(const storage::Operation &operation, const QString &error, const QString &key) const;

    // Applies the before-initialize rule (gives `fallback`) and the failure rule of `operation`
    // to `work`; `key` is the key the work touches.
    template <typename Result>
    Result guarded(const storage::Operation &operation, const QString &key, Result fallback,
                   const std::type_identity_t<std::function<Result()>> &work) const;
    // The typed accessors over a setting row, each under the row's own operation.
    template <storage::Kind K>
    auto guardedRead(const storage::Setting<K> &row, const QString &keySuffix = {}) const;
    template <storage::Kind K, typename Value>
    bool guardedWrite(const storage::Setting<K> &row, const Value &value, const QString &keySuffix = {});
    template <storage::Kind K>
    bool guardedRemove(const storage::Setting<K> &row, const QString &keySuffix = {});

    KeyValueBox &box(storage::Box box) const;
    std::unique_ptr<KeyValueBox> openBoxFile(const QString &directory, const QString &name) const;
    KeyValueBox &wholeBox(const std::unique_ptr<KeyValueBox> &box, const char *name) const;
    void reportWriteFailure(const QString &error) const;
    void clearFeatureCaches();

    ErrorSink &m_errors;
    Options m_options;
    Clock &m_clock;
    QString m_directory;
    QString m_cacheDirectory;
    bool m_initialized = false;
    std::unique_ptr<SingleInstanceLock> m_lock;
    std::unique_ptr<KeyValueBox> m_gsiBox;
    std::unique_ptr<KeyValueBox> m_cacheBox;
    std::unique_ptr<KeyValueBox> m_eulaBox;
    std::unique_ptr<KeyValueBox> m_authBox;
    std::unique_ptr<KeyValueBox> m_coachUpdaterBox;
    std::unique_ptr<KeyValueBox> m_updateGuardBox;
    std::unique_ptr<KeyValueBox> m_updateSettingsBox;
    std::map<QString, std::unique_ptr<CacheStore>> m_featureCaches;
};

// The static shared-data client's disk cache: the store's feature cache. Never throws.
class StorageServiceStaticDataDiskCache final : public StaticDataDiskCache {
public:
    explicit StorageServiceStaticDataDiskCache(StorageService &storage) : m_storage(storage) {}

    std::optional<QString> read(const QString &key) const noexcept override;
    void write(const QString &key, const QString &text) const noexcept override;

private:
    StorageService &m_storage;
};

} // namespace kestrevan
