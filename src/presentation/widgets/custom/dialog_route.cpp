/*
 * Shows a dialog over its window behind a barrier and delivers the answer through a future. open
 * creates the route as a child of the window; the route takes the dialog as its own child, covers
 * the window and follows its size. Dismissal by barrier tap, back button or key goes through
 * maybePop, which respects the dismissible option, while close ends the route regardless. m_closed
 * guards the promise, so it is completed once, either by close or by the destructor.
 */
#include "presentation/widgets/custom/dialog_route.h"

#include "core/theme/ui_scale.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPromise>

#include <algorithm>

namespace kestrevan {

// Takes ownership of the dialog in both outcomes: it is deleted when there is no window to show it
// in, otherwise the route becomes its parent. The caller always gets a future that has been
// started.
QFuture<QVariant> DialogRoute::open(QWidget *context, QWidget *dialog, Options options)
{
    QWidget *host = context ? context->window() : nullptr;
    if (!host || !dialog) {
        // Nothing to show it in: a route that is closed at once.
        delete dialog;
        QPromise<QVariant> promise;
        promise.start();
        promise.addResult(QVariant());
        promise.finish();
        return promise.future();
    }
    auto *route = new DialogRoute(host, dialog, options);
    return route->m_promise->future();
}

DialogRoute *DialogRoute::of(const QWidget *widget)
{
    // The search starts at the parent, so a route passed in does not find itself.
    for (QObject *o = widget ? widget->parent() : nullptr; o; o = o->parent()) {
        if (auto *route = qobject_cast<DialogRoute *>(o))
            return route;
    }
    return nullptr;
}

DialogRoute::DialogRoute(QWidget *host, QWidget *dialog, Options options)
    : QWidget(host), m_dialog(dialog), m_options(options), m_promise(std::make_shared<QPromise<QVariant>>())
{
    setObjectName(QStringLiteral("dialog-route"));
    setFocusPolicy(Qt::StrongFocus);
    m_promise->start();
    dialog->setParent(this);
    host->installEventFilter(this);
    // Placed before being shown, so the first frame already has the dialog centred.
    place();
    show();
    raise();
    dialog->show();
    // Keys reach the route only while it or something inside it holds focus.
    setFocus(Qt::OtherFocusReason);
}

DialogRoute::~DialogRoute()
{
    // Torn down without an answer (the window went away): complete the future empty.
    if (!m_closed) {
        m_closed = true;
        m_promise->addResult(QVariant());
        m_promise->finish();
    }
}

void DialogRoute::close(const QVariant &result)
{
    if (m_closed)
        return;
    // Set before the promise is finished and the signal sent, since code reacting to either may
    // call close again.
    m_closed = true;
    if (QWidget *host = parentWidget())
        host->removeEventFilter(this);
    m_promise->addResult(result);
    m_promise->finish();
    hide();
    emit closed(result);
    // Deferred, because close may be running inside an event handler of this route or of a widget
    // in the dialog.
    deleteLater();
}

// Returns whether this call closed the route.
bool DialogRoute::maybePop()
{
    if (!m_options.dismissible || m_closed)
        return false;
    close();
    return true;
}

void DialogRoute::place()
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    setGeometry(host->rect());
    if (!m_dialog)
        return;
    const int maxWidth = std::max(0, width() - 2 * zoomedPx(kInsetHorizontal));
    const int maxHeight = std::max(0, height() - 2 * zoomedPx(kInsetVertical));
    const QSize hint = m_dialog->sizeHint();
    const int w = std::min(hint.width(), maxWidth);
    // The height is asked for after the width is capped, as a narrower dialog may need to be
    // taller. A 400 px dialog in a 1000 px route stands at x = 300.
    const int h =
        std::min(m_dialog->hasHeightForWidth() ? m_dialog->heightForWidth(w) : hint.height(), maxHeight);
    m_dialog->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

void DialogRoute::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(m_options.barrierColor));
}

void DialogRoute::mousePressEvent(QMouseEvent *event)
{
    // Every press that reaches the route stops here; it never reaches the page below.
    event->accept();
    // A press the dialog's widgets leave unaccepted also arrives here, so the position decides. A
    // drag that starts in the dialog and ends outside does not dismiss it.
    m_pressOnBarrier = !(m_dialog && m_dialog->geometry().contains(event->position().toPoint()));
}

void DialogRoute::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::BackButton) {
        maybePop();
        return;
    }
    // A tap on the barrier: pressed and released outside the dialog.
    const bool onBarrier = !(m_dialog && m_dialog->geometry().contains(event->position().toPoint()));
    if (event->button() == Qt::LeftButton && m_pressOnBarrier && onBarrier)
        maybePop();
    m_pressOnBarrier = false;
}

void DialogRoute::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        // Accepted even when the route is not dismissible, so the key does not travel on to the
        // window below.
        event->accept();
        maybePop();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool DialogRoute::focusNextPrevChild(bool next)
{
    // Tab cycles inside the dialog; focus never wanders to the page below.
    QList<QWidget *> chain;
    // The focus chain is a ring through the whole window, so the walk ends on coming back to the
    // route and keeps just its own visible, enabled Tab stops.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain.append(w);
    }
    // Returning true without moving focus keeps Tab from leaving the route.
    if (chain.isEmpty())
        return true;
    const qsizetype at = chain.indexOf(QApplication::focusWidget());
    qsizetype target = 0;
    // Wraps at both ends: with three stops, going back from 0 gives (0 - 1 + 3) % 3 = 2. When
    // focus is on none of them, Tab takes the first and Backtab the last.
    if (at >= 0)
        target = next ? (at + 1) % chain.size() : (at - 1 + chain.size()) % chain.size();
    else
        target = next ? 0 : chain.size() - 1;
    chain[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool DialogRoute::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

bool DialogRoute::event(QEvent *event)
{
    // The dialog's size hint may have changed, so it is measured and centred again.
    if (event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::event(event);
}

} // namespace kestrevan
