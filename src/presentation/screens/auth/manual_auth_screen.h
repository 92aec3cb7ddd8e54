#pragma once

#include "presentation/screens/auth/sign_in_services.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace kestrevan {

class CustomButton;
class DisplayText;
class SettingsField;

// "/manual-auth": sign-in with a Steam ID and an API token. It renders the sign-in provider on
// every change: an empty page once signed in, the loader while the check runs, the restricted
// notice, otherwise the form, in a framed box with a turning border on the background picture.
// A new error raises a toast once; an error already standing when the screen opens does not.
class ManualAuthScreen final : public QWidget {
    Q_OBJECT

public:
    enum class View { Empty, Loading, Restricted, Form };

    static inline const QString kBackground = QStringLiteral(":/assets/images/Background Image.png");
    static inline const QString kFallbackError = QStringLiteral("Sign in did not finish. Try again.");
    static inline const QString kRestrictedText =
        QStringLiteral("You need to play at least 100 hours of Dota 2 ranked matches before Kestrevan can "
                       "generate your performance profile.");
    // The framed box by width class, at zoom 1.
    static constexpr QSizeF kDesktopBox{480, 500};
    static constexpr QSizeF kTabletBox{420, 500};
    static constexpr double kPadding = 32;

    explicit ManualAuthScreen(SignInServices services, QWidget *parent = nullptr);
    ~ManualAuthScreen() override;

    // The field rules; none when the text passes. They see the text as typed, untrimmed.
    static std::optional<QString> validateSteamId(const QString &text);
    static std::optional<QString> validateToken(const QString &text);

    View view() const { return m_view; }
    // The error already shown as a toast (or standing when the screen opened).
    std::optional<QString> shownError() const { return m_shownError; }

    SettingsField *steamIdField() const { return m_steamId; }
    SettingsField *tokenField() const { return m_token; }
    // The token's show/hide toggle.
    CustomButton *revealToggle() const;
    CustomButton *submitButton() const;
    CustomButton *steamLink() const;
    CustomButton *backButton() const;
    DisplayText *restrictedText() const;

    // Validates both fields (showing their errors); when valid signs in with the trimmed values.
    void submit();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void noteError();
    void buildView(View view);
    QWidget *buildForm();
    QWidget *buildRestricted();
    QWidget *framed(QWidget *content);
    void updateSubmit();
    void validateField(SettingsField *field, bool force);
    void setTokenRevealed(bool revealed);

    SignInServices m_services;
    View m_view = View::Form;
    bool m_built = false;
    bool m_authenticating = false;
    bool m_tokenRevealed = false;
    bool m_steamIdTouched = false;
    bool m_tokenTouched = false;
    std::optional<QString> m_shownError;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_page;
    // The two fields live as long as the screen and move into each new form.
    SettingsField *m_steamId;
    SettingsField *m_token;
    QPointer<CustomButton> m_reveal;
    QPointer<QVBoxLayout> m_submitSlot;
    QPointer<CustomButton> m_submit;
    QPointer<CustomButton> m_steamLink;
    QPointer<CustomButton> m_back;
    QPointer<DisplayText> m_restrictedText;
    QImage m_backgroundImage;
};

} // namespace kestrevan
