#pragma once

#include "core/services/coach/launch/coach_output_buffer.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <functional>

namespace kestrevan {

// One coach process's output: each decoded chunk is handed on as it arrives; whole lines go to the
// coach log (redacted) and, one at a time, to the start's status listener; the tail of each stream
// is kept for the exit.
class CoachOutputCapture {
public:
    using Line = std::function<void(const QString &line)>;

    struct Sinks {
        Line log;
        Line status; // may be empty
        std::function<void(const QString &chunk)> chunk;
    };

    explicit CoachOutputCapture(Sinks sinks) : m_sinks(std::move(sinks)) {}

    void standardOutput(const QByteArray &bytes) { receive(m_out, bytes); }
    void standardError(const QByteArray &bytes) { receive(m_err, bytes); }
    // The process exited: the lines still being written go out as they are.
    void finish();

    // A stream's tail; empty when the stream said nothing.
    QString stdoutTail() const { return tail(m_out); }
    QString stderrTail() const { return tail(m_err); }

private:
    struct Stream {
        explicit Stream(const char *name) : label(name) {}

        const char *label; // "stdout" or "stderr"
        BoundedOutputBuffer buffer;
        QStringDecoder decoder{QStringDecoder::Utf8};
        QString pendingLine; // logged once its line ends, so a secret is never cut in two
    };

    void receive(Stream &stream, const QByteArray &bytes);
    void logLines(const Stream &stream, const QString &lines) const;
    static QString tail(const Stream &stream);

    Sinks m_sinks;
    Stream m_out{"stdout"};
    Stream m_err{"stderr"};
};

} // namespace kestrevan
