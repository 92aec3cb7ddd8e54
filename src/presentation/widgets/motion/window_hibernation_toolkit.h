#pragma once

#include "core/services/hibernation_service.h"

#include <QFuture>
#include <QPointer>

class QWidget;

namespace kestrevan {

// Hibernation's view of the UI toolkit over the main window: whether it paints, one frame on
// demand, its physical size and the renderer cache. Qt paints widgets with its raster engine,
// which keeps no GPU resource cache, so cache-size requests answer "not supported".
class WindowHibernationToolkit final : public HibernationToolkit {
public:
    explicit WindowHibernationToolkit(QWidget *window);

    // Shown and exposed: the window system lets it paint.
    bool framesEnabled() const override;
    // Paints the whole window now; `done` runs on the next turn of the event loop.
    void pumpFrame(std::function<void()> done) override;
    // The window's size in device pixels.
    std::optional<QSizeF> firstViewPhysicalSize() const override;
    void setRendererCacheBytes(qint64 bytes, std::function<void(RendererCacheAnswer, QString detail)> done) override;

    // The "imageCache" purge task: drops every decoded image the toolkit keeps for reuse.
    static QFuture<void> purgeImageCaches();

private:
    QPointer<QWidget> m_window;
};

} // namespace kestrevan
