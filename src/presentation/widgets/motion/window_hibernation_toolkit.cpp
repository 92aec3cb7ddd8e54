/*
 * Answers hibernation's questions about one window through plain QWidget and QWindow calls. The
 * window is held by a QPointer, so after its destruction there are no frames and no size, yet
 * pumpFrame still posts its answer.
 */
#include "presentation/widgets/motion/window_hibernation_toolkit.h"

#include <QCoreApplication>
#include <QPixmapCache>
#include <QWidget>
#include <QWindow>

namespace kestrevan {

WindowHibernationToolkit::WindowHibernationToolkit(QWidget *window) : m_window(window) {}

bool WindowHibernationToolkit::framesEnabled() const
{
    if (!m_window || !m_window->isVisible())
        return false;
    // The native handle is null until the window has been created on the platform.
    const QWindow *handle = m_window->windowHandle();
    return handle && handle->isExposed();
}

void WindowHibernationToolkit::pumpFrame(std::function<void()> done)
{
    if (m_window)
        m_window->repaint();
    // The application object outlives the window: the answer always comes.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(done), Qt::QueuedConnection);
}

std::optional<QSizeF> WindowHibernationToolkit::firstViewPhysicalSize() const
{
    if (!m_window)
        return std::nullopt;
    // A window of 800 × 600 at ratio 1.5 reports 1200 × 900.
    const qreal ratio = m_window->devicePixelRatioF();
    return QSizeF(m_window->width() * ratio, m_window->height() * ratio);
}

void WindowHibernationToolkit::setRendererCacheBytes(qint64, std::function<void(RendererCacheAnswer, QString)> done)
{
    // Runs before this method returns, unlike the queued answer of pumpFrame.
    done(RendererCacheAnswer::NotSupported, QStringLiteral("the raster paint engine keeps no GPU resource cache"));
}

QFuture<void> WindowHibernationToolkit::purgeImageCaches()
{
    // Qt keeps its decoded pixmaps, live ones included, in this one cache.
    QPixmapCache::clear();
    // The clearing is already done, so the future is finished when returned.
    return QtFuture::makeReadyFuture();
}

} // namespace kestrevan
