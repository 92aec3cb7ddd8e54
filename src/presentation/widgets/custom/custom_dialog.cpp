#include "presentation/widgets/custom/custom_dialog.h"

#include "core/theme/app_theme.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/svg_icon.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace kestrevan {

namespace {

DsDialogFrameOptions frameOptions(DsDialogBody *body, QWidget *closeButton)
{
    const CustomDialogTheme &theme = AppTheme::darkTheme()->customDialog();
    DsDialogFrameOptions o;
    o.body = body;
    o.width = theme.width;
    o.padding = QMarginsF(theme.paddingHorizontal, theme.paddingVertical, theme.paddingHorizontal,
                          theme.paddingVertical);
    o.closeButton = closeButton;
    o.closeTop = theme.closeTop;
    o.closeRight = theme.closeRight;
    return o;
}

DsDialogFrameOptions customFrame(CustomDialogOptions &o)
{
    auto *close = new DialogCloseButton(AppTheme::darkTheme()->customDialog().closeButtonPadding);
    QObject::connect(close, &DialogCloseButton::pressed, close, [close] { closeDialogOf(close); });
    DsDialogBodyOptions body;
    body.leading = o.image;
    body.extraTitleGap = o.extraTitleGap;
    body.title = o.title;
    body.description = o.description;
    body.actions = o.actions;
    body.descriptionStyle = o.descriptionStyle;
    body.reserveCloseSpace = true;
    return frameOptions(new DsDialogBody(std::move(body)), close);
}

DsDialogFrameOptions nonDismissibleFrame(NonDismissibleDialogOptions &o)
{
    DsDialogBodyOptions body;
    body.leading = o.icon;
    body.title = o.title;
    body.description = o.description;
    body.content = o.content;
    body.actions = o.actions;
    return frameOptions(new DsDialogBody(std::move(body)), nullptr);
}

} // namespace

DialogCloseButton::DialogCloseButton(double padding, QWidget *parent) : QWidget(parent), m_padding(padding)
{
    setObjectName(QStringLiteral("dialog-close-button"));
    setToolTip(QStringLiteral("Close"));
    setAccessibleName(QStringLiteral("Close"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize DialogCloseButton::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(kIconSize + 2 * m_padding));
    return QSize(side, side);
}

void DialogCloseButton::press()
{
    emit pressed();
}

void DialogCloseButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(kHoverColor));
        painter.drawEllipse(QRectF(rect()));
    }
    const QRectF icon((width() - kIconSize) / 2.0, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    if (SvgIcon::paint(painter, icon, kIconPath, kIconColor))
        return;
    // Without the icon asset, the same cross drawn by hand.
    painter.setPen(QPen(QColor::fromRgba(kIconColor), 1.75, Qt::SolidLine, Qt::RoundCap));
    const QRectF cross = icon.adjusted(6, 6, -6, -6);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
}

void DialogCloseButton::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    update();
}

void DialogCloseButton::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    update();
}

void DialogCloseButton::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void DialogCloseButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        press();
}

void DialogCloseButton::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        !event->isAutoRepeat()) {
        event->accept();
        press();
        return;
    }
    QWidget::keyPressEvent(event);
}

CustomDialog::CustomDialog(CustomDialogOptions options, QWidget *parent)
    : DsDialogFrame(customFrame(options), parent)
{
    setObjectName(QStringLiteral("custom-dialog"));
}

QFuture<QVariant> CustomDialog::show(QWidget *context, CustomDialog *dialog)
{
    return DialogRoute::open(context, dialog, {DialogRoute::kDefaultBarrier, true});
}

NonDismissibleDialog::NonDismissibleDialog(NonDismissibleDialogOptions options, QWidget *parent)
    : DsDialogFrame(nonDismissibleFrame(options), parent)
{
    setObjectName(QStringLiteral("non-dismissible-dialog"));
}

QFuture<QVariant> NonDismissibleDialog::show(QWidget *context, QWidget *dialog)
{
    return DialogRoute::open(context, dialog, {kBarrierColor, false});
}

bool closeDialogOf(const QWidget *widget, const QVariant &result)
{
    DialogRoute *route = DialogRoute::of(widget);
    if (!route)
        return false;
    route->close(result);
    return true;
}

} // namespace kestrevan
