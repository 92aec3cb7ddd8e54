/*
 * Shows manual sign-in as one page at a time, chosen from the sign-in provider's state. Each
 * provider change runs refresh, which notes errors, swaps the page if the view differs, updates
 * the form's submit button and asks for navigation once signed in. The two input fields belong to
 * the screen: they are moved out of the old page before it is deleted and into each new form, so
 * typed text survives a rebuild. Submitting checks both fields and hands their values to the
 * provider, whose next change drives the screen again.
 */
#include "presentation/screens/auth/manual_auth_screen.h"

#include "core/navigation/app_route_paths.h"
#include "core/theme/color_tokens.h"
#include "core/theme/ds_type.h"
#include "core/theme/ui_scale.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/screens/auth/sign_in_toast.h"
#include "presentation/screens/settings/widget/settings_field.h"
#include "presentation/widgets/common/responsive_context.h"
#include "presentation/widgets/custom/animated_border.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/mark_loader.h"
#include "presentation/widgets/display/zoomed_spacing.h"
#include "presentation/widgets/status/loading_widget.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

SettingsField *makeField(const QString &hint, QWidget *parent)
{
    SettingsFieldOptions options;
    options.hint = hint;
    auto *field = new SettingsField(options, parent);
    // The hint names the field; the kit's label line is not used here.
    field->labelText()->hide();
    return field;
}

} // namespace

