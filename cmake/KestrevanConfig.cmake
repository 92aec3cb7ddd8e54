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
