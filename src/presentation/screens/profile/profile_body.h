#pragma once

#include <QWidget>

#include <functional>

namespace kestrevan {

class CustomButton;

// The account card: "Account", what logging out means, and "Log out", which opens the log-out
// dialog. The dialog's "Log out" closes it, then runs `logOut` (the resets and the sign-out).
class ProfileBody final : public QWidget {
    Q_OBJECT

public:
    ProfileBody(bool desktop, std::function<void()> logOut, QWidget *parent = nullptr);

    CustomButton *logOutButton() const { return m_logOut; }

    // The dialog over `context`'s window; "Go back" and a click outside only close it.
    static void showLogoutDialog(QWidget *context, std::function<void()> logOut);

private:
    CustomButton *m_logOut;
};

} // namespace kestrevan
