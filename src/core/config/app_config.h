#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace kestrevan {

// The configuration values that may differ between builds. A value comes from a build-time
// define of the key's name, else the configuration asset ".env", else the built-in default.
// Shipped keys are configuration defaults: none of these values is ever logged.
//
// For one run, a service may be moved to this machine (a local stand-in of it, as the end-to-end
// test runs) by an environment variable that names its base URL; it wins over every other source:
//   KESTREVAN_API_URL, KESTREVAN_SECOND_API_URL, KESTREVAN_FUNCTIONS_URL, KESTREVAN_GOAL_SETTING_URL,
//   KESTREVAN_SESSION_SUMMARY_URL, KESTREVAN_PUBLIC_BUCKET_URL (the backend's hosts),
//   KESTREVAN_STATIC_CONTENT_URL, KESTREVAN_ANALYTICS_URL and KESTREVAN_ERROR_REPORT_DSN.
class AppConfig {
public:
    static constexpr char kEnvAssetPath[] = ":/assets/.env";

    // "POSTHOG_HOST" (define, asset), trimmed; a missing or blank value gives
    // https://<analytics ingestion host>.
    static QString posthogHost();
    // "POSTHOG_TOKEN" (define, asset), trimmed; an empty result falls back to the shipped token.
    static QString posthogApiKey();
    // "LESSONS_BASE_URL" (asset only), not trimmed; empty or missing gives the statistics API URL.
    static QString lessonsBaseUrl();
    // Steam's account-creation page ("STEAM_JOIN_URL" in the configuration asset).
    static QString steamJoinUrl();
    // The coach's control API on its current port, read at every call.
    static QString calloutCatalogBaseUrl();
    // Where error reports go: https://<public key>@<error-report ingestion host>/<project>.
    static QString errorReportDsn();
    // The error-report release is this prefix, "@" and the application's version.
    static QString errorReportReleasePrefix();
    // https://<static content host>: the shared datasets and the signed manifests.
    static QString staticContentBaseUrl();
    // The key of the signed manifests (coach and application): 64 lowercase hex digits whose
    // UTF-8 text is the HMAC key. A build configuration value; never logged.
    static QString manifestKey();
    // The legal documents the terms screen links to: "TERMS_OF_USE_URL" and "PRIVACY_POLICY_URL"
    // (asset only), trimmed; missing or blank gives the legal site's "/terms" and "/privacy".
    static QString termsOfUseUrl();
    static QString privacyPolicyUrl();
    // The public page that explains how to have one's data deleted: "DATA_DELETION_URL" (asset
    // only), trimmed; missing or blank gives the legal site's "/data-deletion".
    static QString dataDeletionUrl();

    // The base URL the environment variable `name` gives a service, without a trailing "/": only
    // http or https to a loopback host is taken, so these variables lead nowhere but this machine.
    // Anything else is ignored (with one warning); none when the variable is unset or empty.
    static std::optional<QString> localServiceUrl(const char *name);

    // Loads the configuration asset. Returns nothing on success, else the error; the asset then
    // yields nothing (shipped builds carry none).
    static std::optional<QString> loadEnvAsset(const QString &path = QString::fromLatin1(kEnvAssetPath));
    static bool isEnvLoaded();

    // Test hooks. Defines: nullopt restores the compiled-in ones. Asset: nullopt means not loaded.
    static void setBuildDefinesForTesting(const std::optional<QHash<QString, QString>> &defines);
    static void setEnvForTesting(const std::optional<QHash<QString, QString>> &env);
    static void resetForTesting(); // compiled-in defines, no asset

private:
    static QString resolveEnv(const QString &key);
    static QString buildDefine(const QString &key);
    static std::optional<QString> envValue(const QString &key);
};

} // namespace kestrevan
