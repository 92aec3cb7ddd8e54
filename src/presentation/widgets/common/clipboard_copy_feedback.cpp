#include "presentation/widgets/common/clipboard_copy_feedback.h"

#include "core/utils/timer.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kestrevan {

ClipboardCopyFeedback::ClipboardCopyFeedback(std::chrono::milliseconds hold, std::function<void()> onChange,
                                             QObject *parent)
    : QObject(parent), m_reset(new Timer(this)), m_onChange(std::move(onChange))
{
    m_reset->setSingleShot(true);
    m_reset->setInterval(hold);
    connect(m_reset, &Timer::timeout, this, [this] {
        m_copied = false;
        if (m_onChange)
            m_onChange();
    });
}

bool ClipboardCopyFeedback::copy(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text, QClipboard::Clipboard);
    if (clipboard->text(QClipboard::Clipboard) != text)
        return false;
    m_copied = true;
    m_reset->stop();
    m_reset->start();
    if (m_onChange)
        m_onChange();
    return true;
}

} // namespace kestrevan
