#include "console_capture.h"
#include "core/config/app_config.h"
#include "core/errors/error_log.h"
#include "core/network/network_failure_reporter.h"
#include "core/network/transport_error.h"
#include "core/services/analytics/system_facts.h"
#include "core/services/performance/perf_alert.h"
#include "core/services/performance/perf_report_writer.h"
#include "core/services/performance/perf_session_log.h"
#include "core/services/telemetry_service.h"
#include "core/utils/app_lifecycle.h"
#include "core/utils/kestrevan_logger.h"
#include "core/utils/secret_redactor.h"
#include "loopback_http_server.h"
#include "manual_clock.h"
#include "platform/standard_directories.h"
#include "root/app_services.h"
#include "sentry_test_support.h"
#include "temp_dir.h"
#include "wait.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

const QByteArray kOutletEnvelopePath = "/api/2/envelope/";
const QByteArray kCapturePath = "/capture/";

// What the run registers. The first three each hold a character that percent-encoding or JSON
// escaping changes, so every form is a text of its own; the API key holds a digit run that
// scrubbing turns into "<id>"; the last two are the pair where one starts the other.
struct Secrets {
    QString apiKey = QStringLiteral("kv_live_20250304+Qm7Rt/9xZ");
    QString signInToken = QStringLiteral("sgn_Tq9\"Vw2Lm5Rx8Kd");
    QString launchToken = QStringLiteral("pl-7f3a9c1e 5b2d8046");
    QString shortOne = QStringLiteral("abcdefgh");
    QString longOne = QStringLiteral("abcdefgh-SESSION-77xx");

    QStringList all() const { return {apiKey, signInToken, launchToken, shortOne, longOne}; }
};

// Every form a secret could take in an outlet: as it is, percent-encoded and JSON-escaped.
QList<QByteArray> formsOf(const QString &secret)
{
    const QByteArray json = QJsonDocument(QJsonObject{{"v", secret}}).toJson(QJsonDocument::Compact);
    const QByteArray escaped = json.mid(6, json.size() - 8); // {"v":"…"}
    QList<QByteArray> forms{secret.toUtf8()};
    for (const QByteArray &form : {QUrl::toPercentEncoding(secret), escaped})
        if (!forms.contains(form))
            forms.append(form);
    return forms;
}

// The forms and every 8-character window of each.
QList<QByteArray> needlesOf(const QString &secret)
{
    QList<QByteArray> needles;
    for (const QByteArray &form : formsOf(secret)) {
        needles.append(form);
        for (qsizetype i = 0; i + 8 <= form.size(); ++i)
            if (!needles.contains(form.mid(i, 8)))
                needles.append(form.mid(i, 8));
    }
    return needles;
}

// The folders of a temporary home, as the host's service answers them.
class HomeDirectories final : public platform::StandardDirectories {
public:
    explicit HomeDirectories(const TempHome &home) : m_home(home) {}
    QString applicationSupportDirectory() const override { return m_home.applicationSupportDirectory(); }
    QString cachesDirectory() const override { return m_home.cachesDirectory(); }
    QString documentsDirectory() const override
    {
        return m_home.dir().filePath(QStringLiteral("home/Documents"));
    }
    QString temporaryDirectory() const override { return m_home.dir().filePath(QStringLiteral("tmp")); }

private:
    const TempHome &m_home;
};

class OutletSystemFacts final : public SystemFacts {
public:
    std::optional<int> cpuCores() const override { return 4; }
    std::optional<qint64> totalRamBytes() const override { return qint64(8) << 30; }
    std::optional<qint64> residentMemoryBytes() const override { return qint64(100) << 20; }
    void gpuModel(QObject *, GpuDone done) const override { done(QStringLiteral("Test GPU")); }
};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The services as start-up makes them, with error reports and analytics posting to one loopback
// ingestion server and every file in a temporary home.
class SecretOutletsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        server.route("POST", kOutletEnvelopePath, HttpResponse::json(200, R"({"id":"x"})"));
        server.route("POST", kCapturePath, HttpResponse::json(200, R"({"status":1})"));
        AppConfig::setEnvForTesting(QHash<QString, QString>{
            {"POSTHOG_HOST", QStringLiteral("http://127.0.0.1:%1").arg(server.port())}});
        AppLifecycle::instance().resetForTesting();
        for (const QString &secret : secrets.all())
            SecretRedactor::registerSecret(secret);
    }
    void TearDown() override
    {
        AppLifecycle::instance().resetForTesting();
        AppConfig::resetForTesting();
        SecretRedactor::clearSecrets();
    }

    AppServices::Options options()
    {
        AppServices::Options o;
        o.platform.package = &package;
        o.platform.directories = &directories;
        o.analytics.system = std::make_shared<OutletSystemFacts>();
        o.perf.clock = &clock;
        o.perf.residentMemoryMb = [] { return 100.0; };
        o.perf.processTable = [](bool) { return std::optional<QList<ProcessInfoSample>>(); };
        o.perf.cores = 4;
        return o;
    }

    QString dsn() const
    {
        return QStringLiteral("http://7b3e9f10c2d84a56be17f0c39a2d5e84@127.0.0.1:%1/2").arg(server.port());
    }

    // Named outlet texts, read once the run has settled.
    QList<QPair<QString, QByteArray>> outlets(const QString &exportPath) const
    {
        QByteArray reports, analytics;
        for (const HttpRequest &request : server.requests()) {
            QByteArray all = request.target + '\n';
            for (const auto &[name, value] : request.headers)
                all += name + ": " + value + '\n';
            all += request.body + '\n';
            (request.path() == kCapturePath ? analytics : reports) += all;
        }
        QByteArray sessionLog;
        QDirIterator logs(directories.documentsDirectory() + u'/' +
                              QLatin1String(KestrevanLogger::kFolderName),
                          QDir::Files);
        while (logs.hasNext())
            sessionLog += readFile(logs.next());
        const QString support = directories.applicationSupportDirectory() + u'/';
        return {
            {"error reports", reports},
            {"analytics", analytics},
            {"session log", sessionLog},
            {"app_errors.log", readFile(support + ErrorLog::kFileName)},
            {"perf session log", readFile(support + PerfSessionLog::kFileName)},
            {"perf export", readFile(exportPath)},
            {"console", console.text().toUtf8()},
        };
    }

    Secrets secrets;
    ManualClock clock{QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 123), Qt::UTC)};
    ScopedClockOverride useClock{clock};
    TempHome home; // where the error log goes too
    HomeDirectories directories{home};
    FixedPackageInfo package;
    LoopbackHttpServer server{QHostAddress::LocalHost, clock};
    ConsoleCapture console;
};

