/*
 * Makes the tokens of one coach launch and hands them over through the child's environment.
 * generate creates two tokens and takes the game-state one from its caller, the constructor
 * registers them for redaction, and applyTo writes them into a copy of the given environment.
 */
#include "core/services/coach/launch/coach_launch_auth.h"

#include "core/utils/secret_redactor.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <array>

namespace kestrevan {

QString generateLocalToken()
{
    // 8 words of 4 bytes; base64 turns 32 bytes into 44 characters, the last a "=", which leaves
    // 43.
    std::array<quint32, 8> words{}; // 32 bytes
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), qsizetype(sizeof(words)));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// An empty game-state token becomes nullopt here, so the other methods need only test for
// presence.
CoachLaunchAuth::CoachLaunchAuth(QString controlToken, QString webhookToken, std::optional<QString> gsiToken)
    : m_controlToken(std::move(controlToken)), m_webhookToken(std::move(webhookToken)),
      m_gsiToken(gsiToken && !gsiToken->isEmpty() ? std::move(gsiToken) : std::nullopt)
{
    // Registers the members, since the parameters have been moved from.
    SecretRedactor::registerSecret(m_controlToken);
    SecretRedactor::registerSecret(m_webhookToken);
    SecretRedactor::registerSecret(m_gsiToken);
}

CoachLaunchAuth CoachLaunchAuth::generate(const std::optional<QString> &gsiToken)
{
    return CoachLaunchAuth(generateLocalToken(), generateLocalToken(), gsiToken);
}

QProcessEnvironment CoachLaunchAuth::applyTo(const QProcessEnvironment &environment) const
{
    QProcessEnvironment result = environment;
    result.insert(QString::fromLatin1(kControlTokenVariable), m_controlToken);
    result.insert(QString::fromLatin1(kWebhookTokenVariable), m_webhookToken);
    if (m_gsiToken)
        result.insert(QString::fromLatin1(kGsiTokenVariable), *m_gsiToken);
    else
        result.remove(QString::fromLatin1(kGsiTokenVariable));
    return result;
}

QString CoachLaunchAuth::toString() const
{
    return QStringLiteral("CoachLaunchAuth(control: <redacted>, webhook: <redacted>, gsi: %1)")
        .arg(m_gsiToken ? QStringLiteral("<redacted>") : QStringLiteral("none"));
}

} // namespace kestrevan
