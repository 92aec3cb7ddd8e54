#pragma once

#include <QString>
#include <QStringList>

#include <deque>

namespace kestrevan {

// The tail of one output stream of the coach, for the exit report: at most 500 complete lines of
// at most 4096 characters each, plus the line still being written. Everything else is only in the
// coach log.
class BoundedOutputBuffer {
public:
    static constexpr int kLineCap = 500;
    static constexpr qsizetype kMaxLineChars = 4096;

    void write(const QString &chunk);

    bool isNotEmpty() const { return !m_lines.empty() || !m_partial.isEmpty(); }
    bool truncated() const { return m_truncated; }

    // The queued lines and the partial one joined by "\n"; after any cut, prefixed with
    // "(truncated to last 500 lines)" and a line break.
    QString toString() const;

private:
    QString capped(QString line);

    std::deque<QString> m_lines;
    QString m_partial;
    bool m_truncated = false;
};

} // namespace kestrevan
