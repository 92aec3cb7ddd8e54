#include "presentation/widgets/custom/custom_dialog.h"

#include "core/theme/app_theme.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/svg_icon.h"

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
    QObject::connect(close, &DialogCloseButton::activated, close, [close] { closeDialogOf(close); });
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

PressableSurfaceParams inertButtonSurface()
{
    // The hover circle is the button's feedback; the surface adds none.
    PressableSurfaceParams params;
    params.enabled = false;
    return params;
}

} // namespace

DialogCloseButton::DialogCloseButton(double padding, QWidget *parent)
    : PressableWidget(inertButtonSurface(), parent), m_padding(padding)
{
    const CustomDialogTheme &theme = AppTheme::darkTheme()->customDialog();
    m_iconColor = theme.closeIconColor;
    m_hoverColor = theme.closeHoverColor;
    setObjectName(QStringLiteral("dialog-close-button"));
    setToolTip(QStringLiteral("Close"));
    setAccessibleName(QStringLiteral("Close"));
}

QSize DialogCloseButton::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(zoomed(kIconSize + 2 * m_padding)));
    return QSize(side, side);
}

void DialogCloseButton::statesChanged(WidgetStates)
{
    update(); // the circle follows the pointer at once
}

void DialogCloseButton::paintContent(QPainter &painter, const QRectF &rect)
{
    if (isHovered()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(m_hoverColor));
        painter.drawEllipse(rect);
    }
    const double side = zoomed(kIconSize);
    const QRectF icon(rect.left() + (rect.width() - side) / 2.0, rect.top() + (rect.height() - side) / 2.0, side,
                      side);
    if (SvgIcon::paint(painter, icon, kIconPath, m_iconColor))
        return;
    // Without the icon asset, the same cross drawn by hand.
    painter.setPen(QPen(QColor::fromRgba(m_iconColor), zoomed(1.75), Qt::SolidLine, Qt::RoundCap));
    const double inset = zoomed(6);
    const QRectF cross = icon.adjusted(inset, inset, -inset, -inset);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
}

CustomDialog::CustomDialog(CustomDialogOptions options, QWidget *parent)
    : DsDialogFrame(customFrame(options), parent)
{
    setObjectName(QStringLiteral("custom-dialog"));
}

QFuture<QVariant> CustomDialog::show(QWidget *context, CustomDialog *dialog)
{
    return DialogRoute::open(context, dialog, {AppTheme::darkTheme()->customDialog().barrierColor, true});
}

NonDismissibleDialog::NonDismissibleDialog(NonDismissibleDialogOptions options, QWidget *parent)
    : DsDialogFrame(nonDismissibleFrame(options), parent)
{
    setObjectName(QStringLiteral("non-dismissible-dialog"));
}

QFuture<QVariant> NonDismissibleDialog::show(QWidget *context, QWidget *dialog)
{
    return DialogRoute::open(context, dialog,
                             {AppTheme::darkTheme()->customDialog().blockingBarrierColor, false});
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
