#pragma once

#include "core/network/static_data/static_data_disk_cache.h"
#include "core/services/consent_reader.h"
#include "data/models/hotkey_binding_model.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace kestrevan {

class ErrorSink;
class KeyValueBox;
class SingleInstanceLock;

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
class StorageService final : public StoredConsent {
public:
    // Opens the box `name` with `directory` as the store's home. Throws when it cannot.
    using BoxOpener =
        std::function<std::unique_ptr<KeyValueBox>(const QString &directory, const QString &name)>;

    struct Options {
        QString directory; // empty: the application-support directory
        BoxOpener openBox; // empty: one file per box in the directory
    };

    static constexpr char kGsiBox[] = "gsi_box";
    static constexpr char kCacheBox[] = "cache_box";
    static constexpr char kEulaBox[] = "eula_box";
    static constexpr char kAuthBox[] = "auth_box";
    static constexpr char kCoachUpdaterBox[] = "coach_updater";
    static constexpr char kUpdateGuardBox[] = "update_guard";
    static constexpr char kUpdateSettingsBox[] = "update_settings";

    // Failures are reported to `errors`, which must outlive the store.
    explicit StorageService(ErrorSink &errors, Options options = {});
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
    // is cleared and written back, so a crash in between cannot lose them.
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

    ErrorSink &m_errors;
    Options m_options;
    QString m_directory;
    bool m_initialized = false;
    std::unique_ptr<SingleInstanceLock> m_lock;
    std::unique_ptr<KeyValueBox> m_gsiBox;
    std::unique_ptr<KeyValueBox> m_cacheBox;
    std::unique_ptr<KeyValueBox> m_eulaBox;
    std::unique_ptr<KeyValueBox> m_authBox;
    std::unique_ptr<KeyValueBox> m_coachUpdaterBox;
    std::unique_ptr<KeyValueBox> m_updateGuardBox;
    std::unique_ptr<KeyValueBox> m_updateSettingsBox;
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
