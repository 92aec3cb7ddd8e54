#pragma once

#include "fake_coach_behaviour.h"
#include "loopback_http_server.h"

#include <QJsonObject>
#include <QObject>
#include <QProcessEnvironment>
#include <QTimer>

#include <memory>

class QNetworkAccessManager;

namespace kestrevan::test {

// The stand-in coach program: serves the control API on loopback, writes the status files into the
// runtime directory, records what it received and posts the webhooks a test asks for.
class FakeCoach final : public QObject {
    Q_OBJECT

public:
    FakeCoach(FakeCoachBehaviour behaviour, QProcessEnvironment environment, QObject *parent = nullptr);
    ~FakeCoach() override;

    // Starts everything; a code when the program should end at once with it.
    std::optional<int> start();

private:
    struct Endpoint;

    HttpResponse answer(const HttpRequest &request);
    HttpResponse route(const HttpRequest &request);
    std::optional<HttpResponse> scriptedAnswer(const HttpRequest &request) const;
    void record(const HttpRequest &request, const HttpResponse &response);
    void becomeReady();
    void writeHeartbeat();
    void writeSession();
    void pollCommands();
    void postWebhook(const QString &commandName, const QJsonObject &command);
    void pollSignals();
    void exitCleanly(int code);
    static QString infoLine(const QString &message);
    void info(const QString &message) const;
    void userMessage(const QString &message) const;
    QString runtimePath(const QString &relative) const;
    const std::vector<Endpoint> &endpoints() const;

    FakeCoachBehaviour m_behaviour;
    QProcessEnvironment m_environment;
    QString m_runtimeDir;
    bool m_runtimeDirInjected = false;
    QByteArray m_controlToken;
    std::unique_ptr<LoopbackHttpServer> m_server;
    QNetworkAccessManager *m_network = nullptr;
    QTimer m_heartbeatTimer;
    QTimer m_commandTimer;
    QTimer m_signalTimer;
    bool m_ready = false;
    bool m_answeredReady = false;
    bool m_heartbeatFrozen = false;
    int m_requestCount = 0;
    int m_clearPlayerCalls = 0;
    QJsonObject m_settings; // what the control API was told (volume, voice, player, ...)
};

} // namespace kestrevan::test
