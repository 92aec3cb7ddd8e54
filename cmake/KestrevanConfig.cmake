# Configuration values compiled into the application (generated/app_config_values.h).
#
# Build-time defines: set one to override, at run time, the configuration asset and the built-in
# default of the key of the same name (e.g. -DPOSTHOG_TOKEN=...). Empty means "not defined".
set(POSTHOG_HOST "" CACHE STRING "Build-time define POSTHOG_HOST: product-analytics endpoint URL")
set(POSTHOG_TOKEN "" CACHE STRING "Build-time define POSTHOG_TOKEN: product-analytics project token")

# Built-in defaults, used when neither a define nor the configuration asset gives a value.
set(KESTREVAN_ANALYTICS_HOST "us.i.posthog.com" CACHE STRING
    "Product-analytics ingestion host (the default endpoint is https://<host>)")
set(KESTREVAN_ANALYTICS_TOKEN "Rk2vQm8TzLp4WcY7nHd1XsJ9bFg3MeA6uKo5NtV0iGqPyUw" CACHE STRING
    "Product-analytics project token shipped with the application")
set(KESTREVAN_FUNCTIONS_HOST "functions.kestrevan.app" CACHE STRING
    "Backend functions host (the statistics API is https://<host>/stats-api-dev)")
set(KESTREVAN_API_HOST "api.kestrevan.app" CACHE STRING "Backend API host (https://<host>)")
set(KESTREVAN_SECOND_API_HOST "api2.kestrevan.app" CACHE STRING "Second backend API host (https://<host>)")
set(KESTREVAN_GOAL_SETTING_HOST "goals.kestrevan.app" CACHE STRING
    "Goal-setting service host (https://<host>)")
set(KESTREVAN_SESSION_SUMMARY_HOST "summaries.kestrevan.app" CACHE STRING
    "Session-summary service host (https://<host>)")
set(KESTREVAN_PUBLIC_BUCKET "storage.kestrevan.app/kestrevan-public" CACHE STRING
    "Public cloud-storage bucket: host and bucket path (https://<value>)")
set(KESTREVAN_STATIC_CONTENT_HOST "static.kestrevan.app" CACHE STRING
    "Static content host of the shared datasets and the signed manifests (https://<host>)")
set(KESTREVAN_ERROR_REPORT_HOST "errors.kestrevan.app" CACHE STRING
    "Error-report ingestion host (the DSN is https://<key>@<host>/<project>)")
set(KESTREVAN_ERROR_REPORT_KEY "7b3e9f10c2d84a56be17f0c39a2d5e84" CACHE STRING
    "Error-report DSN public key shipped with the application")
set(KESTREVAN_ERROR_REPORT_PROJECT "2" CACHE STRING "Error-report DSN project id")
set(KESTREVAN_MANIFEST_KEY "eb2def068ac5020395770d9622c1bf8b80328679f5df25b978dc5f33797a9358" CACHE STRING
    "Manifest key: 64 lowercase hex digits; its UTF-8 text is the HMAC-SHA256 key of the signed manifests")
set(KESTREVAN_LEGAL_SITE "https://kestrevan.app" CACHE STRING
    "The maker's legal documents site (Terms of Use at <site>/terms, Privacy Policy at <site>/privacy)")
set(KESTREVAN_RELEASE_PREFIX "linux" CACHE STRING
    "Error-report release name prefix (the release is <prefix>@<version>+<build>)")

# Values become C string literals: escape backslashes and quotes.
function(kestrevan_c_string out value)
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

kestrevan_c_string(KESTREVAN_C_POSTHOG_HOST "${POSTHOG_HOST}")
kestrevan_c_string(KESTREVAN_C_POSTHOG_TOKEN "${POSTHOG_TOKEN}")
kestrevan_c_string(KESTREVAN_C_ANALYTICS_HOST "${KESTREVAN_ANALYTICS_HOST}")
kestrevan_c_string(KESTREVAN_C_ANALYTICS_TOKEN "${KESTREVAN_ANALYTICS_TOKEN}")
kestrevan_c_string(KESTREVAN_C_FUNCTIONS_HOST "${KESTREVAN_FUNCTIONS_HOST}")
kestrevan_c_string(KESTREVAN_C_API_HOST "${KESTREVAN_API_HOST}")
kestrevan_c_string(KESTREVAN_C_SECOND_API_HOST "${KESTREVAN_SECOND_API_HOST}")
kestrevan_c_string(KESTREVAN_C_GOAL_SETTING_HOST "${KESTREVAN_GOAL_SETTING_HOST}")
kestrevan_c_string(KESTREVAN_C_SESSION_SUMMARY_HOST "${KESTREVAN_SESSION_SUMMARY_HOST}")
kestrevan_c_string(KESTREVAN_C_PUBLIC_BUCKET "${KESTREVAN_PUBLIC_BUCKET}")
kestrevan_c_string(KESTREVAN_C_STATIC_CONTENT_HOST "${KESTREVAN_STATIC_CONTENT_HOST}")
kestrevan_c_string(KESTREVAN_C_ERROR_REPORT_HOST "${KESTREVAN_ERROR_REPORT_HOST}")
kestrevan_c_string(KESTREVAN_C_ERROR_REPORT_KEY "${KESTREVAN_ERROR_REPORT_KEY}")
kestrevan_c_string(KESTREVAN_C_ERROR_REPORT_PROJECT "${KESTREVAN_ERROR_REPORT_PROJECT}")
kestrevan_c_string(KESTREVAN_C_RELEASE_PREFIX "${KESTREVAN_RELEASE_PREFIX}")
kestrevan_c_string(KESTREVAN_C_MANIFEST_KEY "${KESTREVAN_MANIFEST_KEY}")
kestrevan_c_string(KESTREVAN_C_LEGAL_SITE "${KESTREVAN_LEGAL_SITE}")
