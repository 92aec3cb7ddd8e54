#include "app/main_host_window.h"

#include <QCloseEvent>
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
}

void MainHostWindow::closeEvent(QCloseEvent *event)
{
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
        const auto previous = static_cast<QWindowStateChangeEvent *>(event)->oldState();
        emit windowStateChangedTo(windowState(), previous);
    } else if (event->type() == QEvent::ActivationChange) {
        emit activeChanged(isActiveWindow());
    }
    QWidget::changeEvent(event);
}

void MainHostWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    emit resized(size());
}

} // namespace kestrevan::host