TransportError authRejection(const QString &path, const QString &serverMessage)
{
    TransportError error;
    error.kind = TransportErrorKind::BadResponse;
    error.requestOptions.path = path;
    error.message = QStringLiteral("rejected");
    ApiResponse response;
    response.statusCode = 401;
    response.data = QJsonObject{{"detail", serverMessage}};
    error.response = response;
    return error;
}

} // namespace

// A scripted run that hands the registered secrets to every diagnostic outlet through every door
// it has; none of them may hold a secret in any form, nor any 8-character piece of one.
TEST_F(SecretOutletsTest, NoOutletHoldsARegisteredSecretInAnyForm)
{
    const Secrets &s = secrets;
    AppServices services(options());
    services.storage().initialize();
    services.telemetry().setEnabled(true);
    services.sentry().startErrorReporting(dsn());
    ASSERT_TRUE(services.sentry().isReportingEnabled());
    services.analytics().init(QStringLiteral("phc_project_token"));
    ASSERT_TRUE(services.analytics().isEnabled());

    KestrevanLogger &logger = services.logger();
    logger.initialize();
    PerfMonitor &perf = services.perf();
    // Perf summaries also go to the session log and the console.
    perf.setDiagnosticSink([&logger](const QString &line) { logger.log(line); });
    perf.start();

    // Error reports: texts, stacks, reasons, breadcrumbs, warnings' tags and extras, custom keys,
    // coach failures with their attachment, performance alerts.
    SentryService &sentry = services.sentry();
    sentry.setCustomKey("session", s.longOne);
    sentry.setCustomKey("launch", QJsonObject{{"token_value", s.launchToken}, {"note", "with " + s.apiKey}});
    sentry.breadcrumb("signed in with " + s.signInToken, "auth",
                      {{"header", "Bearer " + s.signInToken}, {"nested", QVariantMap{{"key", s.apiKey}}}});
    sentry.log("launch token " + s.launchToken);
    sentry.recordError("request failed for " + s.apiKey, "#0 send(" + s.signInToken + ")\n#1 main()",
                       "while using " + s.launchToken);
    sentry.captureHandledWarning(
        "warned about " + s.shortOne, QStringList{"fp", s.longOne},
        {{"session", s.longOne}, {"launch", s.launchToken}},
        {{"detail", s.apiKey}, {"nested", QVariantMap{{"list", QVariantList{s.longOne}}}}});
    sentry.captureCoachFailure("coach lost " + s.launchToken, {{"detail", "key " + s.apiKey}}, {"coach"},
                               "error", {{"token", s.signInToken}}, QJsonObject{{"last", s.longOne}},
                               std::nullopt, "Traceback\n  " + s.signInToken + "\n  " + s.shortOne + "\n");
    PerfAlert alert;
    alert.kind = PerfAlertKind::MemoryHigh;
    alert.route = "/auth/" + s.longOne;
    alert.message = "memory while " + s.apiKey;
    alert.value = 1600;
    alert.extra = PerfValueMap().insert("note", s.launchToken);
    sentry.capturePerformanceAlert(alert);

    // Network failures: a long server message with digit runs around the API key, cut near it; a
    // contract error naming the token; a failed backend task.
    NetworkFailureReporter &network = services.networkFailures();
    network.reportNetworkFailure(
        authRejection("/player/76561198000000001/history",
                      "request 20260305 " + QString(118, QLatin1Char('x')) + s.apiKey + " 12345 revoked"),
        "#0 fetch()", "/player/76561198000000001/history", "Player Stats");
    network.reportNetworkFailure(authRejection("/account", "session " + s.longOne + " expired 4096"),
                                 "#0 a()", "/account", "Account");
    TransportError contract;
    contract.kind = TransportErrorKind::BadResponse;
    contract.message = "bad body at https://fn.example/x?key=" + s.signInToken;
    network.reportNetworkFailure(contract, "#0 parse(" + s.launchToken + ")", "/x", "Coach");
    network.reportBackendAnalysisFailure(QJsonObject{{"detail", "task " + s.launchToken + " 20260305"}});

    // Analytics: event names and property texts, flat and nested.
    AnalyticsService &analytics = services.analytics();
    analytics.logEvent(
        "opened " + s.shortOne,
        {{"note", "key " + s.apiKey},
         {"nested", QVariantMap{{"inner", s.signInToken}, {"list", QVariantList{s.launchToken, 1}}}}});
    analytics.logScreenView("auth/" + s.longOne);

    // Performance names: raw, and percent-encoded into a path.
    perf.mark("signed in " + s.signInToken);
    perf.recordOperation("http GET /auth/" + QString::fromLatin1(QUrl::toPercentEncoding(s.apiKey)) + "/x",
                         900);
    perf.recordOperation("http GET /session/" + s.longOne, 900, true);
    perf.recordOperation("http POST /launch/" + QString::fromLatin1(QUrl::toPercentEncoding(s.launchToken)),
                         900);

    // Log lines, with a tag, and the error file.
    logger.log("configured with " + s.apiKey + " and " + s.shortOne, s.launchToken);
    logger.log("Authorization: Bearer " + s.signInToken);
    ErrorLog::write("uncaught: " + s.longOne, "#0 boot(" + s.apiKey + ")\n#1 main()");

    // Error, warning, coach failure, perf alert, two network warnings, contract error, backend task.
    const int expectedReports = 8;
    ASSERT_TRUE(waitUntil([&] {
        return server.requestCount(kOutletEnvelopePath) >= expectedReports &&
               server.requestCount(kCapturePath) >= 2;
    })) << server.requestCount(kOutletEnvelopePath)
        << " reports, " << server.requestCount(kCapturePath) << " events";
    clock.advance(2500ms);
    perf.stop().waitForFinished();
    QFuture<std::optional<QString>> exported = perf.exportJson();
    exported.waitForFinished();
    ASSERT_TRUE(exported.result());
    drainEvents();

    for (const auto &[outlet, text] : outlets(*exported.result())) {
        // Each outlet got the doors' texts, with the secrets replaced.
        EXPECT_TRUE(text.contains("[REDACTED]")) << outlet.toStdString() << ":\n" << text.toStdString();
        for (const QString &secret : s.all()) {
            for (const QByteArray &needle : needlesOf(secret)) {
                const qsizetype at = text.indexOf(needle);
                EXPECT_EQ(at, -1) << outlet.toStdString() << " holds \"" << needle.toStdString()
                                  << "\" near: "
                                  << text.mid(std::max<qsizetype>(0, at - 60), 140).toStdString();
            }
        }
    }
}

