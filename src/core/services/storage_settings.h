#pragma once

#include "data/models/hotkey_binding_model.h"

#include <QJsonValue>
#include <QString>

#include <optional>
#include <string_view>
#include <type_traits>

// The store's settings as rows, and its failure table. StorageService reads and writes through
// them; the owners of the whole boxes (the coach's updater and launch, the restart-loop guard) take
// their keys from their rows.
namespace kestrevan::storage {

enum class Box { Gsi, Cache, Eula, Auth, CoachUpdater, UpdateGuard, UpdateSettings };

// What an operation does when its box throws. Before initialize() every operation gives its
// default (a write: does nothing) whatever its rule.
enum class OnFailure {
    Unhandled,      // the box's exception reaches the caller, nothing is reported
    Default,        // quietly gives the default
    ReportContinue, // reported, then gives the default (a write: carries on and answers false)
    ReportRethrow,  // reported, then the exception reaches the caller
};

struct Operation {
    const char *name = nullptr; // the StorageService method; the report reason ends with it
    OnFailure onFailure = OnFailure::Unhandled;
    bool reportsCacheKey = false; // the report also sets the "cache_key" custom key
};

// The failure table: every operation of the store and what its failure does.
// clang-format off
inline constexpr Operation kFailureTable[] = {
    // A box that cannot be opened propagates; a box file recovered from corruption is reported.
    {"initialize",                        OnFailure::Unhandled},

    {"autoHideDuringMatches",             OnFailure::Default},
    {"coachInBotLobbies",                 OnFailure::Default},
    {"matchLogAutoUpload",                OnFailure::Default},
    {"uiScale",                           OnFailure::Default},
    {"getHotkeyBindings",                 OnFailure::ReportContinue},
    {"getCachedString",                   OnFailure::ReportContinue, true},
    {"gsiAuthToken",                      OnFailure::Unhandled},
    {"isGsiConfigured",                   OnFailure::Unhandled},
    {"gsiConfigPath",                     OnFailure::Unhandled},
    {"dotaInstallPath",                   OnFailure::Unhandled},
    {"getGsiSetupDate",                   OnFailure::Unhandled},
    {"isWelcomeTourCompleted",            OnFailure::Unhandled},
    {"welcomeTourMode",                   OnFailure::Unhandled},
    {"isWelcomeTourPausedAtSessionEnd",   OnFailure::Unhandled},
    {"isWelcomeTourSessionEndSeen",       OnFailure::Unhandled},
    {"isTelemetrySelected",               OnFailure::Unhandled},
    {"isEulaAcceptedForSteamId",          OnFailure::Unhandled},
    {"isSignupCompleteForSteamId",        OnFailure::Unhandled},
    {"getAuthSteamId",                    OnFailure::Unhandled},
    {"getAuthFirebaseUid",                OnFailure::Unhandled},
    {"legacyAuthApiKey",                  OnFailure::Unhandled},
    {"legacyAuthFirebaseToken",           OnFailure::Unhandled},
    // An unreadable track counts as none: the stable builds.
    {"coachBinaryTrack",                  OnFailure::Default},

    {"setAutoHideDuringMatches",          OnFailure::ReportRethrow},
    {"setCoachInBotLobbies",              OnFailure::ReportRethrow},
    {"setMatchLogAutoUpload",             OnFailure::ReportRethrow},
    {"clearMatchLogAutoUpload",           OnFailure::ReportContinue},
    {"setGsiAuthToken",                   OnFailure::ReportContinue},
    {"markGsiConfigured",                 OnFailure::ReportRethrow},
    {"setUiScale",                        OnFailure::ReportRethrow},
    {"saveHotkeyBindings",                OnFailure::ReportRethrow},
    {"setWelcomeTourCompleted",           OnFailure::ReportRethrow},
    {"setWelcomeTourMode",                OnFailure::ReportContinue},
    {"setWelcomeTourPausedAtSessionEnd",  OnFailure::ReportRethrow},
    {"setWelcomeTourSessionEndSeen",      OnFailure::ReportRethrow},
    {"setTelemetrySelected",              OnFailure::ReportRethrow},
    {"clearTelemetrySelected",            OnFailure::ReportContinue},
    {"acceptEulaForSteamId",              OnFailure::Unhandled},
    {"resetEulaForSteamId",               OnFailure::Unhandled},
    {"markSignupCompleteForSteamId",      OnFailure::Unhandled},
    {"clearSignupCompleteForSteamId",     OnFailure::Unhandled},
    {"saveAuthMetadata",                  OnFailure::ReportRethrow},
    {"purgeLegacyAuthSecrets",            OnFailure::ReportRethrow},
    // The caller tells the user; nothing is reported.
    {"setCoachBinaryTrack",               OnFailure::Default},
    {"cacheString",                       OnFailure::ReportRethrow, true},
    {"removeCached",                      OnFailure::ReportContinue, true},
    {"clearCache",                        OnFailure::ReportRethrow},
    {"clearCacheOnQuit",                  OnFailure::ReportRethrow},
    // A failed step stops the later ones; its own nested operations apply their own rules first.
    {"clearAuthSession",                  OnFailure::ReportContinue},
    // A box or feature cache whose write failed, once until one succeeds again: the change stays
    // in memory and the next flush tries again.
    {"flush",                             OnFailure::ReportContinue},
    // A feature cache entry that did not read back: dropped alone.
    {"featureCache",                      OnFailure::ReportContinue, true},
};
// clang-format on

// The table entry of `name`; a name missing from the table does not compile.
consteval Operation operation(std::string_view name)
{
    for (const Operation &entry : kFailureTable) {
        if (name == entry.name)
            return entry;
    }
    throw "operation missing from the failure table";
}

// "Local Storage Error - StorageService.<operation>"
QString failureReason(const Operation &operation);

// How a setting's JSON value is stored; a value of another shape reads as the default.
enum class Kind {
    Bool,           // a JSON boolean
    Text,           // a JSON string, empty allowed
    NonEmptyText,   // a JSON string; empty reads as nothing
    FinitePositive, // a JSON number, finite and above 0
    HotkeyJson,     // a JSON string holding a hotkey-bindings object; a bad text is an error
    Json,           // any JSON value, as its owner wrote it
};

template <Kind K> struct Codec;

template <> struct Codec<Kind::Bool> {
    using Stored = bool;
    static std::optional<bool> decode(const std::optional<QJsonValue> &value);
    static QJsonValue encode(bool value) { return value; }
};

template <> struct Codec<Kind::Text> {
    using Stored = QString;
    static std::optional<QString> decode(const std::optional<QJsonValue> &value);
    static QJsonValue encode(const QString &value) { return value; }
};

template <> struct Codec<Kind::NonEmptyText> {
    using Stored = QString;
    static std::optional<QString> decode(const std::optional<QJsonValue> &value);
    static QJsonValue encode(const QString &value) { return value; }
};

template <> struct Codec<Kind::FinitePositive> {
    using Stored = double;
    static std::optional<double> decode(const std::optional<QJsonValue> &value);
    static QJsonValue encode(double value) { return value; }
};

template <> struct Codec<Kind::Json> {
    using Stored = QJsonValue;
    static std::optional<QJsonValue> decode(const std::optional<QJsonValue> &value) { return value; }
    static QJsonValue encode(const QJsonValue &value) { return value; }
};

template <> struct Codec<Kind::HotkeyJson> {
    using Stored = HotkeyBindingModel;
    static std::optional<HotkeyBindingModel> decode(const std::optional<QJsonValue> &value); // throws
    static QJsonValue encode(const HotkeyBindingModel &value);
};

// A flag has a default of its own; every other kind defaults to nothing.
template <Kind K> using DefaultOf = std::conditional_t<K == Kind::Bool, bool, std::nullopt_t>;
template <Kind K>
using ValueOf = std::conditional_t<K == Kind::Bool, bool, std::optional<typename Codec<K>::Stored>>;

// One setting: where it lives, how it is stored, its default and the operations (entries of the
// failure table) that read, write and delete it. An empty operation means the setting is only
// touched inside another operation.
template <Kind K> struct Setting {
    consteval Setting(Box inBox, const char *inKey, DefaultOf<K> inFallback, std::string_view readBy,
                      std::string_view writtenBy, std::string_view removedBy = {})
        : box(inBox), key(inKey), fallback(inFallback), read(entry(readBy)), write(entry(writtenBy)),
          remove(entry(removedBy))
    {
    }

    // Per-account flags and the feature cache: `key` is a prefix and the caller gives the rest.
    QString keyFor(const QString &suffix) const { return QLatin1String(key) + suffix; }

    Box box;
    const char *key;
    DefaultOf<K> fallback;
    Operation read;
    Operation write;
    Operation remove;

private:
    static consteval Operation entry(std::string_view name)
    {
        return name.empty() ? Operation{} : operation(name);
    }
};

// The row table.
// clang-format off
// gsi_box                                                                 box         key                                   default       read                               write                               remove
inline constexpr Setting<Kind::Bool>           kAutoHideDuringMatches     {Box::Gsi,   "auto_hide_during_matches",           true,         "autoHideDuringMatches",           "setAutoHideDuringMatches"};
inline constexpr Setting<Kind::Bool>           kCoachInBotLobbies         {Box::Gsi,   "coach_in_bot_lobbies",               false,        "coachInBotLobbies",               "setCoachInBotLobbies"};
inline constexpr Setting<Kind::Bool>           kMatchLogAutoUpload        {Box::Gsi,   "match_log_auto_upload",              true,         "matchLogAutoUpload",              "setMatchLogAutoUpload",            "clearMatchLogAutoUpload"};
inline constexpr Setting<Kind::NonEmptyText>   kGsiAuthToken              {Box::Gsi,   "gsi_auth_token",                     std::nullopt, "gsiAuthToken",                    "setGsiAuthToken"};
inline constexpr Setting<Kind::Bool>           kGsiConfigured             {Box::Gsi,   "gsi_configured",                     false,        "isGsiConfigured",                 "markGsiConfigured"};
inline constexpr Setting<Kind::Text>           kGsiConfigPath             {Box::Gsi,   "gsi_config_path",                    std::nullopt, "gsiConfigPath",                   "markGsiConfigured"};
inline constexpr Setting<Kind::Text>           kDotaInstallPath           {Box::Gsi,   "dota_install_path",                  std::nullopt, "dotaInstallPath",                 "markGsiConfigured"};
inline constexpr Setting<Kind::Text>           kGsiSetupDate              {Box::Gsi,   "gsi_setup_date",                     std::nullopt, "getGsiSetupDate",                 "markGsiConfigured"};
inline constexpr Setting<Kind::FinitePositive> kUiScale                   {Box::Gsi,   "ui_scale",                           std::nullopt, "uiScale",                         "setUiScale",                       "setUiScale"};
inline constexpr Setting<Kind::HotkeyJson>     kHotkeyBindings            {Box::Gsi,   "hotkey_bindings",                    std::nullopt, "getHotkeyBindings",               "saveHotkeyBindings"};
// cache_box                                                               box         key                                   default       read                               write                               remove
inline constexpr Setting<Kind::Bool>           kWelcomeTourCompleted      {Box::Cache, "welcome_tour_completed",             false,        "isWelcomeTourCompleted",          "setWelcomeTourCompleted"};
inline constexpr Setting<Kind::Text>           kWelcomeTourMode           {Box::Cache, "welcome_tour_mode",                  std::nullopt, "welcomeTourMode",                 "setWelcomeTourMode"};
inline constexpr Setting<Kind::Bool>           kWelcomeTourPaused         {Box::Cache, "welcome_tour_paused_at_session_end", false,        "isWelcomeTourPausedAtSessionEnd", "setWelcomeTourPausedAtSessionEnd"};
inline constexpr Setting<Kind::Bool>           kWelcomeTourSessionEndSeen {Box::Cache, "welcome_tour_session_end_seen",      false,        "isWelcomeTourSessionEndSeen",     "setWelcomeTourSessionEndSeen"};
inline constexpr Setting<Kind::Text>           kFeatureCache              {Box::Cache, "",                                   std::nullopt, "getCachedString",                 "cacheString",                      "removeCached"};
inline constexpr Setting<Kind::NonEmptyText>   kAnalyticsDistinctId       {Box::Cache, "posthog_distinct_id",                std::nullopt, "getCachedString",                 "cacheString"}; // kept by clearAuthSession
inline constexpr Setting<Kind::NonEmptyText>   kVoiceVolume               {Box::Cache, "kestro_volume",                      std::nullopt, "getCachedString",                 ""}; // kept by clearAuthSession
// eula_box                                                                box         key                                   default       read                               write                               remove
inline constexpr Setting<Kind::Bool>           kTelemetrySelected         {Box::Eula,  "telemetry_selected",                 false,        "isTelemetrySelected",             "setTelemetrySelected",             "clearTelemetrySelected"};
inline constexpr Setting<Kind::Bool>           kEulaAccepted              {Box::Eula,  "eula_accepted_",                     false,        "isEulaAcceptedForSteamId",        "acceptEulaForSteamId",             "resetEulaForSteamId"};
inline constexpr Setting<Kind::Bool>           kSignupComplete            {Box::Eula,  "signup_complete_",                   false,        "isSignupCompleteForSteamId",      "markSignupCompleteForSteamId",     "clearSignupCompleteForSteamId"};
// auth_box                                                                box         key                                   default       read                               write                               remove
inline constexpr Setting<Kind::NonEmptyText>   kAuthSteamId               {Box::Auth,  "steam_id",                           std::nullopt, "getAuthSteamId",                  "saveAuthMetadata"};
inline constexpr Setting<Kind::NonEmptyText>   kAuthFirebaseUid           {Box::Auth,  "firebase_uid",                       std::nullopt, "getAuthFirebaseUid",              "saveAuthMetadata",                 "saveAuthMetadata"};
inline constexpr Setting<Kind::NonEmptyText>   kLegacyAuthApiKey          {Box::Auth,  "api_key",                            std::nullopt, "legacyAuthApiKey",                ""}; // deleted by purgeLegacyAuthSecrets
inline constexpr Setting<Kind::NonEmptyText>   kLegacyAuthFirebaseToken   {Box::Auth,  "firebase_token",                     std::nullopt, "legacyAuthFirebaseToken",         ""}; // deleted by purgeLegacyAuthSecrets
// coach_updater: read and written whole by the coach's updater, launch and failure reports
inline constexpr Setting<Kind::Text>           kCoachInstalledVersion     {Box::CoachUpdater, "installed_version",           std::nullopt, "",                                ""};
inline constexpr Setting<Kind::Text>           kCoachLastCheckAt          {Box::CoachUpdater, "last_check_at",               std::nullopt, "",                                ""};
inline constexpr Setting<Kind::Bool>           kCoachInstallDeferred      {Box::CoachUpdater, "install_deferred",            false,        "",                                ""};
inline constexpr Setting<Kind::Text>           kCoachManifestEnvelope     {Box::CoachUpdater, "cached_manifest_envelope",    std::nullopt, "",                                ""};
inline constexpr Setting<Kind::Text>           kLegacyCoachManifest       {Box::CoachUpdater, "cached_manifest",             std::nullopt, "",                                ""}; // only deleted
inline constexpr Setting<Kind::Text>           kLegacyCoachManifestAt     {Box::CoachUpdater, "cached_manifest_at",          std::nullopt, "",                                ""}; // only deleted
inline constexpr Setting<Kind::Text>           kLegacyCoachManifestSig    {Box::CoachUpdater, "cached_manifest_sig",         std::nullopt, "",                                ""}; // only deleted
inline constexpr Setting<Kind::Json>           kCoachPriorExitReported    {Box::CoachUpdater, "coach_prior_exit_reported",   std::nullopt, "",                                ""};
inline constexpr Setting<Kind::Json>           kCoachCalibration          {Box::CoachUpdater, "calibration_last_result_v1",  std::nullopt, "",                                ""};
// update_guard: read and written whole by the restart-loop guard
inline constexpr Setting<Kind::Json>           kLoopGuardLaunches         {Box::UpdateGuard,  "launch_timestamps",           std::nullopt, "",                                ""};
inline constexpr Setting<Kind::Json>           kLoopGuardUncleanLaunches  {Box::UpdateGuard,  "unclean_launch_timestamps",   std::nullopt, "",                                ""};
inline constexpr Setting<Kind::Bool>           kLoopGuardBootInProgress   {Box::UpdateGuard,  "boot_in_progress",            false,        "",                                ""};
inline constexpr Setting<Kind::NonEmptyText>   kLoopGuardDetectedAt       {Box::UpdateGuard,  "loop_detected_at",            std::nullopt, "",                                ""};
// update_settings: the coach build track; the coach's manifest source also reads the box whole
inline constexpr Setting<Kind::NonEmptyText>   kCoachBinaryTrack          {Box::UpdateSettings, "coach_binary_track",        std::nullopt, "coachBinaryTrack",                "setCoachBinaryTrack"};
// clang-format on

} // namespace kestrevan::storage
