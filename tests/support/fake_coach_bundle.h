#pragma once

#include "temp_dir.h"

#include <QJsonObject>
#include <QList>
#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace kestrevan::test {

// One control-API request as the fake coach recorded it.
struct FakeCoachRequest {
    QString method;
    QString path;
    QString query;
    QJsonObject headers; // names lower-cased
    QString body;
    int status = 0; // what the fake answered; 0 when it answered nothing
};

// A temporary coach bundle whose executable is the fake coach:
//   <base>/kestrevan_backend/kestrevan-coach-linux/Kestrevan Coach/Kestrevan Coach
//   <base>/kestrevan_backend/kestrevan-coach-linux/Kestrevan Coach/_internal/VERSION
//   <base>/kestrevan_backend/kestrevan-coach-linux/Kestrevan Coach/_internal/espeakng_loader/espeak-ng-data/
// plus a runtime directory, and readers of what the fake recorded there. When the coach runtime
// under test starts the fake itself, the test sets FAKE_COACH_MODE in its own environment, which
// the child inherits.
class FakeCoachBundle {
public:
    // `base` stands for the application-support folder (e.g. TempHome's); empty: a folder of its own.
    explicit FakeCoachBundle(const QByteArray &version = "2.0.0", const QString &base = {});

    static QString program(); // the built fake coach

    QString bundleDirectory() const; // ".../kestrevan_backend/kestrevan-coach-linux"
    QString workingDirectory() const; // its "Kestrevan Coach" folder
    QString executable() const;
    QString runtimeDirectory() const { return m_runtimeDir; }
    void setRuntimeDirectory(const QString &path) { m_runtimeDir = path; }

    // Rewrites "_internal/VERSION"; none removes it.
    void setVersion(const std::optional<QByteArray> &version) const;

    // The environment the coach runtime gives the coach, for tests that start the fake themselves.
    QProcessEnvironment environment(const QString &mode, quint16 controlPort, const QByteArray &controlToken,
                                    quint16 webhookPort = 0, const QByteArray &webhookToken = {}) const;

    // Scripts the running fake's answer to "<method> <path>" (e.g. "POST /role_override"); a stalled
    // one answers nothing. Later calls add to or replace earlier answers.
    void setAnswer(const QString &request, int status, const QByteArray &body, const QJsonObject &headers = {}) const;
    void stallAnswer(const QString &request) const;
    void clearAnswers() const;

    // What the fake recorded in the runtime directory.
    std::optional<QJsonObject> recordedEnvironment() const; // {"pid", "cwd", "arguments", "environment"}
    QList<FakeCoachRequest> recordedRequests() const;       // in arrival order
    std::optional<QJsonObject> readRuntimeJson(const QString &name) const; // e.g. "heartbeat.json"

    // Asks the running fake to post `body` to the application's webhook `path`. `token` is "launch"
    // (its KESTREVAN_APP_WEBHOOK_TOKEN), "none" or a token to send instead. Returns the command's name.
    QString postWebhook(const QString &path, const QJsonObject &body, const QString &token = QStringLiteral("launch"));
    // The fake's result for that command once the post finished: {"status", "body"[, "error"]}.
    std::optional<QJsonObject> webhookResult(const QString &commandName) const;

private:
    std::optional<TempDir> m_ownBase;
    QString m_base;
    QString m_runtimeDir;
    int m_commands = 0;
};

} // namespace kestrevan::test
