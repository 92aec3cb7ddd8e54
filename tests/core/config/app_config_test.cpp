#include "app_config_values.h"
#include "core/config/app_config.h"
#include "core/config/env_file.h"
#include "core/network/backend_endpoints.h"
#include "core/services/coach/launch/coach_ports.h"
#include "core/services/error_reports/endpoint_policy.h"
#include "core/services/error_reports/report_dsn.h"
#include "scoped_env.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

using Values = QHash<QString, QString>;

class AppConfigTest : public ::testing::Test {
protected:
    void SetUp() override { AppConfig::resetForTesting(); }
    void TearDown() override
    {
        AppConfig::resetForTesting();
        CoachPorts::setCoachHttp(CoachPorts::kCoachHttpBase);
    }

    const QString defaultHost = QStringLiteral("https://") + QString::fromUtf8(config::kDefaultAnalyticsHost);
    const QString defaultToken = QString::fromUtf8(config::kDefaultAnalyticsToken);
    const QString defaultLessons = QStringLiteral("https://") +
                                   QString::fromUtf8(config::kDefaultFunctionsHost) +
                                   QStringLiteral("/stats-api-dev");
};

} // namespace

TEST_F(AppConfigTest, ADefineBeatsTheAssetWhichBeatsTheDefault)
{
    struct Case {
        const char *name;
        Values defines;
        std::optional<Values> asset; // nullopt: not loaded
        QString host;                // empty: the built-in endpoint
        QString token;               // empty: the built-in token
        QString lessons;             // empty: the statistics API URL
    };
    const Case cases[] = {
        {"nothing", {}, std::nullopt, {}, {}, {}},
        {"empty asset", {}, Values{}, {}, {}, {}},
        {"asset",
         {},
         Values{{"POSTHOG_HOST", "https://a.example"},
                {"POSTHOG_TOKEN", "tok-a"},
                {"LESSONS_BASE_URL", "https://l.example"}},
         "https://a.example",
         "tok-a",
         "https://l.example"},
        {"define over asset",
         {{"POSTHOG_HOST", "https://d.example"}, {"POSTHOG_TOKEN", "tok-d"}},
         Values{{"POSTHOG_HOST", "https://a.example"}, {"POSTHOG_TOKEN", "tok-a"}},
         "https://d.example",
         "tok-d",
         {}},
        {"empty define falls through",
         {{"POSTHOG_HOST", ""}, {"POSTHOG_TOKEN", ""}},
         Values{{"POSTHOG_HOST", "https://a.example"}, {"POSTHOG_TOKEN", "tok-a"}},
         "https://a.example",
         "tok-a",
         {}},
        {"blank token define", {{"POSTHOG_TOKEN", "   "}}, std::nullopt, {}, {}, {}},
        {"blank token in asset", {}, Values{{"POSTHOG_TOKEN", " \t "}}, {}, {}, {}},
        {"blank host define",
         {{"POSTHOG_HOST", "  "}},
         Values{{"POSTHOG_HOST", "https://a.example"}},
         {},
         {},
         {}},
        {"host trimmed", {}, Values{{"POSTHOG_HOST", "  https://a.example \t"}}, "https://a.example", {}, {}},
        {"token trimmed", {{"POSTHOG_TOKEN", " tok-d\n"}}, std::nullopt, {}, "tok-d", {}},
        {"empty lessons value", {}, Values{{"LESSONS_BASE_URL", ""}}, {}, {}, {}},
        {"lessons not trimmed",
         {},
         Values{{"LESSONS_BASE_URL", " https://l.example "}},
         {},
         {},
         " https://l.example "},
        {"lessons is asset only", {{"LESSONS_BASE_URL", "https://d.example"}}, std::nullopt, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppConfig::setBuildDefinesForTesting(c.defines);
        AppConfig::setEnvForTesting(c.asset);
        EXPECT_EQ(AppConfig::posthogHost(), c.host.isEmpty() ? defaultHost : c.host);
        EXPECT_EQ(AppConfig::posthogApiKey(), c.token.isEmpty() ? defaultToken : c.token);
        EXPECT_EQ(AppConfig::lessonsBaseUrl(), c.lessons.isEmpty() ? defaultLessons : c.lessons);
    }
}

TEST_F(AppConfigTest, TheCoachBaseUrlFollowsTheLivePort)
{
    EXPECT_EQ(AppConfig::calloutCatalogBaseUrl(), "http://127.0.0.1:39144");
    CoachPorts::setCoachHttp(39151);
    EXPECT_EQ(AppConfig::calloutCatalogBaseUrl(), "http://127.0.0.1:39151");
}

TEST_F(AppConfigTest, TheShippedDiagnosticEndpointsAreUsable)
{
    const auto dsn = ReportDsn::parse(AppConfig::errorReportDsn());
    ASSERT_TRUE(dsn) << AppConfig::errorReportDsn().toStdString();
    EXPECT_EQ(dsn->publicKey(), "7b3e9f10c2d84a56be17f0c39a2d5e84");
    EXPECT_EQ(dsn->projectId(), "2");
    EXPECT_EQ(dsn->envelopeUrl().scheme(), "https");
    EXPECT_EQ(dsn->host(), QString::fromUtf8(config::kDefaultErrorReportHost));
    EXPECT_EQ(AppConfig::errorReportReleasePrefix(), "linux");
    EXPECT_TRUE(isAllowedDiagnosticEndpoint(QUrl(AppConfig::posthogHost())));
}

TEST_F(AppConfigTest, BuiltInHostsFormHttpsBaseUrls)
{
    const BackendEndpoints endpoints = BackendEndpoints::builtIn();
    const struct {
        const char *name;
        QString url;
    } cases[] = {
        {"static content", AppConfig::staticContentBaseUrl()},
        {"backend API", endpoints.backendApi},
        {"second backend API", endpoints.secondBackendApi},
        {"cloud functions", endpoints.cloudFunctions},
        {"goal setting", endpoints.goalSettingService},
        {"session summary", endpoints.sessionSummaryService},
        {"public bucket", endpoints.publicBucket},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl url(c.url, QUrl::StrictMode);
        EXPECT_TRUE(url.isValid()) << c.url.toStdString();
        EXPECT_EQ(url.scheme(), "https");
        EXPECT_FALSE(url.host().isEmpty());
        EXPECT_FALSE(c.url.endsWith('/')); // fixed paths are appended with their own "/"
        EXPECT_TRUE(url.query().isEmpty() && url.userInfo().isEmpty());
    }
    EXPECT_EQ(AppConfig::staticContentBaseUrl(),
              QStringLiteral("https://") + QString::fromUtf8(config::kDefaultStaticContentHost));
    EXPECT_EQ(endpoints.publicBucket,
              QStringLiteral("https://") + QString::fromUtf8(config::kDefaultPublicBucket));
}

TEST_F(AppConfigTest, TheAssetIsLoadedFromAFileOrYieldsNothing)
{
    AppConfig::setBuildDefinesForTesting(Values{});
    TempDir dir;
    EXPECT_TRUE(AppConfig::loadEnvAsset(dir.filePath("missing.env")).has_value());
    EXPECT_FALSE(AppConfig::isEnvLoaded());
    EXPECT_EQ(AppConfig::posthogHost(), defaultHost);

    const QString path = dir.write(".env", "# local overrides\nPOSTHOG_HOST=https://a.example\n"
                                           "LESSONS_BASE_URL='http://127.0.0.1:8080/lessons'\n");
    EXPECT_EQ(AppConfig::loadEnvAsset(path), std::nullopt);
    EXPECT_TRUE(AppConfig::isEnvLoaded());
    EXPECT_EQ(AppConfig::posthogHost(), "https://a.example");
    EXPECT_EQ(AppConfig::lessonsBaseUrl(), "http://127.0.0.1:8080/lessons");
}

TEST_F(AppConfigTest, TheEnvironmentMovesAServiceToThisMachineAndNowhereElse)
{
    struct Case {
        const char *value;
        const char *taken; // nullptr: ignored, the configured address stays
    };
    const Case cases[] = {
        {"http://127.0.0.1:4100", "http://127.0.0.1:4100"},
        {"http://127.0.0.1:4100/", "http://127.0.0.1:4100"},
        {"  https://localhost:4100/base//  ", "https://localhost:4100/base"},
        {"http://[::1]:4100", "http://[::1]:4100"},
        {"http://127.1.2.3:4100", "http://127.1.2.3:4100"},
        {"", nullptr},
        {"https://api.example.com", nullptr},
        {"http://10.0.0.5:4100", nullptr},
        {"http://0.0.0.0:4100", nullptr},
        {"http://localhost.example.com:4100", nullptr},
        {"http://127.0.0.1:4100/?a=b", nullptr},
        {"http://127.0.0.1:4100/#x", nullptr},
        {"file:///tmp/api", nullptr},
        {"127.0.0.1:4100", nullptr},
    };
    const BackendEndpoints builtIn = BackendEndpoints::builtIn();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        ScopedEnv env;
        for (const char *name : {"KESTREVAN_API_URL", "KESTREVAN_FUNCTIONS_URL",
                                 "KESTREVAN_STATIC_CONTENT_URL", "KESTREVAN_ANALYTICS_URL"})
            env.set(name, c.value);
        const auto expect = [&](const QString &actual, const QString &configured) {
            EXPECT_EQ(actual, c.taken ? QString::fromLatin1(c.taken) : configured);
        };
        expect(BackendEndpoints::current().backendApi, builtIn.backendApi);
        expect(BackendEndpoints::current().cloudFunctions, builtIn.cloudFunctions);
        expect(AppConfig::staticContentBaseUrl(),
               QStringLiteral("https://") + QString::fromUtf8(config::kDefaultStaticContentHost));
        expect(AppConfig::posthogHost(), defaultHost);
        // The lessons follow the functions host unless the asset names their own.
        EXPECT_EQ(AppConfig::lessonsBaseUrl(), BackendEndpoints::current().statsFunction());
        // Hosts the environment does not name keep their built-in address.
        EXPECT_EQ(BackendEndpoints::current().goalSettingService, builtIn.goalSettingService);
    }
}