// Logs and reports that may hold diagnostics are readable by their owner only: a new file from the
// start, and an existing wider one from its next write.
TEST_F(SecretOutletsTest, DiagnosticFilesAreReadableByTheirOwnerOnly)
{
    struct Umask {
        mode_t saved = ::umask(022);
        ~Umask() { ::umask(saved); }
    } usualUmask;
    const QString support = directories.applicationSupportDirectory();
    KestrevanLogger logger(directories.documentsDirectory());
    PerfSessionLog sessionLog(support + u'/' + QLatin1String(PerfSessionLog::kFileName));
    PerfReportWriter writer(clock, [support] { return support; });
    OrderedJsonObject summary;
    summary.insert("uptime_ms", 1);

    struct Case {
        const char *name;
        std::function<QString()> write; // gives the path written
    };
    const Case cases[] = {
        {"app_errors.log",
         [&] {
             ErrorLog::write("failed", "#0 main()");
             return support + u'/' + QLatin1String(ErrorLog::kFileName);
         }},
        {"session log",
         [&] {
             if (!logger.getLogFilePath())
                 logger.initialize();
             logger.log("a line");
             return logger.getLogFilePath().value_or(QString());
         }},
        {"perf session log",
         [&] {
             sessionLog.append(summary).waitForFinished();
             return sessionLog.path();
         }},
        {"perf export", // the same second: the same file again
         [&] {
             auto written = writer.exportReport([&] { return summary; });
             written.waitForFinished();
             return written.result().value_or(QString());
         }},
    };
    const auto modeOf = [](const QString &path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    for (const Case &c : cases) {
        const QString path = c.write();
        ASSERT_FALSE(path.isEmpty()) << c.name;
        EXPECT_EQ(modeOf(path), 0600) << c.name << ": new file";
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0) << c.name;
        EXPECT_EQ(c.write(), path) << c.name;
        EXPECT_EQ(modeOf(path), 0600) << c.name << ": existing file";
    }
}