ManualAuthScreen::ManualAuthScreen(SignInServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_layout(new QVBoxLayout(this)),
      m_steamId(makeField(QStringLiteral("Steam ID"), this)), m_token(makeField(QStringLiteral("API Token"), this))
{
    setObjectName(QStringLiteral("ManualAuthScreen"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Until a form lays them out, the fields are plain children of the screen outside its layout
    // and would otherwise appear in its top-left corner.
    m_steamId->hide();
    m_token->hide();
    m_steamId->setObjectName(QStringLiteral("manual-auth-steam-id"));
    m_token->setObjectName(QStringLiteral("manual-auth-token"));
    // The token is a secret: masked unless the user asks to see it.
    if (QLineEdit *line = m_token->lineEdit())
        line->setEchoMode(QLineEdit::Password);
    // textEdited follows the user's own edits and not QLineEdit::setText. The flag is set before
    // the check because validateField skips an untouched field.
    connect(m_steamId->lineEdit(), &QLineEdit::textEdited, this, [this] {
        m_steamIdTouched = true;
        validateField(m_steamId, false);
    });
    connect(m_token->lineEdit(), &QLineEdit::textEdited, this, [this] {
        m_tokenTouched = true;
        validateField(m_token, false);
    });
    m_backgroundImage.load(kBackground);

    // A stale error does not raise a toast when the screen opens.
    if (m_services.auth && m_services.auth->state() == AuthState::Error)
        m_shownError = m_services.auth->errorMessageValue().value_or(kFallbackError);
    if (m_services.auth)
        connect(m_services.auth, &AuthProvider::changed, this, &ManualAuthScreen::refresh);
    // Builds the first page: m_built is still false, so a page is made even when the chosen view
    // equals the default Form. The standing error has to be recorded before this call, since
    // refresh compares against it through noteError.
    refresh();
}

// The order of the checks decides the message: an 18-character text with a letter in it is
// reported as not being digits, and only an all-digit text such as "12345" reaches the length
// rule. A leading space also counts as a non-digit here.
std::optional<QString> ManualAuthScreen::validateSteamId(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    if (text.isEmpty())
        return QStringLiteral("Please enter your Steam ID");
    if (!digits.match(text).hasMatch())
        return QStringLiteral("Steam ID should contain only digits");
    if (text.size() != 17)
        return QStringLiteral("Steam ID should be exactly 17 digits");
    return std::nullopt;
}

std::optional<QString> ManualAuthScreen::validateToken(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("Please enter API token");
    return std::nullopt;
}

// An untouched field stays quiet unless `force` is set, so a fresh form does not open with errors.
// A field other than m_steamId is taken to be the token. When the text passes, the validator's
// nullopt replaces the earlier error.
void ManualAuthScreen::validateField(SettingsField *field, bool force)
{
    const bool touched = field == m_steamId ? m_steamIdTouched : m_tokenTouched;
    if (!touched && !force)
        return;
    field->setError(field == m_steamId ? validateSteamId(field->text()) : validateToken(field->text()));
}

// Both fields are checked before either result is looked at, so two empty fields show two messages
// at once. Without a provider the errors still appear, but nothing is sent.
void ManualAuthScreen::submit()
{
    m_steamIdTouched = m_tokenTouched = true;
    validateField(m_steamId, true);
    validateField(m_token, true);
    if (m_steamId->isInError() || m_token->isInError() || !m_services.auth)
        return;
    m_services.auth->loginManually(m_token->text().trimmed(), m_steamId->text().trimmed());
}

ManualAuthScreen::~ManualAuthScreen() = default;

// Authenticated is tested before loading, so a signed-in user gets the empty page even while
// isLoading() is true. States not named here, such as Error and Authenticating, fall through to
// the form unless the provider is loading, which keeps the typed values in view after a failed
// attempt.
void ManualAuthScreen::refresh()
{
    AuthProvider *auth = m_services.auth;
    const AuthState state = auth ? auth->state() : AuthState::Unauthenticated;
    noteError();
    const View view = state == AuthState::Authenticated ? View::Empty
                      : state == AuthState::CheckingEligibility || (auth && auth->isLoading()) ? View::Loading
                      : state == AuthState::Restricted                                           ? View::Restricted
                                                                                                 : View::Form;
    if (!m_built || view != m_view)
        buildView(view);
    // This has to follow buildView, because a new form comes with an empty submit slot. When the
    // form stays, as from Unauthenticated to Authenticating without loading, only the button is
    // swapped.
    if (m_view == View::Form)
        updateSubmit();
    navigateIfAuthenticated(this, m_services);
}

// m_shownError holds the last message for as long as the Error state lasts, so repeated changes
// with the same text raise one toast. Leaving Error clears it: Error "x", Authenticating, Error
// "x" therefore asks for a toast twice.
void ManualAuthScreen::noteError()
{
    AuthProvider *auth = m_services.auth;
    if (!auth || auth->state() != AuthState::Error) {
        m_shownError.reset();
        return;
    }
    const QString message = auth->errorMessageValue().value_or(kFallbackError);
    if (m_shownError == message)
        return;
    m_shownError = message;
    QPointer<ManualAuthScreen> self(this);
    // Waits for the next turn of the event loop, when refresh has finished changing pages. The
    // screen may be gone or hidden by then, hence the second look at it; the message is captured
    // by value so that a later change of m_shownError does not alter it.
    QTimer::singleShot(0, this, [self, message] {
        if (self && self->isVisible())
            SignInToast::present(self, message);
    });
}

void ManualAuthScreen::buildView(View view)
{
    m_built = true;
    m_view = view;
    // The fields outlive the page they sit in.
    for (SettingsField *field : {m_steamId, m_token}) {
        // Deleting a QWidget deletes its children, so both fields must be back under the screen
        // before the page is given up below. They stay hidden unless buildForm places them again.
        field->hide();
        field->setParent(this);
    }
    if (m_page) {
        m_layout->removeWidget(m_page);
        // Deletion is deferred because a button on this very page, such as the token toggle, can
        // start the rebuild while its handler is still running.
        m_page->deleteLater();
    }
    // The old button lives until the deferred deletion, so the QPointer is not null by itself yet.
    // Left as it is, it would look current to updateSubmit, which could then return and leave the
    // new form without a button.
    m_submit = nullptr;
    QWidget *page = nullptr;
    switch (view) {
    case View::Empty:
        page = new QWidget;
        break;
    case View::Loading:
        page = new LoadingWidget();
        break;
    case View::Restricted:
        page = framed(buildRestricted());
        break;
    case View::Form:
        page = framed(buildForm());
        break;
    }
    m_layout->addWidget(page);
    m_page = page;
}

// Equal stretches do the centring twice: the inner pair holds the content in the middle of the
// padded box, and the outer ones hold the frame in the middle of the page, whatever size the
// screen has.
QWidget *ManualAuthScreen::framed(QWidget *content)
{
    const QSizeF box = ResponsiveContext(this).responsiveValue(kDesktopBox, std::optional(kTabletBox));
    auto *padded = new QWidget;
    auto *inner = new QVBoxLayout(padded);
    const int padding = zoomedPx(kPadding);
    inner->setContentsMargins(padding, padding, padding, padding);
    inner->addStretch(1);
    inner->addWidget(content);
    inner->addStretch(1);
    auto *border = new AnimatedBorder(box.width(), box.height(), padded);
    border->setObjectName(QStringLiteral("manual-auth-frame"));

    auto *page = new QWidget;
    auto *rows = new QVBoxLayout(page);
    rows->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(border);
    row->addStretch(1);
    rows->addLayout(row);
    rows->addStretch(1);
    return page;
}

QWidget *ManualAuthScreen::buildForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("manual-auth-form"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *gaps = new ZoomedSpacing(form);

    auto *title = new DisplayText(QStringLiteral("Sign in"), [] { return DsType::headline(); }, Qt::AlignHCenter);
    title->setObjectName(QStringLiteral("manual-auth-title"));
    column->addWidget(title);
    gaps->add(column, 8);
    auto *subtitle = new DisplayText(QStringLiteral("Enter your Steam ID and API token."), [] { return DsType::body(); },
                                     Qt::AlignHCenter);
    column->addWidget(subtitle);
    gaps->add(column, 24);

    // QWidget::setParent leaves the widget hidden, so each field needs its own show() once it sits
    // in the form.
    m_steamId->setParent(form);
    column->addWidget(m_steamId);
    m_steamId->show();
    gaps->add(column, 12);

    auto *tokenRow = new QHBoxLayout;
    tokenRow->setSpacing(zoomedPx(8));
    m_token->setParent(form);
    tokenRow->addWidget(m_token, 1);
    m_token->show();
    CustomButtonOptions toggle;
    toggle.variant = ButtonVariant::Text;
    toggle.size = ButtonSize::Small;
    toggle.text = m_tokenRevealed ? QStringLiteral("Hide") : QStringLiteral("Show");
    toggle.onPressed = [this] { setTokenRevealed(!m_tokenRevealed); };
    m_reveal = new CustomButton(toggle);
    m_reveal->setObjectName(QStringLiteral("manual-auth-token-reveal"));
    m_reveal->setAccessibleName(m_tokenRevealed ? QStringLiteral("Hide API token") : QStringLiteral("Show API token"));
    tokenRow->addWidget(m_reveal, 0, Qt::AlignTop);
    column->addLayout(tokenRow);
    gaps->add(column, 24);

    // Left empty on purpose: updateSubmit fills the slot and can later exchange the button without
    // rebuilding the form around it.
    m_submitSlot = new QVBoxLayout;
    m_submitSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_submitSlot);
    gaps->add(column, 12);

    CustomButtonOptions link;
    link.variant = ButtonVariant::Text;
    link.size = ButtonSize::Small;
    link.isFullWidth = true;
    link.text = QStringLiteral("Sign in with Steam instead");
    // The handler keeps its own copy of the services, so it does not read the screen when it runs.
    const SignInServices services = m_services;
    link.onPressed = [services] {
        if (services.go)
            services.go(routes::login);
    };
    m_steamLink = new CustomButton(link);
    m_steamLink->setObjectName(QStringLiteral("manual-auth-steam-link"));
    column->addWidget(m_steamLink);
    return form;
}

// The flag changes first because buildForm reads it for the toggle's label and accessible name.
// The rebuild leaves the submit slot empty and does not pass through refresh, so updateSubmit is
// called here as well. The token's text is kept, since the same field moves into the new form.
void ManualAuthScreen::setTokenRevealed(bool revealed)
{
    m_tokenRevealed = revealed;
    if (QLineEdit *line = m_token->lineEdit())
        line->setEchoMode(revealed ? QLineEdit::Normal : QLineEdit::Password);
    // The toggle's label follows; its options are fixed, so it is replaced in place.
    if (m_view == View::Form) {
        buildView(View::Form);
        updateSubmit();
    }
}

// Does nothing while a button exists and the authenticating state is unchanged. Otherwise it
// builds a new one: when sign-in starts, the labelled button gives way to one with a loader and no
// handler, so a second press cannot submit again.
void ManualAuthScreen::updateSubmit()
{
    const bool authenticating = m_services.auth && m_services.auth->state() == AuthState::Authenticating;
    if (m_submit && authenticating == m_authenticating)
        return;
    m_authenticating = authenticating;
    if (m_submit) {
        m_submitSlot->removeWidget(m_submit);
        // The button may be the one whose press led here through submit and the provider's change,
        // so it must outlive its handler.
        m_submit->deleteLater();
    }
    CustomButtonOptions options;
    options.size = ButtonSize::Large;
    options.isFullWidth = true;
    if (authenticating) {
        options.customContent = new MarkLoader(std::nullopt, 20); // no action: disabled
    } else {
        options.text = QStringLiteral("Sign in");
        options.onPressed = [this] { submit(); };
    }
    m_submit = new CustomButton(options);
    m_submit->setObjectName(QStringLiteral("manual-auth-submit"));
    m_submitSlot->addWidget(m_submit);
}

QWidget *ManualAuthScreen::buildRestricted()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *gaps = new ZoomedSpacing(content);
    m_restrictedText = new DisplayText(kRestrictedText, [] { return DsType::body().withColor(tokens::danger); },
                                       Qt::AlignHCenter);
    m_restrictedText->setObjectName(QStringLiteral("manual-auth-restricted"));
    column->addWidget(m_restrictedText);
    gaps->add(column, 24);
    QPointer<ManualAuthScreen> self(this);
    m_back = CustomButton::primary(
        [self] {
            if (!self)
                return;
            // The fields are cleared before the provider is reset, because its change can bring
            // the form back and that form should open empty and without errors. With the touched
            // flags off, they stay quiet until the next edit or submit.
            self->m_steamId->setText(QString());
            self->m_token->setText(QString());
            self->m_steamId->setError(std::nullopt);
            self->m_token->setError(std::nullopt);
            self->m_steamIdTouched = self->m_tokenTouched = false;
            if (self->m_services.auth)
                self->m_services.auth->resetStoredAuth();
        },
        PrimaryButtonOptions{.text = QStringLiteral("Back to sign in"), .size = ButtonSize::Large, .isFullWidth = true});
    column->addWidget(m_back);
    return content;
}

void ManualAuthScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(tokens::surfacePage));
    if (m_backgroundImage.isNull())
        return;
    // Cover: fill the page, cropping the picture's overflow evenly.
    const QSizeF image = m_backgroundImage.size();
    // The larger ratio makes both sides reach the edges. For a 1000x800 screen and a 1600x900
    // picture the ratios are 0.625 and about 0.889; the second gives a drawing about 1422 wide and
    // 800 high, which starts at x = -211 and loses the same amount on the right.
    const double scale = qMax(width() / image.width(), height() / image.height());
    const QSizeF drawn = image * scale;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn),
                      m_backgroundImage);
}

CustomButton *ManualAuthScreen::revealToggle() const
{
    return m_reveal;
}

CustomButton *ManualAuthScreen::submitButton() const
{
    return m_submit;
}

CustomButton *ManualAuthScreen::steamLink() const
{
    return m_steamLink;
}

CustomButton *ManualAuthScreen::backButton() const
{
    return m_back;
}

DisplayText *ManualAuthScreen::restrictedText() const
{
    return m_restrictedText;
}

} // namespace kestrevan
