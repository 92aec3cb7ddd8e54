#pragma once

#include <QJsonValue>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace kestrevan {

// Texts of this many characters or more are decoded, and values this large encoded, on a
// background worker, never on the UI thread.
inline constexpr qsizetype kStaticJsonWorkerChars = 102'400;

struct StaticJsonDecoded {
    std::optional<QJsonValue> value; // any JSON value, a bare text or number included
    QString error;                   // why it did not decode, when value is absent
};

// Decodes `text`. A short text is decoded at once and `done` runs before this returns; a long
// one is decoded on a worker and `done` runs later on the context's thread, unless the context
// is destroyed first.
void decodeStaticJson(const QString &text, QObject *context,
                      std::function<void(const StaticJsonDecoded &)> done);

// Encodes `value` as compact JSON text; by `sizeHint` (the length of the text it came from) at
// once or on a worker, as decodeStaticJson does.
void encodeStaticJson(const QJsonValue &value, qsizetype sizeHint, QObject *context,
                      std::function<void(const QString &text)> done);

// Test hook: called on the thread that does each decode or encode, with the text length (decode)
// or the size hint (encode). An empty function removes it.
enum class StaticJsonWork { Decode, Encode };
using StaticJsonProbe = std::function<void(StaticJsonWork work, qsizetype size)>;
void setStaticJsonProbeForTesting(StaticJsonProbe probe);

} // namespace kestrevan
