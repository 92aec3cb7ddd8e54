/*
 * Splits arriving text at line feeds into a bounded queue of finished lines plus one unfinished
 * tail, which is carried from write to write because a line may span several chunks.
 */
#include "core/services/coach/launch/coach_output_buffer.h"

namespace kestrevan {

QString BoundedOutputBuffer::capped(QString line)
{
    if (line.size() > kMaxLineChars) {
        // Keeps the end of an overlong line: one of 5000 characters loses its first 904.
        line = line.right(kMaxLineChars);
        m_truncated = true;
    }
    return line;
}

void BoundedOutputBuffer::write(const QString &chunk)
{
    m_partial += chunk;
    qsizetype start = 0;
    for (qsizetype newline = m_partial.indexOf(QLatin1Char('\n')); newline >= 0;
         newline = m_partial.indexOf(QLatin1Char('\n'), start)) {
        m_lines.push_back(capped(m_partial.mid(start, newline - start)));
        start = newline + 1;
        while (m_lines.size() > size_t(kLineCap)) {
            m_lines.pop_front();
            m_truncated = true;
        }
    }
    // Capping the unfinished line too bounds memory when no line feed ever comes.
    m_partial = capped(m_partial.mid(start));
}

QString BoundedOutputBuffer::toString() const
{
    QStringList parts(m_lines.begin(), m_lines.end());
    if (!m_partial.isEmpty())
        parts.append(m_partial);
    QString text = parts.join(QLatin1Char('\n'));
    if (m_truncated)
        text.prepend(QStringLiteral("(truncated to last %1 lines)\n").arg(kLineCap));
    return text;
}

} // namespace kestrevan
