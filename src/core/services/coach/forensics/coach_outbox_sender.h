#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class CoachLocalAuth;
class HttpClient;

// Delivers the webhook calls the coach left in its outbox when it could not post them itself.
// An entry is {"endpoint": text, "payload": JSON}. It is sent only when its endpoint is one of
// the application's own webhooks: http, a loopback host, the webhook server's current port and
// one of its three paths, nothing more. The request always goes to 127.0.0.1 on that port with
// the launch's webhook token, so a file in the outbox can never send the token elsewhere.
// Any other entry is refused: logged and answered as done, so the drain deletes it.
class CoachOutboxSender {
public:
    using Answer = std::function<void(bool delivered)>;
    using Log = std::function<void(const QString &line)>;

    static constexpr std::chrono::milliseconds kTimeout{10000};
    static constexpr qint64 kMaxResponseBytes = 64 * 1024;

    // `context` bounds the requests: when it goes, they are dropped and answer nothing.
    CoachOutboxSender(CoachLocalAuth &auth, QObject *context, Log log);
    ~CoachOutboxSender();
    CoachOutboxSender(const CoachOutboxSender &) = delete;
    CoachOutboxSender &operator=(const CoachOutboxSender &) = delete;

    // The webhook path an endpoint addresses ("/match_end", ...), or none when it is not one of
    // the application's webhooks on `webhookPort`.
    static std::optional<QString> webhookPathFor(const QString &endpoint, int webhookPort);

    // One entry, as a drain handler: true once delivered (status 200) or refused for good,
    // false when it should stay for a later try (no answer, a time-out, another status).
    void send(const QJsonObject &entry, Answer answer) const;

private:
    CoachLocalAuth &m_auth;
    QObject *m_context;
    Log m_log;
    std::unique_ptr<HttpClient> m_http;
};

} // namespace kestrevan
