/*
 * Shows an information icon whose message appears as a tooltip and, on activation, in a dialog.
 * Activation goes through `openDialog`, which other code can also call directly to learn when the
 * dialog closes.
 */
#include "presentation/screens/settings/coach_callouts/widget/info_hint.h"

#include "core/theme/app_theme.h"
#include "core/theme/callout_styles.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_text_button.h"
#include "presentation/screens/settings/widget/settings_dialog.h"
#include "presentation/widgets/coach_callouts/callout_icon.h"
#include "presentation/widgets/custom/dialog_route.h"

#include <QPainter>

#include <cmath>

namespace kestrevan {

InfoHint::InfoHint(QString message, QWidget *parent)
    : PressableWidget({}, parent), m_message(std::move(message))
{
    setObjectName(QStringLiteral("info-hint"));
    setToolTip(m_message);
    setAccessibleName(m_message);
    setCursor(Qt::PointingHandCursor);
}

QSize InfoHint::sizeHint() const
{
    // Rounded up so that a fractional icon size would still fit: 14 stays 14, while 14.5 would
    // give 15.
    const int side = static_cast<int>(std::ceil(kIconSize));
    return {side, side};
}

void InfoHint::paintContent(QPainter &painter, const QRectF &rect)
{
    CalloutIcon::paint(painter, rect, callout_icons::infoOutline, calloutStyle().hintIcon);
}

void InfoHint::onActivated()
{
    // The returned future is dropped, since a click needs no answer from the dialog.
    openDialog();
}

QFuture<QVariant> InfoHint::openDialog()
{
    // The closer may be local because the button's action keeps the shared slot alive. It carries
    // the default, invalid result, so the future tells only that the dialog closed.
    const CalloutDialogCloser closer;
    CustomButton *gotIt = closer.bind(calloutTextButton(kGotIt, closer.action(), false, ButtonSize::Medium));
    gotIt->setObjectName(QStringLiteral("info-hint-got-it"));

    SettingsDialogOptions options;
    options.body = m_message;
    options.actions = {gotIt};
    auto *dialog = new SettingsDialog(options);
    dialog->setObjectName(QStringLiteral("info-hint-dialog"));
    DialogRoute::Options route;
    route.barrierColor = AppTheme::darkTheme()->customDialog().barrierColor;
    return DialogRoute::open(this, dialog, route);
}

} // namespace kestrevan