TEST_F(AppConfigTest, EachBackendHostHasItsOwnVariableAndATestsEndpointsWin)
{
    const std::pair<const char *, QString BackendEndpoints::*> hosts[] = {
        {"KESTREVAN_API_URL", &BackendEndpoints::backendApi},
        {"KESTREVAN_SECOND_API_URL", &BackendEndpoints::secondBackendApi},
        {"KESTREVAN_FUNCTIONS_URL", &BackendEndpoints::cloudFunctions},
        {"KESTREVAN_GOAL_SETTING_URL", &BackendEndpoints::goalSettingService},
        {"KESTREVAN_SESSION_SUMMARY_URL", &BackendEndpoints::sessionSummaryService},
        {"KESTREVAN_PUBLIC_BUCKET_URL", &BackendEndpoints::publicBucket},
    };
    ScopedEnv env;
    int port = 4100;
    for (const auto &[name, member] : hosts)
        env.set(name, "http://127.0.0.1:" + QByteArray::number(port++));
    env.set("KESTREVAN_ERROR_REPORT_DSN", "http://key@127.0.0.1:4200/7");
    port = 4100;
    const BackendEndpoints current = BackendEndpoints::current();
    for (const auto &[name, member] : hosts)
        EXPECT_EQ(current.*member, QStringLiteral("http://127.0.0.1:%1").arg(port++)) << name;
    const auto dsn = ReportDsn::parse(AppConfig::errorReportDsn());
    ASSERT_TRUE(dsn);
    EXPECT_EQ(dsn->envelopeUrl().host(), "127.0.0.1");

    BackendEndpoints installed = BackendEndpoints::builtIn();
    installed.backendApi = QStringLiteral("http://127.0.0.1:4999");
    BackendEndpoints::setForTesting(installed);
    EXPECT_EQ(BackendEndpoints::current().backendApi, "http://127.0.0.1:4999");
    EXPECT_EQ(BackendEndpoints::current().cloudFunctions, BackendEndpoints::builtIn().cloudFunctions);
    BackendEndpoints::setForTesting(std::nullopt);
}

