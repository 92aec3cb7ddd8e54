#include "core/services/coach/launch/coach_output_capture.h"

#include "core/utils/secret_redactor.h"

#include <utility>

namespace kestrevan {

void CoachOutputCapture::receive(Stream &stream, const QByteArray &bytes)
{
    const QString chunk = stream.decoder.decode(bytes);
    stream.buffer.write(chunk);
    if (m_sinks.chunk)
        m_sinks.chunk(chunk);

    // Whole lines go to the log; a line still being written waits, unless it grew past the cap.
    stream.pendingLine += chunk;
    qsizetype end = stream.pendingLine.lastIndexOf(QLatin1Char('\n')) + 1;
    if (stream.pendingLine.size() - end > BoundedOutputBuffer::kMaxLineChars)
        end = stream.pendingLine.size();
    if (end == 0)
        return;
    const QString lines = stream.pendingLine.left(end);
    stream.pendingLine.remove(0, end);
    logLines(stream, lines);
}

void CoachOutputCapture::finish()
{
    for (Stream *stream : {&m_out, &m_err})
        logLines(*stream, std::exchange(stream->pendingLine, {}));
}

void CoachOutputCapture::logLines(const Stream &stream, const QString &lines) const
{
    if (lines.isEmpty())
        return;
    const QString redacted = SecretRedactor::redact(lines);
    m_sinks.log(QStringLiteral("Backend %1: ").arg(QLatin1String(stream.label)) + redacted);
    if (!m_sinks.status)
        return;
    // A read can carry several lines; listeners get them one at a time.
    for (const QStringView line : QStringView(redacted).split(QLatin1Char('\n'))) {
        const QStringView trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            m_sinks.status(trimmed.toString());
    }
}

QString CoachOutputCapture::tail(const Stream &stream)
{
    return stream.buffer.isNotEmpty() ? stream.buffer.toString() : QString();
}

} // namespace kestrevan
