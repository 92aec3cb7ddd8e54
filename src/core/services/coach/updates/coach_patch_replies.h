#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrevan {

// What the coach's patch endpoints answer, classified and put in words for the settings panel.

// The coach's answer to "/update_and_restart", classified.
enum class CoachUpdateReply {
    current,
    restarting,
    unauthorized,
    busy,
    unavailable,
    killSwitch,
    skipped,
    fault,
    error
};

CoachUpdateReply classifyUpdateReply(int status, const QByteArray &body);
// The member's text when `body` is a JSON object holding text there; otherwise "".
QString updateReplyField(const QByteArray &body, const QString &name);
// Whitespace runs become one space, the ends trimmed; over 160 characters: the first 157 and "...".
QString shortenReplyText(const QString &text);
QString faultMessage(const QString &fault, const QString &detail);
// The text of a reply after which the coach did not check (busy, unavailable, kill switch, skipped).
QString notCheckedMessage(CoachUpdateReply reply, const QString &reason);
// Why patch release and code build differ, when both are known and the marker (without one leading
// "v") is not the release.
std::optional<QString> coachVersionNote(const std::optional<QString> &marker,
                                        const std::optional<QString> &release);
// The kind, the shortened text when it starts with the kind, else "kind: text" (the kind alone
// when there is no text).
QString describeCoachError(const QString &kind, const QString &text);

// A reply body as a JSON object; none when it is not one.
std::optional<QJsonObject> replyJsonObject(const QByteArray &body);
bool isJsonBody(const QByteArray &body);
// Absent or null: none; a value that is not text: its text form; an empty text: none.
std::optional<QString> replyTextMember(const QJsonObject &object, const QString &name);

} // namespace kestrevan