TEST(EnvFile, ParsesKeyValueLines)
{
    const Values parsed = parseEnvText(QStringLiteral("# comment\n"
                                                      "\n"
                                                      "PLAIN=value\r\n"
                                                      "  SPACED  =  padded value  \n"
                                                      "export EXPORTED=yes\n"
                                                      "QUOTED=\"  kept  \"\n"
                                                      "SINGLE='a # not a comment'\n"
                                                      "COMMENTED=value # trailing\n"
                                                      "URL=https://h.example/path?a=b\n"
                                                      "EMPTY=\n"
                                                      "NO_EQUALS\n"
                                                      "=no key\n"
                                                      "PLAIN=later wins\n"));
    const Values expected = {
        {"PLAIN", "later wins"},
        {"SPACED", "padded value"},
        {"EXPORTED", "yes"},
        {"QUOTED", "  kept  "},
        {"SINGLE", "a # not a comment"},
        {"COMMENTED", "value"},
        {"URL", "https://h.example/path?a=b"},
        {"EMPTY", ""},
    };
    EXPECT_EQ(parsed, expected);
}

TEST_F(AppConfigTest, TheDataDeletionPageIsConfiguredOrOnTheLegalSite)
{
    QString site = QString::fromUtf8(config::kDefaultLegalSite);
    while (site.endsWith('/'))
        site.chop(1);
    EXPECT_EQ(AppConfig::dataDeletionUrl(), site + "/data-deletion");
    AppConfig::setEnvForTesting(Values{{"DATA_DELETION_URL", "  https://d.example/delete  "}});
    EXPECT_EQ(AppConfig::dataDeletionUrl(), "https://d.example/delete");
    AppConfig::setEnvForTesting(Values{{"DATA_DELETION_URL", " "}});
    EXPECT_EQ(AppConfig::dataDeletionUrl(), site + "/data-deletion");
}
