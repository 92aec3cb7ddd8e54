/*
 * Turns the coach's raw HTTP answers into enum values and short sentences for the settings panel.
 * Bodies are parsed by one strict helper that accepts JSON objects, and the classifier and field
 * reader both build on it. The message builders pass outside text through one shortening step, so
 * a long reply cannot flood a line. The functions keep no state between calls, and bad input gives
 * an empty value or the error reply, not an exception.
 */
#include "core/services/coach/updates/coach_patch_replies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace kestrevan {

std::optional<QJsonObject> replyJsonObject(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Looser than replyJsonObject: a top-level array such as [] passes here but yields nothing there.
bool isJsonBody(const QByteArray &body)
{
    QJsonParseError error{};
    QJsonDocument::fromJson(body, &error);
    return error.error == QJsonParseError::NoError;
}

std::optional<QString> replyTextMember(const QJsonObject &object, const QString &name)
{
    const QJsonValue value = object.value(name);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    QString text;
    // Numbers are written with 17 significant digits, enough to restore the same double: 3 gives
    // "3", while 0.1 gives "0.10000000000000001". Arrays and objects become compact JSON.
    if (value.isString())
        text = value.toString();
    else if (value.isBool())
        text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    else if (value.isDouble())
        text = QString::number(value.toDouble(), 'g', 17);
    else
        text = QString::fromUtf8(
            QJsonDocument(value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject()))
                .toJson(QJsonDocument::Compact));
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// The HTTP status is judged first, so a 429 is busy whatever its body says. The body counts only
// on a 200, and a missing, non-text or unknown "status" ends as error.
CoachUpdateReply classifyUpdateReply(int status, const QByteArray &body)
{
    if (status == 401 || status == 403)
        return CoachUpdateReply::unauthorized;
    if (status == 429)
        return CoachUpdateReply::busy;
    if (status != 200)
        return CoachUpdateReply::error;
    const std::optional<QJsonObject> object = replyJsonObject(body);
    if (!object)
        return CoachUpdateReply::error;
    const QJsonValue statusValue = object->value(QStringLiteral("status"));
    const QString text = statusValue.isString() ? statusValue.toString() : QString();
    if (text == QLatin1String("restarting"))
        return CoachUpdateReply::restarting;
    if (text == QLatin1String("busy"))
        return CoachUpdateReply::busy;
    if (text == QLatin1String("unavailable"))
        return CoachUpdateReply::unavailable;
    if (text == QLatin1String("kill_switch"))
        return CoachUpdateReply::killSwitch;
    if (text == QLatin1String("skipped"))
        return CoachUpdateReply::skipped;
    if (text == QLatin1String("fault"))
        return CoachUpdateReply::fault;
    if (text == QLatin1String("current")) {
        // "current" is believed only when nothing is listed as updated: an absent member or []
        // passes, but ["a"] or null contradicts it and falls through to error.
        const QJsonValue updated = object->value(QStringLiteral("updated"));
        if (updated.isUndefined() || (updated.isArray() && updated.toArray().isEmpty()))
            return CoachUpdateReply::current;
    }
    return CoachUpdateReply::error;
}

// Stricter than replyTextMember: a number or object here gives "", not its text form.
QString updateReplyField(const QByteArray &body, const QString &name)
{
    const std::optional<QJsonObject> object = replyJsonObject(body);
    if (!object)
        return {};
    const QJsonValue value = object->value(name);
    return value.isString() ? value.toString() : QString();
}

QString shortenReplyText(const QString &text)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    QString out = text;
    out.replace(whitespace, QStringLiteral(" "));
    out = out.trimmed();
    // The cut keeps the limit exact: 200 characters become 157 plus three dots, 160 in all, while
    // a text of exactly 160 stays whole.
    if (out.size() > 160)
        out = out.left(157) + QStringLiteral("...");
    return out;
}

// Either part may be empty: "x" with "d" gives "Patch check failed: x (d)", and an empty fault
// with "d" gives "Patch check failed (d)".
QString faultMessage(const QString &fault, const QString &detail)
{
    const QString shortFault = shortenReplyText(fault);
    QString head = shortFault.isEmpty() ? QStringLiteral("Patch check failed")
                                        : QStringLiteral("Patch check failed: ") + shortFault;
    const QString shortDetail = shortenReplyText(detail);
    if (!shortDetail.isEmpty())
        head += QStringLiteral(" (") + shortDetail + QLatin1Char(')');
    return head;
}

// The reason is used for skipped alone; the other replies have fixed sentences.
QString notCheckedMessage(CoachUpdateReply reply, const QString &reason)
{
    switch (reply) {
    case CoachUpdateReply::busy:
        return QStringLiteral("The coach is busy with another update. Try again in a minute.");
    case CoachUpdateReply::unavailable:
        return QStringLiteral("Couldn't reach the patch server. Check your connection and try again.");
    case CoachUpdateReply::killSwitch:
        return QStringLiteral(
            "Coach patches are paused right now. The coach will pick up the latest patch on a later launch.");
    case CoachUpdateReply::skipped: {
        const QString shortReason = shortenReplyText(reason);
        if (shortReason.isEmpty())
            return QStringLiteral("The coach skipped the patch check.");
        return QStringLiteral("The coach skipped the patch check (") + shortReason + QStringLiteral(").");
    }
    default:
        return QStringLiteral("The coach could not check for patches right now.");
    }
}

std::optional<QString> coachVersionNote(const std::optional<QString> &marker,
                                        const std::optional<QString> &release)
{
    if (!marker || !release || marker->isEmpty() || release->isEmpty())
        return std::nullopt;
    // Only the marker loses a "v": "v12" against "12" gives no note, "v12" against "13" does.
    const QString bare = marker->startsWith(QLatin1Char('v')) ? marker->mid(1) : *marker;
    if (bare == *release)
        return std::nullopt;
    return QStringLiteral(
        "Patch release counts patches published on this channel; code build is the coach code's "
        "own marker. They are numbered separately.");
}

QString describeCoachError(const QString &kind, const QString &text)
{
    const QString shortText = shortenReplyText(text);
    if (shortText.isEmpty())
        return kind;
    // Avoids saying the kind twice: "timeout" with "timeout after 5s" stays "timeout after 5s",
    // while "timeout" with "no answer" becomes "timeout: no answer".
    if (shortText.startsWith(kind))
        return shortText;
    return kind + QStringLiteral(": ") + shortText;
}

} // namespace kestrevan
