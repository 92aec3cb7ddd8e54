#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace kestrevan {

// A new local token: 32 random bytes from the system's secure source in base64url without
// padding, always 43 characters.
QString generateLocalToken();

// One launch's credentials: the control token the coach expects on control-API calls, the
// webhook token it must send to the application, and the game-state token when one was
// provisioned. Every token is registered with the secret redactor when the set is made.
class CoachLaunchAuth {
public:
    static constexpr char kControlTokenVariable[] = "KESTREVAN_COACH_CONTROL_TOKEN";
    static constexpr char kWebhookTokenVariable[] = "KESTREVAN_APP_WEBHOOK_TOKEN";
    static constexpr char kGsiTokenVariable[] = "KESTREVAN_GSI_AUTH_TOKEN";

    CoachLaunchAuth(QString controlToken, QString webhookToken, std::optional<QString> gsiToken);

    // Two fresh tokens and `gsiToken`, an empty one counting as none.
    static CoachLaunchAuth generate(const std::optional<QString> &gsiToken);

    const QString &controlToken() const { return m_controlToken; }
    const QString &webhookToken() const { return m_webhookToken; }
    const std::optional<QString> &gsiToken() const { return m_gsiToken; }

    // A copy of `environment` with the two tokens set, and the game-state token set when there is
    // one and removed otherwise (even when the application's own environment carried it).
    QProcessEnvironment applyTo(const QProcessEnvironment &environment) const;

    // Never shows a token.
    QString toString() const;

private:
    QString m_controlToken;
    QString m_webhookToken;
    std::optional<QString> m_gsiToken;
};

} // namespace kestrevan
