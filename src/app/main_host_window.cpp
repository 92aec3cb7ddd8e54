/*
 * Implements the frameless main window: its background, its closing, and the resizing a system
 * frame would otherwise provide. Pointer events are filtered on the native window, where
 * resizeEdgesAt decides both the cursor shown and the resize a press starts. Changes of state,
 * activation and size are passed on as signals. An accepted close deletes the window.
 */
#include "app/main_host_window.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QWindow>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrevan::host {

MainHostWindow::MainHostWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_view(new QWidget(this))
{
    setWindowTitle(QStringLiteral("Kestrevan"));
    // Closing the window destroys it, and destroying it ends the application.
    setAttribute(Qt::WA_DeleteOnClose);
    // Qt fills the background before any paint of ours, so no frame ever shows another colour.
    setAutoFillBackground(true);
    // Puts the default colour into the palette, from which the automatic fill takes it.
    setBackground(m_background);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    m_view->setObjectName(QStringLiteral("engineView"));
}

void MainHostWindow::setBackground(const QColor &color)
{
    m_background = color;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
    update();
}

void MainHostWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    if (!m_painted) {
        m_painted = true;
        emit firstPainted();
    }
}

void MainHostWindow::closeEvent(QCloseEvent *event)
{
    // While closing is prevented, the window stays and the listener of closeRequested decides; a
    // later close() gets through only after setPreventClose(false).
    if (m_preventClose) {
        event->ignore();
        emit closeRequested();
        return;
    }
    event->accept();
}

void MainHostWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        // The event carries just the old state; windowState() already returns the new one.
        const auto previous = static_cast<QWindowStateChangeEvent *>(event)->oldState();
        emit windowStateChangedTo(windowState(), previous);
    } else if (event->type() == QEvent::ActivationChange) {
        emit activeChanged(isActiveWindow());
    }
    QWidget::changeEvent(event);
}

Qt::Edges MainHostWindow::resizeEdgesAt(QPoint pos) const
{
    if (isMaximized() || isFullScreen() || !rect().contains(pos))
        return {};
    // With a width of 800 and the border of 6, x from 0 to 5 is the left band and 794 to 799 the
    // right one. A point in two bands, such as (3, 3), gets both edges and so resizes from the
    // corner.
    Qt::Edges edges;
    if (pos.x() < kResizeBorder)
        edges |= Qt::LeftEdge;
    if (pos.x() >= width() - kResizeBorder)
        edges |= Qt::RightEdge;
    if (pos.y() < kResizeBorder)
        edges |= Qt::TopEdge;
    if (pos.y() >= height() - kResizeBorder)
        edges |= Qt::BottomEdge;
    return edges;
}

void MainHostWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The native window sees every pointer event before the widgets do, so the resize band
    // works above whatever content lies under it.
    if (QWindow *handle = windowHandle()) {
        // A window can be shown many times; removing the filter first keeps it installed once.
        handle->removeEventFilter(this);
        handle->installEventFilter(this);
    }
}

bool MainHostWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != windowHandle())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The cursor stays as it is during a drag, when a button is held.
        if (mouse->buttons() == Qt::NoButton)
            updateEdgeCursor(mouse->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const Qt::Edges edges = resizeEdgesAt(mouse->position().toPoint());
        // The press is swallowed only if the system took over the resize; if it refuses, the
        // content gets the press as usual.
        if (mouse->button() == Qt::LeftButton && edges && windowHandle()->startSystemResize(edges))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MainHostWindow::updateEdgeCursor(QPoint pos)
{
    const Qt::Edges edges = resizeEdgesAt(pos);
    if (!edges) {
        // Restores the cursor just once, on the way out of the band, so that moves inside the
        // content leave the cursor alone.
        if (m_edgeCursor) {
            m_edgeCursor = false;
            QWidget *under = childAt(pos);
            windowHandle()->setCursor((under ? under : this)->cursor());
        }
        return;
    }
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    Qt::CursorShape shape = horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
    if (horizontal && vertical) {
        // Top left and bottom right share the falling diagonal; the other two corners take the
        // rising one.
        const bool falling = edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge);
        shape = falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    m_edgeCursor = true;
    windowHandle()->setCursor(shape);
}

void MainHostWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    emit resized(size());
}

} // namespace kestrevan::host
