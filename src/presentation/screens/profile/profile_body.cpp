/*
 * Builds the account row with its log-out button, and the dialog that asks for confirmation.
 * Pressing the row's button only opens the dialog; the session callback handed to the constructor
 * travels through it and runs from the confirm button alone. The dialog needs nothing from the
 * body but a context widget.
 */
#include "presentation/screens/profile/profile_body.h"

#include "core/theme/color_tokens.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/custom_dialog.h"

#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace kestrevan {

ProfileBody::ProfileBody(bool desktop, std::function<void()> logOut, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("profile-body"));
    // The button's callback holds a guarded pointer, which turns null when the body is destroyed,
    // so a late call does nothing.
    QPointer<ProfileBody> self(this);
    m_logOut = CustomButton::outlined(
        [self, logOut] {
            if (self)
                showLogoutDialog(self, logOut);
        },
        {.text = QStringLiteral("Log out"), .size = desktop ? ButtonSize::Medium : ButtonSize::Small});
    m_logOut->setObjectName(QStringLiteral("profile-log-out"));
    auto *row = new SettingsRow({.title = QStringLiteral("Account"),
                                 .subtitle = QStringLiteral("You’re signed in on this device. Log out to end your "
                                                            "session; your data stays safe."),
                                 .trailing = m_logOut});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row);
}

void ProfileBody::showLogoutDialog(QWidget *context, std::function<void()> logOut)
{
    // The actions close the dialog they sit in; it exists once both are made.
    auto dialog = std::make_shared<QPointer<QWidget>>();
    // Both buttons share one holder that is still empty here and is filled once the frame exists;
    // capturing a plain pointer now would keep the null.
    auto *goBack = new CustomButton({.text = QStringLiteral("Go back"),
                                     .onPressed = [dialog] { closeDialogOf(*dialog, {}); },
                                     .variant = ButtonVariant::Text});
    auto *confirm = new CustomButton({.text = QStringLiteral("Log out"),
                                      .onPressed =
                                          [dialog, logOut] {
                                              // The dialog is told to close before logOut runs, so
                                              // a callback that replaces the screen comes after
                                              // that request. With no callback, confirming just
                                              // closes.
                                              closeDialogOf(*dialog, {});
                                              if (logOut)
                                                  logOut();
                                          },
                                      .variant = ButtonVariant::Filled,
                                      .backgroundColor = tokens::danger,
                                      .textColor = tokens::inkOnLight});
    goBack->setObjectName(QStringLiteral("profile-log-out.go-back"));
    confirm->setObjectName(QStringLiteral("profile-log-out.confirm"));
    auto *frame = new CustomDialog({.title = QStringLiteral("Log out of Kestrevan?"),
                                    .description = QStringLiteral("You’ll be signed out on this device. Progress is "
                                                                  "saved; sign in again anytime."),
                                    .actions = {goBack, confirm}});
    frame->setObjectName(QStringLiteral("profile-log-out.dialog"));
    *dialog = frame;
    // Shown last, when the holder is filled, so either button finds the dialog to close.
    CustomDialog::show(context, frame);
}

} // namespace kestrevan
