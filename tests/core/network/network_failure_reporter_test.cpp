#include "core/network/network_failure_reporter.h"
#include "core/network/perf_interceptor.h"
#include "core/utils/secret_redactor.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

struct RecordingSink final : NetworkFailureSink {
    struct Error {
        QString error, stackTrace, reason;
    };
    struct Breadcrumb {
        QString message;
        QMap<QString, QString> data;
    };
    struct Warning {
        QString message;
        QStringList fingerprint;
        QMap<QString, QString> tags;
        QVariantMap extras;
    };
    void error(const QString &e, const QString &stack, const QString &reason) override
    {
        errors.append({e, stack, reason});
    }
    void breadcrumb(const QString &message, const QMap<QString, QString> &data) override
    {
        breadcrumbs.append({message, data});
    }
    void warning(const QString &message, const QStringList &fingerprint, const QMap<QString, QString> &tags,
                 const QVariantMap &extras) override
    {
        warnings.append({message, fingerprint, tags, extras});
    }
    QList<Error> errors;
    QList<Breadcrumb> breadcrumbs;
    QList<Warning> warnings;
};

TransportError failure(TransportErrorKind kind, std::optional<int> status = std::nullopt,
                       UnderlyingErrorKind underlying = UnderlyingErrorKind::None,
                       const QJsonValue &body = {})
{
    TransportError error;
    error.kind = kind;
    error.requestOptions.path = "/player/76561198000000001/history";
    error.underlying.kind = underlying;
    error.message = "failed";
    if (status) {
        ApiResponse response;
        response.statusCode = status;
        response.data = body;
        error.response = response;
    }
    return error;
}

class NetworkFailureReporterTest : public ::testing::Test {
protected:
    void TearDown() override { SecretRedactor::clearSecrets(); }

    NetworkFailureKind report(const TransportError &error,
                              const QString &endpoint = "/player/76561198000000001/history")
    {
        return reporter.reportNetworkFailure(error, "stack", endpoint, "Player Stats");
    }

    RecordingSink sink;
    NetworkFailureReporter reporter{sink};
};

TEST_F(NetworkFailureReporterTest, ClassifiesEveryTransportError)
{
    using K = TransportErrorKind;
    using U = UnderlyingErrorKind;
    using F = NetworkFailureKind;
    struct Case {
        TransportError error;
        NetworkFailureKind kind;
    } cases[] = {
        {failure(K::ConnectionTimeout), F::Timeout},
        {failure(K::SendTimeout), F::Timeout},
        {failure(K::ReceiveTimeout), F::Timeout},
        {failure(K::BadCertificate), F::ContractError},
        {failure(K::BadResponse, 500), F::Server5xx},
        {failure(K::BadResponse, 599), F::Server5xx},
        {failure(K::BadResponse, 401), F::AuthRejected},
        {failure(K::BadResponse, 403), F::AuthRejected},
        {failure(K::BadResponse, 404), F::ClientRejected},
        {failure(K::BadResponse, 410), F::ClientRejected},
        {failure(K::BadResponse, 429), F::ClientRejected},
        {failure(K::BadResponse, 400), F::ContractError},
        {failure(K::BadResponse), F::ContractError},
        {failure(K::Cancelled), F::ContractError},
        {failure(K::ConnectionError), F::Connection},
        {failure(K::ConnectionError, std::nullopt, U::HeaderFormat), F::ContractError},
        {failure(K::Unknown, std::nullopt, U::Socket), F::Connection},
        {failure(K::Unknown, std::nullopt, U::HttpProtocol), F::Connection},
        {failure(K::Unknown, std::nullopt, U::Format), F::ContractError},
        {failure(K::Unknown), F::ContractError},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(NetworkFailureReporter::classify(c.error), c.kind)
            << transportErrorKindName(c.error.kind).toStdString() << " " << c.error.statusCode().value_or(0);
    }
}

