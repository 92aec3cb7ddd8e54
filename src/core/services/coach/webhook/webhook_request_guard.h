#pragma once

#include "core/services/coach/webhook/webhook_connection.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace kestrevan {

class CoachLocalAuth;

// Decides whether a request to the webhook server comes from a local, non-browser caller with the
// right token, content type and size. Its only state is the once-per-launch tokenless warning.
class WebhookRequestGuard {
public:
    static constexpr qint64 kMaxBodyBytes = 65536;
    static constexpr std::chrono::milliseconds kBodyTimeout{5000};
    static constexpr char kTokenHeader[] = "X-Kestrevan-Webhook-Token";

    struct Refusal {
        int status = 0;
        QByteArray text;
    };

    // `log` writes to the coach log (nothing while no coach log is open).
    WebhookRequestGuard(CoachLocalAuth &auth, std::function<void(const QString &)> log);

    // Host and Origin: only loopback hosts, never a browser.
    std::optional<Refusal> checkOrigin(const WebhookRequest &request) const;
    // Content type, token and declared length of a POST. A valid token latches: from then on this
    // launch must always send it.
    std::optional<Refusal> checkPost(const WebhookRequest &request);
    // A new launch: its first tokenless webhook is worth a warning again.
    void resetWarning() { m_tokenlessWarned = false; }

    // The host part of a Host header: "[::1]:18100" → "[::1]", "localhost:18100" → "localhost".
    static QString hostName(const QString &header);

private:
    CoachLocalAuth &m_auth;
    std::function<void(const QString &)> m_log;
    bool m_tokenlessWarned = false;
};

} // namespace kestrevan
