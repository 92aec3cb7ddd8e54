#pragma once

#include "core/network/http_call.h"
#include "core/services/coach/control/coach_http_client.h"
#include "core/services/coach/control/coach_local_auth.h"
#include "core/services/coach/launch/coach_launch_auth.h"
#include "core/services/coach/launch/coach_ports.h"
#include "data/datasources/remote/coach_callouts_remote_datasource.h"
#include "fake_backend.h"
#include "fake_coach_bundle.h"
#include "temp_dir.h"
#include "wait.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

namespace kestrevan::test {

// The backend and a running fake coach for the callouts client: one coach process for the whole
// suite (its answers are scripted per test), the coach's port pointed at it or at a closed port,
// and a backend whose rules carry marks that show which source a catalog came from.
class CalloutsFakes : public ::testing::Test {
protected:
    static constexpr char kToken[] = "user-token-0123456789";
    static constexpr char kControlToken[] = "callouts-control-token-0123456789";

    static void SetUpTestSuite()
    {
        s_bundle = new FakeCoachBundle();
        s_port = freePort();
        s_process = new QProcess();
        s_process->setProgram(s_bundle->executable());
        s_process->setWorkingDirectory(s_bundle->workingDirectory());
        s_process->setProcessEnvironment(s_bundle->environment({}, s_port, kControlToken));
        s_process->start();
        ASSERT_TRUE(s_process->waitForStarted(5000));
    }

    static void TearDownTestSuite()
    {
        s_process->kill();
        s_process->waitForFinished(5000);
        delete s_process;
        delete s_bundle;
    }

    CalloutsFakes()
    {
        auth.activate(CoachLaunchAuth(kControlToken, QStringLiteral("webhook-token-0123456789"), std::nullopt),
                      WebhookTokenPolicy::compatVersionUnknown);
        s_bundle->clearAnswers();
        backend.reply("GET", "/callouts/rules", FakeBackend::json(200, backendRules()));
        coachUp();
    }

    ~CalloutsFakes() override
    {
        CoachPorts::setCoachHttp(m_previousPort);
        waitUntil([] { return HttpCall::liveCount() == 0; });
    }

    static quint16 freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    // Points the client at the fake coach once it answers.
    void coachUp()
    {
        CoachPorts::setCoachHttp(s_port);
        ASSERT_TRUE(waitUntil([this] {
            std::optional<int> status;
            coach.get(QStringLiteral("/ready"), std::chrono::seconds(1), &context,
                      [&status](const CoachHttpResult &result) { status = result.status(); });
            waitUntil([&status] { return status.has_value(); });
            return status.value_or(0) != 0;
        }));
    }
    void coachDown() { CoachPorts::setCoachHttp(freePort()); }

    void coachAnswers(const QJsonObject &reply, int status = 200) const
    {
        s_bundle->setAnswer(QStringLiteral("GET /callout_catalog"), status, QJsonDocument(reply).toJson());
    }

    static QJsonObject backendRules()
    {
        return QJsonDocument::fromJson(R"({
            "catalog": {"rules": [{"id": "backend_rule", "trigger": {"type": "event"}}]},
            "fact_catalog": {"facts": [{"key": "backend.fact"}]},
            "user_rules": {"builtin_overrides": {"carry:saved": {"enabled": false}},
                           "custom_prompts": [{"id": "p1", "text": "Stack"}]}})")
            .object();
    }

    // A successful coach reply whose catalog is `catalog`.
    static QJsonObject coachCatalog(const QJsonObject &catalog)
    {
        return {{"status", "success"},
                {"catalog", catalog},
                {"fact_catalog", QJsonObject{{"facts", QJsonArray{QJsonObject{{"key", "coach.fact"}}}}}},
                {"capabilities", QJsonArray{"chime", "role_scoped"}}};
    }
    static QJsonObject coachRules(const QString &id)
    {
        return {{"rules", QJsonArray{QJsonObject{{"id", id}}}}};
    }

    std::unique_ptr<CoachCalloutsRemoteDatasourceImpl> makeDatasource() const
    {
        return std::make_unique<CoachCalloutsRemoteDatasourceImpl>(
            CoachCalloutsRemoteDatasourceImpl::Dependencies{&coach, support.path()});
    }

    QString cacheFile() const { return support.filePath(CoachCalloutsRemoteDatasourceImpl::kCatalogCacheFileName); }

    static inline FakeCoachBundle *s_bundle = nullptr;
    static inline QProcess *s_process = nullptr;
    static inline quint16 s_port = 0;

    int m_previousPort = CoachPorts::coachHttp();
    FakeBackend backend;
    TempDir support;
    CoachLocalAuth auth{[] { return QStringLiteral("/nonexistent/coach_control.json"); }};
    CoachHttpClient coach{auth};
    QObject context;
};

} // namespace kestrevan::test