TEST_F(NetworkFailureReporterTest, WarnsOncePerRouteAndCategory)
{
    EXPECT_EQ(report(failure(TransportErrorKind::BadResponse, 503)), NetworkFailureKind::Server5xx);
    EXPECT_EQ(report(failure(TransportErrorKind::BadResponse, 503), "/player/76561198000000002/history"),
              NetworkFailureKind::Server5xx);
    report(failure(TransportErrorKind::ReceiveTimeout));

    ASSERT_EQ(sink.breadcrumbs.size(), 3);
    EXPECT_EQ(sink.breadcrumbs[0].message, "Network failure: server-error");
    EXPECT_EQ(sink.breadcrumbs[0].data,
              (QMap<QString, QString>{
                  {"endpoint", "/player/:id/history"}, {"category", "server-error"}, {"status", "503"}}));
    EXPECT_FALSE(sink.breadcrumbs[2].data.contains("status"));

    ASSERT_EQ(sink.warnings.size(), 2); // the second 503 on the same route adds a breadcrumb only
    EXPECT_EQ(sink.warnings[0].message, "Server returned an error");
    EXPECT_EQ(sink.warnings[0].fingerprint, QStringList({"network", "/player/:id/history", "server-error"}));
    EXPECT_EQ(sink.warnings[0].tags, (QMap<QString, QString>{{"network_endpoint", "/player/:id/history"},
                                                             {"network_category", "server-error"},
                                                             {"network_source", "Player Stats"}}));
    EXPECT_EQ(sink.warnings[1].message, "Network request timed out");
    EXPECT_TRUE(sink.errors.isEmpty());
}

TEST_F(NetworkFailureReporterTest, NotFoundLeavesOnlyABreadcrumbAndRateLimitsWarn)
{
    report(failure(TransportErrorKind::BadResponse, 404));
    report(failure(TransportErrorKind::BadResponse, 410));
    EXPECT_EQ(sink.breadcrumbs.size(), 2);
    EXPECT_EQ(sink.breadcrumbs[0].data.value("category"), "not-found");
    EXPECT_TRUE(sink.warnings.isEmpty());

    report(failure(TransportErrorKind::BadResponse, 429));
    EXPECT_EQ(sink.breadcrumbs.last().data.value("category"), "rate-limited");
    ASSERT_EQ(sink.warnings.size(), 1);
    EXPECT_EQ(sink.warnings[0].message, "Request rate limited");

    report(failure(TransportErrorKind::ConnectionError));
    EXPECT_EQ(sink.warnings.last().message, "Network connection failed");
}

TEST_F(NetworkFailureReporterTest, AuthRejectionsCarryAScrubbedServerMessage)
{
    const QString token = "0123456789abcdef0123456789abcdef";
    report(failure(TransportErrorKind::BadResponse, 401, UnderlyingErrorKind::None,
                   QJsonObject{{"detail", "key " + token + " revoked"}}));
    ASSERT_EQ(sink.warnings.size(), 1);
    EXPECT_EQ(sink.warnings[0].message, "Request rejected by the server");
    EXPECT_EQ(sink.warnings[0].tags.value("status"), "401");
    EXPECT_EQ(sink.warnings[0].tags.value("server_message"), "key <id> revoked");

    const QString longDetail = QString(400, QLatin1Char('x'));
    report(failure(TransportErrorKind::BadResponse, 403, UnderlyingErrorKind::None,
                   QJsonObject{{"message", longDetail}}),
           "/account");
    ASSERT_EQ(sink.warnings.size(), 2);
    EXPECT_EQ(sink.warnings[1].tags.value("server_message"), QString(150, QLatin1Char('x')) + "...");

    struct Case {
        QJsonValue body;
        std::optional<QString> message;
    } cases[] = {
        {QJsonObject{{"message", "m"}, {"error", "e"}}, "m"},
        {QJsonObject{{"error", "e"}, {"detail", "d"}}, "e"},
        {QJsonObject{{"detail", QJsonObject{{"why", "player 12345"}}}}, R"({"why":"player <id>"})"},
        {QJsonValue("  plain text  "), "plain text"},
        {QJsonObject{{"other", "x"}}, std::nullopt},
        {QJsonValue(42), std::nullopt},
        {QJsonObject{{"message", "   "}}, std::nullopt},
    };
    for (const auto &c : cases) {
        ApiResponse response;
        response.data = c.body;
        EXPECT_EQ(NetworkFailureReporter::serverMessage(response), c.message);
    }
}

