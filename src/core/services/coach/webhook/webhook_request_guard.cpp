/*
 * Screens webhook requests in two steps, each giving either a refusal with its status and text or
 * nothing, which means go on. checkOrigin judges the host a request is addressed to and whether a
 * browser sent it, and checkPost judges media type, token and declared length. Both work from the
 * request line and headers alone, so a refusal costs no body read. The token rules live in
 * CoachLocalAuth, whose state checkPost changes when a valid token arrives.
 */
#include "core/services/coach/webhook/webhook_request_guard.h"

#include "core/network/loopback_host.h"
#include "core/services/coach/control/coach_local_auth.h"
#include "core/utils/constant_time.h"

namespace kestrevan {

WebhookRequestGuard::WebhookRequestGuard(CoachLocalAuth &auth, std::function<void(const QString &)> log)
    : m_auth(auth), m_log(std::move(log))
{
}

// An IPv6 literal has colons of its own, so a bracketed value is cut after the bracket and others
// at the last colon. A value with no closing bracket comes back whole, for the loopback check to
// judge.
QString WebhookRequestGuard::hostName(const QString &header)
{
    const QString value = header.trimmed();
    if (value.startsWith(QLatin1Char('['))) {
        const qsizetype close = value.indexOf(QLatin1Char(']'));
        return close > 0 ? value.left(close + 1) : value;
    }
    const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
    return colon > 0 ? value.left(colon) : value;
}

std::optional<WebhookRequestGuard::Refusal> WebhookRequestGuard::checkOrigin(const WebhookRequest &request) const
{
    // Without a Host header the request's own URI names the host: the one of an absolute target,
    // else the loopback address the server listens on.
    const std::optional<QByteArray> hostHeader = request.headers.value("Host");
    const QString host = hostHeader ? hostName(QString::fromLatin1(*hostHeader))
                         : !request.targetHost.isEmpty() ? request.targetHost
                                                         : QStringLiteral("127.0.0.1");
    if (!isLoopbackHost(host)) {
        m_log(QStringLiteral("[Webhook] rejected: non-loopback Host"));
        return Refusal{403, "Untrusted Host"};
    }
    if (request.headers.contains("Origin")) {
        m_log(QStringLiteral("[Webhook] rejected: Origin header present (browser)"));
        return Refusal{403, "Untrusted Origin"};
    }
    return std::nullopt;
}

std::optional<WebhookRequestGuard::Refusal> WebhookRequestGuard::checkPost(const WebhookRequest &request)
{
    const QByteArray contentType = request.headers.value("Content-Type").value_or(QByteArray());
    // Parameters and case don't count: "Application/JSON; charset=utf-8" passes. Without the
    // header, split still yields one empty piece, so first() has an element and the answer is 415.
    const QByteArray mediaType = contentType.split(';').first().trimmed().toLower();
    if (mediaType != "application/json")
        return Refusal{415, "Content-Type must be application/json"};

    const std::optional<QByteArray> token = request.headers.value(kTokenHeader);
    if (!token) {
        if (m_auth.webhookTokenRequired()) {
            m_log(QStringLiteral("[Webhook] rejected: missing webhook token"));
            return Refusal{401, "Missing webhook token"};
        }
        // std::exchange sets the flag and returns its old value, so the warning is written once
        // until resetWarning.
        if (!std::exchange(m_tokenlessWarned, true))
            m_log(QStringLiteral("[Webhook] WARNING: accepted a webhook without X-Kestrevan-Webhook-Token; the running "
                                 "coach predates the token (%1) and has not advertised \"webhook_token\". Tokenless "
                                 "webhooks are refused once it does.")
                      .arg(webhookTokenPolicyReason(m_auth.policy())));
    } else {
        // A token that is sent must match even while tokenless webhooks are accepted; with no
        // launch credentials to compare against, it is refused.
        const auto &launch = m_auth.launchAuth();
        if (!launch || !constantTimeEquals(QString::fromUtf8(*token), launch->webhookToken())) {
            m_log(QStringLiteral("[Webhook] rejected: invalid webhook token"));
            return Refusal{401, "Invalid webhook token"};
        }
        // Comes before the length check, so a request refused with 413 below has already latched
        // the token.
        m_auth.latchWebhookToken();
    }

    // Exactly 65536 bytes pass. A body with no declared length passes too and is left to the limit
    // the server gives to readBody.
    if (request.contentLength && *request.contentLength > kMaxBodyBytes)
        return Refusal{413, "Request body too large"};
    return std::nullopt;
}

} // namespace kestrevan
