#pragma once

#include "core/services/coach/launch/coach_launch_auth.h"
#include "core/services/coach/launch/webhook_token_policy.h"

#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace kestrevan {

// The current launch's link tokens, process-wide: which control token goes with a request to the
// coach, and whether a webhook must carry the webhook token.
class CoachLocalAuth {
public:
    // The published control token: {"token": text, "port": integer}, at most this many characters.
    static constexpr qsizetype kMaxPublishedChars = 4096;

    using PathProvider = std::function<QString()>;

    // `publishedTokenPath` names "coach_control.json" in the runtime directory at each read.
    explicit CoachLocalAuth(PathProvider publishedTokenPath);

    static CoachLocalAuth &instance();

    // A new launch: its tokens and policy replace everything; the capability and the seen mark reset.
    void activate(const CoachLaunchAuth &auth, WebhookTokenPolicy policy);

    const std::optional<CoachLaunchAuth> &launchAuth() const { return m_launchAuth; }
    WebhookTokenPolicy policy() const { return m_policy; }
    std::optional<bool> webhookTokenCapability() const { return m_webhookTokenCapability; }
    bool webhookTokenSeen() const { return m_webhookTokenSeen; }

    // The control token for a request to `url`: none off this machine; the launch's token; else the
    // one a running coach published for that very port.
    std::optional<QString> controlTokenFor(const QUrl &url) const;
    // Read afresh each time; a missing, oversized, malformed or tokenless file, anything but a
    // plain file, or one published for another port or for no port at all, gives none.
    std::optional<QString> readPublishedControlToken(int port) const;

    // A /ready or /watcher_status body: whether the coach advertises "webhook_token" (follows the
    // latest object body; anything else leaves it).
    void noteReadyBody(const QJsonValue &body);

    // Whether a webhook must carry the launch's token. Only a coach positively older than the
    // token's version, which has neither advertised it nor sent a valid one, may post without it.
    bool webhookTokenRequired() const;
    // A webhook with the matching token arrived: from now on this launch must always send it.
    void latchWebhookToken() { m_webhookTokenSeen = true; }

private:
    PathProvider m_publishedTokenPath;
    std::optional<CoachLaunchAuth> m_launchAuth;
    WebhookTokenPolicy m_policy = WebhookTokenPolicy::compatVersionUnknown;
    std::optional<bool> m_webhookTokenCapability;
    bool m_webhookTokenSeen = false;
};

} // namespace kestrevan
