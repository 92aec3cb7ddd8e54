#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kestrevan {

// One log as it goes to a worker: copies only, so the worker shares nothing with the UI thread.
struct LogRedactionInput {
    QByteArray bytes;
    QStringList secrets;
    // Game-state capture lines carry the game's auth block; its values go whatever they are.
    bool redactGameStateAuth = false;
};

// Decodes `input.bytes` as UTF-8 (malformed sequences become U+FFFD), redacts the secrets (and the
// game-state auth members when asked), encodes as UTF-8 and gzips the result. Throws
// std::runtime_error when zlib fails. Safe on any thread.
QByteArray redactAndGzipLogBytes(const LogRedactionInput &input);

// `text` with the value of every "auth" or "token" member of its JSON lines replaced by
// "[REDACTED]": a string, a bare value or a flat object.
QString redactGameStateAuthMembers(const QString &text);

// `data` as one gzip member: deflate level 6, window bits 15, memory level 8, default strategy.
QByteArray gzipBytes(const QByteArray &data);

} // namespace kestrevan
