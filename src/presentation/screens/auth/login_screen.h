#pragma once

#include "presentation/screens/auth/sign_in_services.h"

#include <QPointer>
#include <QWidget>

#include <chrono>

class QVBoxLayout;

namespace kestrevan {

class CrossFadeSwitcher;
class CustomButton;
class DisplayText;
class EmptyState;
class SignInPanel;

// "/login": the Steam sign-in. It renders the sign-in provider on every change: an empty page
// while a signed-in user moves on, the "not enough ranked games" view when restricted, otherwise
// the Steam sign-in in its panel under the reduced app bar.
class LoginScreen final : public QWidget {
    Q_OBJECT

public:
    enum class View { Empty, Restricted, SignIn };

    static inline const QString kSteamLogo = QStringLiteral(":/assets/icons/steam-seeklogo.png");
    static constexpr double kSteamLogoSize = 20;
    static constexpr double kActionsGap = 32;
    static constexpr std::chrono::milliseconds kErrorFade{220};
    static inline const QString kFallbackError = QStringLiteral("Sign in did not finish. Try again.");
    static inline const QString kLinkCopied = QStringLiteral("Link copied. Paste it into your browser.");
    static inline const QString kRestrictedTitle = QStringLiteral("Not enough ranked games yet");
    static inline const QString kRestrictedBody =
        QStringLiteral("You need to play at least 100 hours of Dota 2 ranked matches before Kestrevan can "
                       "generate your performance profile.");

    explicit LoginScreen(SignInServices services, QWidget *parent = nullptr);
    ~LoginScreen() override;

    View view() const { return m_view; }
    // Set once "Copy link" was used; never reset while the screen lives.
    bool linkCopied() const { return m_linkCopied; }

    // The parts of the sign-in view (none in the other views).
    CustomButton *signInButton() const;
    CustomButton *cancelButton() const;
    CustomButton *manualAuthLink() const;
    CustomButton *createAccountButton() const;
    CrossFadeSwitcher *errorArea() const;
    // The error area's current parts; none when it shows nothing.
    DisplayText *errorText() const;
    CustomButton *copyLinkButton() const;
    DisplayText *linkCopiedText() const;
    EmptyState *restrictedView() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void buildView(View view);
    QWidget *buildSignIn();
    void updateSignIn();
    void updateErrorArea();
    void copyLink();

    SignInServices m_services;
    View m_view = View::SignIn;
    bool m_built = false;
    bool m_linkCopied = false;
    bool m_authenticating = false;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_page;
    QPointer<QVBoxLayout> m_buttons;
    QPointer<CustomButton> m_signIn;
    QPointer<CustomButton> m_cancel;
    QPointer<CustomButton> m_manualLink;
    QPointer<CustomButton> m_createAccount;
    QPointer<CrossFadeSwitcher> m_errorArea;
    QPointer<EmptyState> m_restricted;
};

} // namespace kestrevan
