/*
 * Decides which control token accompanies a request and whether a webhook must carry its token.
 * activate stores a launch's tokens and clears what was learned about the previous one;
 * noteReadyBody and latchWebhookToken then add what the running coach shows. Until a launch is
 * activated, the control token comes from the published file.
 */
#include "core/services/coach/control/coach_local_auth.h"

#include "core/di/process_instance.h"
#include "core/network/loopback_host.h"
#include "core/utils/plain_file_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kestrevan {

CoachLocalAuth::CoachLocalAuth(PathProvider publishedTokenPath) : m_publishedTokenPath(std::move(publishedTokenPath)) {}

CoachLocalAuth &CoachLocalAuth::instance()
{
    return ProcessInstance<CoachLocalAuth>::get();
}

void CoachLocalAuth::activate(const CoachLaunchAuth &auth, WebhookTokenPolicy policy)
{
    m_launchAuth = auth;
    m_policy = policy;
    // Both marks describe the previous coach; kept, they could demand a token from an older one.
    m_webhookTokenCapability.reset();
    m_webhookTokenSeen = false;
}

std::optional<QString> CoachLocalAuth::controlTokenFor(const QUrl &url) const
{
    if (!isLoopbackHost(url.host()))
        return std::nullopt;
    // Once a launch is active, the published file is no longer consulted.
    if (m_launchAuth)
        return m_launchAuth->controlToken();
    return readPublishedControlToken(url.port());
}

std::optional<QString> CoachLocalAuth::readPublishedControlToken(int port) const
{
    if (!m_publishedTokenPath)
        return std::nullopt;
    // Characters are never fewer than bytes / 4 of UTF-8: a larger file is past the cap too.
    const std::optional<QByteArray> bytes = readPlainFileContent(m_publishedTokenPath(), kMaxPublishedChars * 4);
    if (!bytes)
        return std::nullopt;
    const QString text = QString::fromUtf8(*bytes);
    // The byte cap alone is not enough: 5000 ASCII characters fit into 4096 * 4 = 16384 bytes but
    // exceed 4096 characters.
    if (text.size() > kMaxPublishedChars)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject published = document.object();
    const QJsonValue token = published.value(QStringLiteral("token"));
    if (!token.isString() || token.toString().isEmpty())
        return std::nullopt;
    // Only a token published for the port being called: another coach's token is never sent.
    const QJsonValue publishedPort = published.value(QStringLiteral("port"));
    // JSON numbers are doubles, so the port is compared as one; a port written as text is refused.
    if (!publishedPort.isDouble() || publishedPort.toDouble() != double(port))
        return std::nullopt;
    return token.toString();
}

void CoachLocalAuth::noteReadyBody(const QJsonValue &body)
{
    if (!body.isObject())
        return;
    const QJsonValue capabilities = body.toObject().value(QStringLiteral("capabilities"));
    // An object without the list records false, which differs from the unset state before the
    // first body.
    m_webhookTokenCapability =
        capabilities.isArray() && capabilities.toArray().contains(QJsonValue(QStringLiteral("webhook_token")));
}

bool CoachLocalAuth::webhookTokenRequired() const
{
    // Required before any launch and under any other policy. Under compatOlderCoach, an unset
    // capability counts as false; advertising makes the token required until a later body omits
    // it, while the seen mark holds until the next activate.
    return !m_launchAuth || m_policy != WebhookTokenPolicy::compatOlderCoach || m_webhookTokenSeen ||
           m_webhookTokenCapability.value_or(false);
}

} // namespace kestrevan
