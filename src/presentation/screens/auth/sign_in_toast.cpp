/*
 * Shows a short message near the bottom of a window, over its other contents, and removes it after
 * a set time. Callers go through present, which retires the window's current toast before making a
 * new one. The toast is a direct child of the window and watches its resize events to stay
 * centred.
 */
#include "presentation/screens/auth/sign_in_toast.h"

#include "core/theme/ds_type.h"
#include "core/theme/onboarding_styles.h"
#include "core/theme/ui_scale.h"
#include "core/utils/timer.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>
#include <QPainterPath>
#include <QTextLayout>

namespace kestrevan {

namespace {

TextStyle toastStyle()
{
    return DsType::body().withColor(signInToastStyle().text);
}

// The height of 10000 is only generous room, so that wrapping depends on the width and the result
// is the size the text needs.
QRectF textBounds(const QString &message, double width)
{
    const QFontMetricsF metrics(toastStyle().font());
    return metrics.boundingRect(QRectF(0, 0, width, 10000), Qt::TextWordWrap, message);
}

} // namespace

SignInToast::SignInToast(const QString &message, QWidget *window) : QWidget(window), m_message(message)
{
    setObjectName(QStringLiteral("sign-in-toast"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    window->installEventFilter(this);
    place();
    raise();
    show();
    Timer::singleShot(kDuration, this, [this] { deleteLater(); });
}

SignInToast *SignInToast::present(QWidget *context, const QString &message)
{
    QWidget *window = context ? context->window() : nullptr;
    if (!window)
        return nullptr;
    if (SignInToast *current = shownIn(window)) {
        current->hide();
        current->deleteLater();
        // Deletion is deferred, so the old toast is still a child of the window for now. Without
        // its name, shownIn no longer finds it and returns the new one.
        current->setObjectName(QString());
    }
    return new SignInToast(message, window);
}

SignInToast *SignInToast::shownIn(const QWidget *context)
{
    const QWidget *window = context ? context->window() : nullptr;
    return window ? window->findChild<SignInToast *>(QStringLiteral("sign-in-toast"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

QSize SignInToast::sizeHint() const
{
    const double available = parentWidget() ? parentWidget()->width() - 2 * zoomed(kBottomMargin) : zoomed(kMaxWidth);
    // The text gets the smaller of the maximum and the window's free width, less the padding, but
    // at least 40 so that a very narrow window still leaves room to wrap.
    const double textWidth = qMax(40.0, qMin(zoomed(kMaxWidth), available) - 2 * zoomed(kPaddingH));
    const QRectF text = textBounds(m_message, textWidth);
    return {qCeil(text.width() + 2 * zoomed(kPaddingH)), qCeil(text.height() + 2 * zoomed(kPaddingV))};
}

void SignInToast::place()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    const QSize size = sizeHint();
    setGeometry((window->width() - size.width()) / 2, window->height() - size.height() - zoomedPx(kBottomMargin),
                size.width(), size.height());
}

bool SignInToast::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void SignInToast::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), zoomed(4), zoomed(4));
    painter.fillPath(box, QColor::fromRgba(signInToastStyle().fill));
    painter.setFont(toastStyle().font());
    painter.setPen(QColor::fromRgba(signInToastStyle().text));
    // Uses the same font, padding and word wrap as sizeHint, so the lines break as they were
    // measured.
    painter.drawText(QRectF(rect()).adjusted(zoomed(kPaddingH), zoomed(kPaddingV), -zoomed(kPaddingH), -zoomed(kPaddingV)),
                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, m_message);
}

} // namespace kestrevan