// A secret the server echoes is replaced before scrubbing and the 150-character cut, which would
// otherwise leave a part of it that no longer matches.
TEST_F(NetworkFailureReporterTest, ServerMessagesAreRedactedBeforeTheyAreScrubbedAndCut)
{
    const QString apiKey = QStringLiteral("kv_live_20250304_Qm7Rt");
    SecretRedactor::registerSecret(apiKey);
    struct Case {
        const char *name;
        QString message;
        QString expected;
    } cases[] = {
        {"digit run inside the secret", "key " + apiKey + " revoked", "key [REDACTED] revoked"},
        {"secret across the cut", QString(140, QLatin1Char('x')) + apiKey + " revoked",
         QString(140, QLatin1Char('x')) + "[REDACTED]..."},
    };
    int route = 0;
    for (const Case &c : cases) {
        // A new route each time: one warning each.
        report(failure(TransportErrorKind::BadResponse, 401, UnderlyingErrorKind::None,
                       QJsonObject{{"detail", c.message}}),
               QStringLiteral("/route-%1").arg(QChar(u'a' + route++)));
        ASSERT_FALSE(sink.warnings.isEmpty());
        const QString tag = sink.warnings.last().tags.value("server_message");
        EXPECT_EQ(tag, c.expected) << c.name;
        for (qsizetype i = 0; i + 8 <= apiKey.size(); ++i)
            EXPECT_FALSE(tag.contains(apiKey.mid(i, 8))) << c.name << " " << apiKey.mid(i, 8).toStdString();
    }

    reporter.reportBackendAnalysisFailure(QJsonObject{{"detail", "bad key " + apiKey}});
    const QString extra = sink.warnings.last().extras.value("backend_error").toString();
    EXPECT_EQ(extra, R"({"detail":"bad key [REDACTED]"})");
}

TEST_F(NetworkFailureReporterTest, ContractErrorsBecomeErrorReportsWithoutIds)
{
    TransportError error =
        failure(TransportErrorKind::ConnectionError, std::nullopt, UnderlyingErrorKind::HeaderFormat);
    error.message = "HTTP header parsing failed (non-UTF-8 bytes in GCP response headers): bad byte at "
                    "https://fn.example/stats-api-dev/player/76561198000000001/history?key=1";
    EXPECT_EQ(report(error), NetworkFailureKind::ContractError);
    EXPECT_TRUE(sink.breadcrumbs.isEmpty());
    EXPECT_TRUE(sink.warnings.isEmpty());
    ASSERT_EQ(sink.errors.size(), 1);
    EXPECT_EQ(sink.errors[0].reason, "API Error - Player Stats: /player/:id/history");
    EXPECT_EQ(sink.errors[0].stackTrace, "stack");
    EXPECT_FALSE(sink.errors[0].error.contains("76561198000000001"));
    EXPECT_FALSE(sink.errors[0].error.contains("key=1"));
    EXPECT_TRUE(sink.errors[0].error.contains("https://fn.example/stats-api-dev/player/:id/history"));
}

TEST_F(NetworkFailureReporterTest, BackendAnalysisFailureIsOneScrubbedWarning)
{
    reporter.reportBackendAnalysisFailure(QJsonObject{{"code", "E_TIMEOUT"}, {"match", "8123456789"}});
    reporter.reportBackendAnalysisFailure(QJsonValue(QJsonValue::Undefined));
    ASSERT_EQ(sink.warnings.size(), 2);
    EXPECT_EQ(sink.warnings[0].message, "Backend analysis task failed");
    EXPECT_EQ(sink.warnings[0].fingerprint, QStringList({"backend", "analytics-task", "analysis-failed"}));
    EXPECT_TRUE(sink.warnings[0].tags.isEmpty());
    EXPECT_EQ(sink.warnings[0].extras.value("backend_error"), R"({"code":"E_TIMEOUT","match":"<id>"})");
    EXPECT_EQ(sink.warnings[1].extras.value("backend_error"), "-");
}

TEST(PerfOperationName, UsesMethodAndRouteKey)
{
    struct Case {
        const char *method;
        const char *path;
        const char *name;
    } cases[] = {
        {"get", "/player/76561198000000001/history", "http GET /player/:id/history"},
        {"POST", "/lessons/request?match=8123456789", "http POST /lessons/request"},
        {"GET", "https://fn.example/stats-api-dev/match/8123456789", "http GET /stats-api-dev/match/:id"},
        {"GET", "http://", "http GET /"},
        {"GET", "", "http GET /"},
    };
    for (const auto &c : cases) {
        RequestOptions options;
        options.method = c.method;
        options.path = QString::fromLatin1(c.path);
        EXPECT_EQ(PerfInterceptor::operationName(options), c.name) << c.path;
    }
}

} // namespace
