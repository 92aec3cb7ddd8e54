/*
 * Makes the random values a Steam sign-in needs and turns outside input, such as a custom token,
 * callback text or a retry time, into a plain value or message. The functions are independent of
 * each other and keep no state between calls. Only the token reader can come back without a value,
 * and it gives a reason only when decoding failed.
 */
#include "presentation/providers/sign_in_values.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStringList>

namespace kestrevan::sign_in {

QString generateNonce()
{
    QByteArray bytes(16, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
}

QString generateFallbackUid()
{
    static const QLatin1String alphabet("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QString uid = QStringLiteral("anon_");
    for (int i = 0; i < 14; ++i)
        uid.append(QChar(alphabet[QRandomGenerator::system()->bounded(int(alphabet.size()))]));
    return uid;
}

std::optional<QString> extractUidFromCustomToken(const QString &token, QString *failure)
{
    const QStringList parts = token.split(u'.');
    if (parts.size() != 3) {
        if (failure)
            *failure = QStringLiteral("expected 3 parts, got %1").arg(parts.size());
        return std::nullopt;
    }
    // Base64url segments in tokens usually come without padding, so it is restored to a multiple
    // of four: a 6-character payload gets two "=".
    QByteArray payload = parts[1].toLatin1();
    while (payload.size() % 4 != 0)
        payload.append('=');
    // Without the abort flag Qt skips invalid characters and would decode a damaged payload into
    // other bytes.
    const auto decoded = QByteArray::fromBase64Encoding(
        payload, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        if (failure)
            *failure = QStringLiteral("the payload is not Base64");
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError) {
        if (failure)
            *failure = error.errorString();
        return std::nullopt;
    }
    const QJsonValue uid = document.object().value(QLatin1String("uid"));
    // A readable payload without a uid is no decoding failure, so `failure` stays untouched.
    if (uid.isUndefined() || uid.isNull())
        return std::nullopt;
    if (uid.isString())
        return uid.toString();
    // Seventeen significant digits are enough to keep distinct doubles distinct; 42 still becomes
    // "42".
    if (uid.isDouble())
        return QString::number(uid.toDouble(), 'g', 17);
    // A JSON document holds only an object or array at its top level, so a boolean, array or
    // object uid is returned inside its wrapper, as in {"uid":true}.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("uid"), uid}}).toJson(QJsonDocument::Compact));
}

QString plainCallbackMessage(const QString &message)
{
    QString text;
    text.reserve(qMin(message.size(), kMaxCallbackMessage));
    for (const QChar c : message) {
        const bool control = c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
                             c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
        text.append(control ? QChar(u' ') : c);
    }
    // Collapsing blanks before the length check means that removed blanks don't use up the limit;
    // it also trims both ends.
    text = text.simplified();
    if (text.size() > kMaxCallbackMessage) {
        text.truncate(kMaxCallbackMessage);
        // Never end on half of a surrogate pair.
        if (text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

QString quotaRefusalMessage(const std::optional<QDateTime> &retryAt, const QDateTime &now)
{
    const QString head = QStringLiteral("Too many sign-in attempts today.");
    if (!retryAt)
        return head + QStringLiteral(" Please try again later today.");
    const QDateTime local = retryAt->toLocalTime();
    QString when = QStringLiteral("%1:%2")
                       .arg(local.time().hour(), 2, 10, QLatin1Char('0'))
                       .arg(local.time().minute(), 2, 10, QLatin1Char('0'));
    // Calendar days between the two local dates: on a day with a clock change the two midnights
    // are 23 or 25 hours apart, which whole 24-hour periods would miscount.
    const qint64 days = now.toLocalTime().date().daysTo(local.date());
    // At 23:30 with a retry at 00:15 the next day, the difference is 1 and the text reads "00:15
    // tomorrow". A retry on the same day, or one already past, shows the time alone.
    if (days == 1) {
        when += QStringLiteral(" tomorrow");
    } else if (days > 1) {
        when += QStringLiteral(" on %1-%2-%3")
                    .arg(local.date().year())
                    .arg(local.date().month(), 2, 10, QLatin1Char('0'))
                    .arg(local.date().day(), 2, 10, QLatin1Char('0'));
    }
    return head + QStringLiteral(" Please try again after ") + when + QStringLiteral(".");
}

} // namespace kestrevan::sign_in
