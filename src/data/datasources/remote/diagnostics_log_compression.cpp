/*
 * Turns raw log bytes into a redacted gzip member. redactAndGzipLogBytes() decodes first, because
 * the redaction works on text, then replaces the secrets and, when asked, the game-state auth
 * values, and compresses last. No state is kept between calls apart from a compiled pattern that
 * is only read.
 */
#include "data/datasources/remote/diagnostics_log_compression.h"

#include "core/utils/secret_redactor.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <zlib.h>

#include <stdexcept>

namespace kestrevan {

namespace {

constexpr int kLevel = 6;
constexpr int kWindowBits = 15 + 16; // 15, plus 16 for the gzip header and trailer
constexpr int kMemLevel = 8;
constexpr qsizetype kChunk = 256 * 1024;

} // namespace

QByteArray gzipBytes(const QByteArray &data)
{
    z_stream stream{};
    if (deflateInit2(&stream, kLevel, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("gzip: deflateInit2 failed");
    QByteArray out;
    out.reserve(qsizetype(deflateBound(&stream, uLong(data.size()))));
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    int status = Z_OK;
    do {
        const qsizetype before = out.size();
        // Grows by a full chunk per pass and is then cut back to what deflate wrote: with 262,000
        // of the 262,144 bytes left unused, 144 are added.
        out.resize(before + kChunk);
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + before);
        stream.avail_out = uInt(kChunk);
        status = deflate(&stream, Z_FINISH);
        out.resize(before + kChunk - qsizetype(stream.avail_out));
    } while (status == Z_OK || status == Z_BUF_ERROR);
    // Comes before the status test, so zlib's state is released on the throwing path too.
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        throw std::runtime_error("gzip: deflate failed");
    return out;
}

QString redactGameStateAuthMembers(const QString &text)
{
    // A quoted value (escapes included), a flat object, or a bare value up to its delimiter.
    static const QRegularExpression member(
        QStringLiteral(R"re("(auth|token)"\s*:\s*(?:"(?:[^"\\]|\\.)*"|\{[^{}]*\}|[^,}\]\s]+))re"));
    QString out = text;
    // The name is kept and the value becomes a string whatever it was: "auth": {"token":"x"} turns
    // into "auth":"[REDACTED]".
    out.replace(member, QStringLiteral("\"\\1\":\"") + QLatin1String(SecretRedactor::kReplacement) +
                            QStringLiteral("\""));
    return out;
}

QByteArray redactAndGzipLogBytes(const LogRedactionInput &input)
{
    QStringDecoder decode(QStringDecoder::Utf8); // replaces malformed sequences by default
    QString text = decode(input.bytes);
    text = SecretRedactor::redact(text, input.secrets);
    if (input.redactGameStateAuth)
        text = redactGameStateAuthMembers(text);
    return gzipBytes(text.toUtf8());
}

} // namespace kestrevan
