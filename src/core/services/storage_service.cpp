#include "core/services/storage_service.h"

#include "core/di/process_instance.h"
#include "core/errors/error_log.h"
#include "core/errors/error_sink.h"
#include "core/errors/error_text.h"
#include "core/errors/file_system_exception.h"
#include "core/errors/stack_trace.h"
#include "core/services/file_key_value_box.h"
#include "core/services/storage_lock.h"
#include "core/services/storage_paths.h"
#include "core/utils/clock.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include <cmath>
#include <stdexcept>

namespace kestrevan {

namespace {

// gsi_box
const QString kAutoHide = QStringLiteral("auto_hide_during_matches");
const QString kCoachInBotLobbies = QStringLiteral("coach_in_bot_lobbies");
const QString kMatchLogAutoUpload = QStringLiteral("match_log_auto_upload");
const QString kGsiAuthToken = QStringLiteral("gsi_auth_token");
const QString kGsiConfigured = QStringLiteral("gsi_configured");
const QString kGsiConfigPath = QStringLiteral("gsi_config_path");
const QString kDotaInstallPath = QStringLiteral("dota_install_path");
const QString kGsiSetupDate = QStringLiteral("gsi_setup_date");
const QString kUiScale = QStringLiteral("ui_scale");
const QString kHotkeyBindings = QStringLiteral("hotkey_bindings");
// cache_box
const QString kTourCompleted = QStringLiteral("welcome_tour_completed");
const QString kTourMode = QStringLiteral("welcome_tour_mode");
const QString kTourPaused = QStringLiteral("welcome_tour_paused_at_session_end");
const QString kTourSessionEndSeen = QStringLiteral("welcome_tour_session_end_seen");
const QString kDistinctId = QStringLiteral("posthog_distinct_id");
const QString kVolume = QStringLiteral("kestro_volume");
// eula_box
const QString kTelemetrySelected = QStringLiteral("telemetry_selected");
const QString kEulaAcceptedPrefix = QStringLiteral("eula_accepted_");
const QString kSignupCompletePrefix = QStringLiteral("signup_complete_");
// auth_box
const QString kSteamId = QStringLiteral("steam_id");
const QString kFirebaseUid = QStringLiteral("firebase_uid");
const QString kLegacyApiKey = QStringLiteral("api_key");
const QString kLegacyFirebaseToken = QStringLiteral("firebase_token");

bool isTrue(const std::optional<QJsonValue> &value)
{
    return value && value->isBool() && value->toBool();
}

std::optional<bool> asBool(const std::optional<QJsonValue> &value)
{
    return value && value->isBool() ? std::optional<bool>(value->toBool()) : std::nullopt;
}

std::optional<QString> asText(const std::optional<QJsonValue> &value)
{
    return value && value->isString() ? std::optional<QString>(value->toString()) : std::nullopt;
}

std::optional<QString> asNonEmptyText(const std::optional<QJsonValue> &value)
{
    auto text = asText(value);
    return text && !text->isEmpty() ? text : std::nullopt;
}

} // namespace

StorageService::StorageService(ErrorSink &errors, Options options)
    : m_errors(errors), m_options(std::move(options))
{
}

StorageService::~StorageService() = default;

StorageService &StorageService::instance()
{
    return ProcessInstance<StorageService>::get();
}

std::unique_ptr<KeyValueBox> StorageService::openBox(const QString &directory, const QString &name) const
{
    if (m_options.openBox)
        return m_options.openBox(directory, name);
    auto box = FileKeyValueBox::open(directory, name);
    if (const auto aside = box->recoveredFrom()) {
        const QString message = QStringLiteral("unreadable box file %1 was moved to %2; the box starts empty")
                                    .arg(box->filePath(), *aside);
        qWarning().noquote() << "[StorageService]" << message;
        m_errors.recordError(message, currentStackTrace(),
                             QStringLiteral("Local Storage Error - StorageService.initialize"));
    }
    return box;
}

void StorageService::initialize()
{
    if (m_initialized)
        return;
    const QString directory =
        m_options.directory.isEmpty() ? applicationSupportDirectory() : m_options.directory;
    qDebug().noquote() << "[StorageService] application support directory:" << directory;
    if (directory.isEmpty())
        throw FileSystemException(QStringLiteral("No application-support directory"), QString());
    if (!QDir().mkpath(directory))
        throw FileSystemException(QStringLiteral("Cannot create directory"), directory);

    // A failed open below leaves the lock held, so a retry in this process does not trip over it.
    if (!m_lock)
        m_lock = SingleInstanceLock::acquire(directory);

    auto gsi = openBox(directory, QString::fromLatin1(kGsiBox));
    auto cache = openBox(directory, QString::fromLatin1(kCacheBox));
    auto eula = openBox(directory, QString::fromLatin1(kEulaBox));
    auto auth = openBox(directory, QString::fromLatin1(kAuthBox));
    auto coachUpdater = openBox(directory, QString::fromLatin1(kCoachUpdaterBox));
    auto updateGuard = openBox(directory, QString::fromLatin1(kUpdateGuardBox));
    auto updateSettings = openBox(directory, QString::fromLatin1(kUpdateSettingsBox));

    m_directory = directory;
    m_gsiBox = std::move(gsi);
    m_cacheBox = std::move(cache);
    m_eulaBox = std::move(eula);
    m_authBox = std::move(auth);
    m_coachUpdaterBox = std::move(coachUpdater);
    m_updateGuardBox = std::move(updateGuard);
    m_updateSettingsBox = std::move(updateSettings);
    m_initialized = true;
}

// --- failure handling ---------------------------------------------------------------------------

void StorageService::report(const char *operation, const std::exception_ptr &error,
                            const std::optional<QString> &cacheKey) const
{
    const QString reason = QStringLiteral("Local Storage Error - StorageService.") + QLatin1String(operation);
    const QString text = errorText(error);
    qWarning().noquote() << "[StorageService]" << operation << "failed:" << text;
    m_errors.recordError(text, currentStackTrace({QStringLiteral("kestrevan::StorageService::report")}), reason);
    if (cacheKey)
        m_errors.setCustomKey(QStringLiteral("cache_key"), *cacheKey);
}

void StorageService::reportAndRethrow(const char *operation, const std::function<void()> &work,
                                      const std::optional<QString> &cacheKey)
{
    try {
        work();
    } catch (...) {
        report(operation, std::current_exception(), cacheKey);
        throw;
    }
}

bool StorageService::reportAndContinue(const char *operation, const std::function<void()> &work,
                                       const std::optional<QString> &cacheKey)
{
    try {
        work();
        return true;
    } catch (...) {
        report(operation, std::current_exception(), cacheKey);
        return false;
    }
}

// --- gsi_box ------------------------------------------------------------------------------------

bool StorageService::autoHideDuringMatches() const
{
    if (!m_initialized)
        return true;
    try {
        return asBool(m_gsiBox->get(kAutoHide)).value_or(true);
    } catch (...) {
        return true;
    }
}

void StorageService::setAutoHideDuringMatches(bool value)
{
    if (m_initialized)
        reportAndRethrow("setAutoHideDuringMatches", [&] { m_gsiBox->put(kAutoHide, value); });
}

bool StorageService::coachInBotLobbies() const
{
    if (!m_initialized)
        return false;
    try {
        return asBool(m_gsiBox->get(kCoachInBotLobbies)).value_or(false);
    } catch (...) {
        return false;
    }
}

void StorageService::setCoachInBotLobbies(bool value)
{
    if (m_initialized)
        reportAndRethrow("setCoachInBotLobbies", [&] { m_gsiBox->put(kCoachInBotLobbies, value); });
}

bool StorageService::matchLogAutoUpload() const
{
    if (!m_initialized)
        return true;
    try {
        return asBool(m_gsiBox->get(kMatchLogAutoUpload)).value_or(true);
    } catch (...) {
        return true;
    }
}

void StorageService::setMatchLogAutoUpload(bool value)
{
    if (m_initialized)
        reportAndRethrow("setMatchLogAutoUpload", [&] { m_gsiBox->put(kMatchLogAutoUpload, value); });
}

void StorageService::clearMatchLogAutoUpload()
{
    if (m_initialized)
        reportAndContinue("clearMatchLogAutoUpload", [&] { m_gsiBox->remove({kMatchLogAutoUpload}); });
}

std::optional<QString> StorageService::gsiAuthToken() const
{
    return m_initialized ? asNonEmptyText(m_gsiBox->get(kGsiAuthToken)) : std::nullopt;
}

bool StorageService::setGsiAuthToken(const QString &token)
{
    return m_initialized &&
           reportAndContinue("setGsiAuthToken", [&] { m_gsiBox->put(kGsiAuthToken, token); });
}

bool StorageService::isGsiConfigured() const
{
    if (!m_initialized || !isTrue(m_gsiBox->get(kGsiConfigured)))
        return false;
    const auto path = asNonEmptyText(m_gsiBox->get(kGsiConfigPath));
    return path && QFileInfo::exists(*path);
}

void StorageService::markGsiConfigured(const QString &configPath, const QString &installPath)
{
    if (!m_initialized)
        return;
    reportAndRethrow("markGsiConfigured", [&] {
        m_gsiBox->put(kGsiConfigured, true);
        m_gsiBox->put(kDotaInstallPath, installPath);
        m_gsiBox->put(kGsiConfigPath, configPath);
        m_gsiBox->put(kGsiSetupDate, localIsoTimestamp(Clock::instance().wallNow()));
    });
}

std::optional<QString> StorageService::gsiConfigPath() const
{
    return m_initialized ? asText(m_gsiBox->get(kGsiConfigPath)) : std::nullopt;
}

std::optional<QString> StorageService::dotaInstallPath() const
{
    return m_initialized ? asText(m_gsiBox->get(kDotaInstallPath)) : std::nullopt;
}

std::optional<QString> StorageService::getGsiSetupDate() const
{
    return m_initialized ? asText(m_gsiBox->get(kGsiSetupDate)) : std::nullopt;
}

std::optional<double> StorageService::uiScale() const
{
    if (!m_initialized)
        return std::nullopt;
    try {
        const auto value = m_gsiBox->get(kUiScale);
        if (!value || !value->isDouble())
            return std::nullopt;
        const double scale = value->toDouble();
        return std::isfinite(scale) && scale > 0 ? std::optional<double>(scale) : std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

void StorageService::setUiScale(std::optional<double> scale)
{
    if (!m_initialized)
        return;
    reportAndRethrow("setUiScale", [&] {
        if (scale)
            m_gsiBox->put(kUiScale, *scale);
        else
            m_gsiBox->remove({kUiScale});
    });
}

std::optional<HotkeyBindingModel> StorageService::getHotkeyBindings() const
{
    if (!m_initialized)
        return std::nullopt;
    try {
        const auto value = m_gsiBox->get(kHotkeyBindings);
        if (!value || value->isNull())
            return std::nullopt;
        if (!value->isString())
            throw std::invalid_argument("stored hotkey bindings are not a text");
        const QString text = value->toString();
        if (text.isEmpty())
            return std::nullopt;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            throw std::invalid_argument("malformed hotkey bindings: " + error.errorString().toStdString());
        if (!document.isObject())
            throw std::invalid_argument("hotkey bindings are not a JSON object");
        return HotkeyBindingModel::fromJson(document.object());
    } catch (...) {
        report("getHotkeyBindings", std::current_exception());
        return std::nullopt;
    }
}

void StorageService::saveHotkeyBindings(const HotkeyBindingModel &model)
{
    if (!m_initialized)
        return;
    reportAndRethrow("saveHotkeyBindings",
                     [&] { m_gsiBox->put(kHotkeyBindings, QString::fromUtf8(model.toJsonText())); });
}

// --- guided tour --------------------------------------------------------------------------------

bool StorageService::isWelcomeTourCompleted() const
{
    return m_initialized && isTrue(m_cacheBox->get(kTourCompleted));
}

void StorageService::setWelcomeTourCompleted(bool value)
{
    if (m_initialized)
        reportAndRethrow("setWelcomeTourCompleted", [&] { m_cacheBox->put(kTourCompleted, value); });
}

std::optional<QString> StorageService::welcomeTourMode() const
{
    return m_initialized ? asText(m_cacheBox->get(kTourMode)) : std::nullopt;
}

void StorageService::setWelcomeTourMode(const QString &mode)
{
    if (m_initialized)
        reportAndContinue("setWelcomeTourMode", [&] { m_cacheBox->put(kTourMode, mode); });
}

bool StorageService::isWelcomeTourPausedAtSessionEnd() const
{
    return m_initialized && isTrue(m_cacheBox->get(kTourPaused));
}

void StorageService::setWelcomeTourPausedAtSessionEnd(bool value)
{
    if (m_initialized)
        reportAndRethrow("setWelcomeTourPausedAtSessionEnd", [&] { m_cacheBox->put(kTourPaused, value); });
}

bool StorageService::isWelcomeTourSessionEndSeen() const
{
    return m_initialized && isTrue(m_cacheBox->get(kTourSessionEndSeen));
}

void StorageService::setWelcomeTourSessionEndSeen(bool value)
{
    if (m_initialized)
        reportAndRethrow("setWelcomeTourSessionEndSeen",
                         [&] { m_cacheBox->put(kTourSessionEndSeen, value); });
}

// --- eula_box -----------------------------------------------------------------------------------

bool StorageService::isTelemetrySelected() const
{
    return m_initialized && isTrue(m_eulaBox->get(kTelemetrySelected));
}

void StorageService::setTelemetrySelected(bool value)
{
    if (m_initialized)
        reportAndRethrow("setTelemetrySelected", [&] { m_eulaBox->put(kTelemetrySelected, value); });
}

void StorageService::clearTelemetrySelected()
{
    if (m_initialized)
        reportAndContinue("clearTelemetrySelected", [&] { m_eulaBox->remove({kTelemetrySelected}); });
}

bool StorageService::isEulaAcceptedForSteamId(const QString &steamId) const
{
    return m_initialized && !steamId.isEmpty() && isTrue(m_eulaBox->get(kEulaAcceptedPrefix + steamId));
}

void StorageService::acceptEulaForSteamId(const QString &steamId)
{
    if (m_initialized && !steamId.isEmpty())
        m_eulaBox->put(kEulaAcceptedPrefix + steamId, true);
}

void StorageService::resetEulaForSteamId(const QString &steamId)
{
    if (m_initialized)
        m_eulaBox->remove({kEulaAcceptedPrefix + steamId});
}

bool StorageService::isSignupCompleteForSteamId(const QString &steamId) const
{
    return m_initialized && !steamId.isEmpty() && isTrue(m_eulaBox->get(kSignupCompletePrefix + steamId));
}

void StorageService::markSignupCompleteForSteamId(const QString &steamId)
{
    if (m_initialized && !steamId.isEmpty())
        m_eulaBox->put(kSignupCompletePrefix + steamId, true);
}

void StorageService::clearSignupCompleteForSteamId(const QString &steamId)
{
    if (m_initialized && !steamId.isEmpty())
        m_eulaBox->remove({kSignupCompletePrefix + steamId});
}

// --- auth_box -----------------------------------------------------------------------------------

void StorageService::saveAuthMetadata(const std::optional<QString> &firebaseUid, const QString &steamId)
{
    if (!m_initialized)
        return;
    reportAndRethrow("saveAuthMetadata", [&] {
        m_authBox->put(kSteamId, steamId);
        if (firebaseUid && !firebaseUid->isEmpty())
            m_authBox->put(kFirebaseUid, *firebaseUid);
        else
            m_authBox->remove({kFirebaseUid});
    });
}

std::optional<QString> StorageService::getAuthSteamId() const
{
    return m_initialized ? asNonEmptyText(m_authBox->get(kSteamId)) : std::nullopt;
}

std::optional<QString> StorageService::getAuthFirebaseUid() const
{
    return m_initialized ? asNonEmptyText(m_authBox->get(kFirebaseUid)) : std::nullopt;
}

std::optional<QString> StorageService::legacyAuthApiKey() const
{
    return m_initialized ? asNonEmptyText(m_authBox->get(kLegacyApiKey)) : std::nullopt;
}

std::optional<QString> StorageService::legacyAuthFirebaseToken() const
{
    return m_initialized ? asNonEmptyText(m_authBox->get(kLegacyFirebaseToken)) : std::nullopt;
}

void StorageService::purgeLegacyAuthSecrets()
{
    if (!m_initialized)
        return;
    reportAndRethrow("purgeLegacyAuthSecrets", [&] {
        QStringList present;
        for (const QString &key : {kLegacyApiKey, kLegacyFirebaseToken}) {
            if (m_authBox->contains(key))
                present.append(key);
        }
        if (!present.isEmpty())
            m_authBox->remove(present);
        m_authBox->compact();
    });
}

// --- feature cache ------------------------------------------------------------------------------

void StorageService::cacheString(const QString &key, const QString &text)
{
    if (m_initialized)
        reportAndRethrow(
            "cacheString", [&] { m_cacheBox->put(key, text); }, key);
}

std::optional<QString> StorageService::getCachedString(const QString &key) const
{
    if (!m_initialized)
        return std::nullopt;
    try {
        return asText(m_cacheBox->get(key));
    } catch (...) {
        report("getCachedString", std::current_exception(), key);
        return std::nullopt;
    }
}

void StorageService::removeCached(const QString &key)
{
    if (m_initialized)
        reportAndContinue(
            "removeCached", [&] { m_cacheBox->remove({key}); }, key);
}

void StorageService::clearCache()
{
    if (m_initialized)
        reportAndRethrow("clearCache", [&] { m_cacheBox->clear(); });
}

void StorageService::clearAuthSession()
{
    if (!m_initialized)
        return;
    // A failure stops the remaining steps; what was cleared stays cleared.
    reportAndContinue("clearAuthSession", [&] {
        m_authBox->clear();
        m_authBox->compact();
        clearTelemetrySelected();
        const auto distinctId = asNonEmptyText(m_cacheBox->get(kDistinctId));
        const auto volume = asNonEmptyText(m_cacheBox->get(kVolume));
        clearCache();
        if (distinctId)
            m_cacheBox->put(kDistinctId, *distinctId);
        if (volume)
            m_cacheBox->put(kVolume, *volume);
    });
}

// --- whole boxes --------------------------------------------------------------------------------

KeyValueBox &StorageService::wholeBox(const std::unique_ptr<KeyValueBox> &box, const char *name) const
{
    if (!m_initialized || !box)
        throw std::logic_error(std::string("StorageService: box ") + name + " read before initialize()");
    return *box;
}

KeyValueBox &StorageService::coachUpdaterBox() const
{
    return wholeBox(m_coachUpdaterBox, kCoachUpdaterBox);
}
KeyValueBox &StorageService::updateGuardBox() const
{
    return wholeBox(m_updateGuardBox, kUpdateGuardBox);
}
KeyValueBox &StorageService::updateSettingsBox() const
{
    return wholeBox(m_updateSettingsBox, kUpdateSettingsBox);
}

// --- static-data disk cache ---------------------------------------------------------------------

std::optional<QString> StorageServiceStaticDataDiskCache::read(const QString &key) const noexcept
{
    try {
        return m_storage.getCachedString(key);
    } catch (...) {
        return std::nullopt;
    }
}

void StorageServiceStaticDataDiskCache::write(const QString &key, const QString &text) const noexcept
{
    try {
        m_storage.cacheString(key, text);
    } catch (...) {
    }
}

} // namespace kestrevan
