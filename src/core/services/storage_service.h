#pragma once

#include "core/network/static_data/static_data_disk_cache.h"
#include "core/services/consent_reader.h"
#include "data/models/hotkey_binding_model.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class ErrorSink;
class KeyValueBox;
class SingleInstanceLock;

// The process-wide facade over the key-value store: typed settings, the feature cache in
// `cache_box`, three boxes handed out whole, and the single-instance lock. Before initialize()
// has finished every getter returns its default and every setter does nothing. Storage failures
// are reported as "Local Storage Error - StorageService.<operation>" and then rethrown, swallowed
// or turned into the default, operation by operation.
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
    // Sign-out: empties auth_box, deletes the consent key and empties cache_box except the
    // analytics distinct id and the voice volume.
    void clearAuthSession();

    // --- boxes owned by other subsystems; a programming error (std::logic_error) before initialize() ---
    KeyValueBox &coachUpdaterBox() const;
    KeyValueBox &updateGuardBox() const;
    KeyValueBox &updateSettingsBox() const;

private:
    // Sends the failure of `operation` to the error reports; for the feature cache also the key.
    void report(const char *operation, const std::exception_ptr &error,
                const std::optional<QString> &cacheKey = std::nullopt) const;
    void reportAndRethrow(const char *operation, const std::function<void()> &work,
                          const std::optional<QString> &cacheKey = std::nullopt);
    bool reportAndContinue(const char *operation, const std::function<void()> &work,
                           const std::optional<QString> &cacheKey = std::nullopt);

    KeyValueBox &wholeBox(const std::unique_ptr<KeyValueBox> &box, const char *name) const;

    std::unique_ptr<KeyValueBox> openBox(const QString &directory, const QString &name) const;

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
