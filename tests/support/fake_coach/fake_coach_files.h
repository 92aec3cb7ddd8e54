#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace kestrevan::test {

// Names the fake coach and its readers (FakeCoachBundle) agree on, inside the runtime directory.
namespace fake_coach_files {
inline constexpr char kRecordFolder[] = "fake_coach";           // everything the fake records
inline constexpr char kEnvironment[] = "fake_coach/environment.json";
inline constexpr char kRequests[] = "fake_coach/requests";       // one file per control request, numbered
inline constexpr char kCommands[] = "fake_coach/commands";       // webhook posts the test asks for
inline constexpr char kWebhookResults[] = "fake_coach/webhooks"; // one result per command, same name
// Answers a test scripts: {"<METHOD> <path>": {"status", "body" (text), "headers" {name: value},
// "stall" (answer nothing)}}; read at each request, ahead of the fake's own endpoints.
inline constexpr char kAnswers[] = "fake_coach/answers.json";
} // namespace fake_coach_files

// Writes `content` to `path` through a temp sibling renamed over it, mode 0600, creating parent
// folders, so a reader never sees half a file. False when it could not.
bool writeFileAtomically(const QString &path, const QByteArray &content);
bool writeJsonAtomically(const QString &path, const QJsonObject &object);

// Constant time in the length of `expected`; an empty `expected` never matches.
bool tokensMatch(const QByteArray &given, const QByteArray &expected);

} // namespace kestrevan::test
