#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace kestrevan {

// The tolerant read of the JSON files the coach writes. The coach rewrites them at any moment,
// so a missing, half-written or odd file is expected: it reads as absent, never as an error.

// Status records are a few hundred bytes; anything past these caps is not the coach's file.
inline constexpr qint64 kStatusFileMaxBytes = 256 * 1024;
// Hand-over entries carry a report or a request body, so they get more room.
inline constexpr qint64 kHandOverFileMaxBytes = 1024 * 1024;

// The object in `path`: absent when the file is missing, not a plain file (a link, a fifo, a
// device, a folder), unreadable, larger than `maxBytes`, not UTF-8, blank, not JSON, or not a
// JSON object.
std::optional<QJsonObject> readStatusJsonFile(const QString &path, qint64 maxBytes = kStatusFileMaxBytes);
// The same rules over bytes already read.
std::optional<QJsonObject> decodeStatusJson(const QByteArray &bytes);

// Field readers: a value of the wrong JSON type gives an absent field, never a failed record.
// Any JSON number.
std::optional<double> statusNumber(const QJsonValue &value);
// Any JSON number, its integral part (truncated toward zero); texts are not numbers here.
std::optional<qint64> statusInteger(const QJsonValue &value);
// Any value but null: texts as they are, numbers as decimal text ("4242", "1.5"), booleans as
// "true"/"false", lists and objects as compact JSON.
std::optional<QString> statusText(const QJsonValue &value);
// Only JSON true and false.
std::optional<bool> statusBool(const QJsonValue &value);

} // namespace kestrevan
