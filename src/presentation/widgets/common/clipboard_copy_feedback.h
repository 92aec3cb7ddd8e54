#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

namespace kestrevan {

class Timer;

// A copy to the clipboard with its short "copied" feedback: the flag is set by a write the
// platform took and cleared `hold` after the last one. The owner repaints on `onChange`.
class ClipboardCopyFeedback final : public QObject {
    Q_OBJECT

public:
    ClipboardCopyFeedback(std::chrono::milliseconds hold, std::function<void()> onChange, QObject *parent);

    // Puts `text` on the clipboard as plain text. A write the platform refused leaves the flag as it was.
    bool copy(const QString &text);
    bool isCopied() const { return m_copied; }

private:
    // Our child: it goes with us, so a reset due after the owner is gone never fires.
    Timer *m_reset;
    std::function<void()> m_onChange;
    bool m_copied = false;
};

} // namespace kestrevan
