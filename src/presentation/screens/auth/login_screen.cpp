/*
 * Shows the Steam sign-in page and keeps it in step with the auth provider's state. Each change
 * signal leads to refresh(), which picks one of three views, rebuilds the page only when the view
 * differs, updates the sign-in form in place and then lets navigateIfAuthenticated act. Within the
 * form, updateSignIn swaps the main button as signing in starts or ends, and updateErrorArea
 * replaces the message. User actions go out through the provider and the callbacks in the
 * services, which are checked before use. The getters at the end hand out the current widgets,
 * some of which are replaced as the state changes.
 */
#include "presentation/screens/auth/login_screen.h"

#include "core/config/app_config.h"
#include "core/navigation/app_route_paths.h"
#include "core/theme/color_tokens.h"
#include "core/theme/ds_type.h"
#include "core/theme/onboarding_styles.h"
#include "core/theme/ui_scale.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/screens/auth/sign_in_panel.h"
#include "presentation/screens/auth/sign_in_wordmark.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/header_band.h"
#include "presentation/widgets/display/zoomed_spacing.h"
#include "presentation/widgets/motion/cross_fade_switcher.h"
#include "presentation/widgets/motion/motion_curves.h"
#include "presentation/widgets/motion/reveal_group.h"
#include "presentation/widgets/shell/app_bar.h"
#include "presentation/widgets/status/empty_state.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QtMath>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

// The object name of the message text; errorText() finds the label by it, so both must use this
// constant.
const QString kErrorKey = QStringLiteral("steam-sign-in-error");

// The Steam logo and the label, in the button's foreground.
class SteamButtonContent final : public QWidget {
public:
    explicit SteamButtonContent(QWidget *parent = nullptr) : QWidget(parent)
    {
        // Lets clicks pass to the button that holds this content; without it the logo and label
        // would take them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_logo.load(LoginScreen::kSteamLogo);
    }

    QSize sizeHint() const override
    {
        const QFont font = style().font();
        const QFontMetricsF metrics(font);
        const double icon = zoomed(LoginScreen::kSteamLogoSize);
        // Sizes are rounded up so a fraction is not cut off: a total width of 171.2 asks for 172.
        // The height is that of the taller of logo and text.
        return {qCeil(icon + zoomed(kGap) + metrics.horizontalAdvance(kLabel)), qCeil(qMax(icon, metrics.height()))};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const double icon = zoomed(LoginScreen::kSteamLogoSize);
        const QRectF iconBox(0, (height() - icon) / 2, icon, icon);
        if (!m_logo.isNull())
            painter.drawImage(iconBox, m_logo);
        painter.setFont(style().font());
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(QRectF(icon + zoomed(kGap), 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, kLabel);
    }

private:
    static constexpr double kGap = 10;
    static inline const QString kLabel = QStringLiteral("Sign in with Steam");

    static TextStyle style() { return CustomButton::labelStyleFor(ButtonSize::Large); }

    QImage m_logo;
};

// A hairline across the panel.
class Rule final : public QWidget {
public:
    explicit Rule(QWidget *parent = nullptr) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(tokens::divider));
    }
};

CustomButton *textButton(const QString &text, std::function<void()> onPressed, bool fullWidth, QWidget *parent = nullptr)
{
    CustomButtonOptions options;
    options.text = text;
    options.onPressed = std::move(onPressed);
    options.variant = ButtonVariant::Text;
    options.size = ButtonSize::Small;
    options.isFullWidth = fullWidth;
    return new CustomButton(options, parent);
}

} // namespace

LoginScreen::LoginScreen(SignInServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("LoginScreen"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    if (m_services.auth)
        connect(m_services.auth, &AuthProvider::changed, this, &LoginScreen::refresh);
    // The signal reports only later changes, so the first page has to be built here.
    refresh();
}

void LoginScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(signInPanelStyle().background));
}

LoginScreen::~LoginScreen() = default;

void LoginScreen::refresh()
{
    const AuthState state = m_services.auth ? m_services.auth->state() : AuthState::Unauthenticated;
    // Unauthenticated, Authenticating and Error share the sign-in view, so moving between them
    // keeps the page and its widgets; only the button, Cancel and the message are updated.
    const View view = state == AuthState::Authenticated ? View::Empty
                      : state == AuthState::Restricted  ? View::Restricted
                                                        : View::SignIn;
    // m_built forces the first build, when m_view does not yet describe a real page.
    if (!m_built || view != m_view)
        buildView(view);
    if (m_view == View::SignIn)
        updateSignIn();
    navigateIfAuthenticated(this, m_services);
}

void LoginScreen::buildView(View view)
{
    m_built = true;
    m_view = view;
    if (m_page) {
        m_layout->removeWidget(m_page);
        // Deletion waits for the event loop, because a click on the old page may have led here and
        // its button must still exist when the handler returns.
        m_page->deleteLater();
    }
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The old page's widgets are on their way out: clearing these makes the getters return null
    // and makes updateSignIn create a new button for a new form.
    m_restricted = nullptr;
    m_signIn = nullptr;
    switch (view) {
    case View::Empty:
        break;
    case View::Restricted: {
        column->addWidget(new CustomAppBar(AppBarServices{}, true, page));
        // The pointer clears itself if the provider is destroyed, so a later click does nothing
        // instead of reaching a dead object.
        QPointer<AuthProvider> auth = m_services.auth;
        m_restricted = new EmptyState(kRestrictedTitle, kRestrictedBody, QStringLiteral("Back to sign in"),
                                      [auth] {
                                          if (auth)
                                              auth->resetStoredAuth();
                                      },
                                      page);
        column->addWidget(m_restricted, 1);
        break;
    }
    case View::SignIn:
        column->addWidget(new CustomAppBar(AppBarServices{}, true, page));
        column->addWidget(new SignInPanel(buildSignIn(), page), 1);
        break;
    }
    m_layout->addWidget(page);
    m_page = page;
}

// Builds the parts of the form that stay while the view lasts. The main button is not made here:
// updateSignIn must run afterwards to insert it above Cancel, set Cancel's visibility and fill the
// error area.
QWidget *LoginScreen::buildSignIn()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *gaps = new ZoomedSpacing(content);

    column->addWidget(new HeaderBand(QStringLiteral("Sign in"),
                                     QStringLiteral("Kestrevan reads your public Dota 2 match data to build your analysis."),
                                     QStringLiteral("sign-in.steam.header"), std::nullopt, new SignInWordmark));
    gaps->add(column, kActionsGap);

    // The buttons: the primary one (rebuilt when its form changes) and Cancel under it.
    auto *buttons = new QWidget;
    m_buttons = new QVBoxLayout(buttons);
    m_buttons->setContentsMargins(0, 0, 0, 0);
    m_buttons->setSpacing(zoomedPx(8));
    QPointer<AuthProvider> auth = m_services.auth;
    m_cancel = textButton(QStringLiteral("Cancel"), [auth] {
        if (auth)
            auth->cancelSteamLogin();
    }, true);
    m_buttons->addWidget(m_cancel);

    m_errorArea = new CrossFadeSwitcher(Qt::AlignLeft | Qt::AlignTop);
    m_errorArea->setObjectName(QStringLiteral("steam-sign-in-error-area"));

    auto *newToSteam = new QWidget;
    auto *newColumn = new QVBoxLayout(newToSteam);
    newColumn->setContentsMargins(0, 0, 0, 0);
    newColumn->setSpacing(zoomedPx(12));
    newColumn->addWidget(new Rule);
    auto *row = new QHBoxLayout;
    row->setSpacing(zoomedPx(4));
    auto *question = new DisplayText(QStringLiteral("New to Steam?"), [] { return DsType::body(); });
    row->addWidget(question, 0, Qt::AlignVCenter);
    const SignInServices services = m_services;
    m_createAccount = textButton(QStringLiteral("Create a Steam account"), [services] {
        if (services.openExternal)
            services.openExternal(QUrl(AppConfig::steamJoinUrl()));
    }, false);
    row->addWidget(m_createAccount, 0, Qt::AlignVCenter);
    row->addStretch(1);
    newColumn->addLayout(row);

    // A Steam sign-in still under way is cancelled before the route changes, so it does not go on
    // behind the manual screen.
    m_manualLink = textButton(QStringLiteral("Sign in with an API token instead"), [services] {
        if (services.auth)
            services.auth->cancelSteamLogin();
        if (services.go)
            services.go(routes::manualAuth);
    }, true);
    m_manualLink->setObjectName(QStringLiteral("sign-in-manual-auth-link"));

    RevealGroupOptions reveal;
    reveal.onceKey = QStringLiteral("sign-in.steam.actions");
    reveal.layout = [](QWidget *, const QList<Reveal *> &wrapped) -> QWidget * {
        auto *group = new QWidget;
        auto *rows = new QVBoxLayout(group);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(zoomedPx(16));
        for (Reveal *item : wrapped)
            rows->addWidget(item);
        return group;
    };
    column->addWidget(new RevealGroup({buttons, m_errorArea.data(), newToSteam, m_manualLink.data()}, reveal));
    return content;
}

void LoginScreen::updateSignIn()
{
    const bool authenticating = m_services.auth && m_services.auth->state() == AuthState::Authenticating;
    // The button is replaced only when signing in starts or ends, or when the form is new. Going
    // from Unauthenticated to Error keeps it, since both count as not authenticating.
    if (authenticating != m_authenticating || !m_signIn) {
        m_authenticating = authenticating;
        if (m_signIn) {
            m_buttons->removeWidget(m_signIn);
            // Deferred because loginWithSteam is called from this button's own click, and a state
            // change during that call would lead back here.
            m_signIn->deleteLater();
        }
        CustomButtonOptions options;
        options.size = ButtonSize::Large;
        options.isFullWidth = true;
        if (authenticating) {
            options.text = QStringLiteral("Signing in…"); // no action: disabled
        } else {
            const SignInServices services = m_services;
            options.customContent = new SteamButtonContent;
            options.onPressed = [services] {
                if (services.logEvent)
                    services.logEvent(QStringLiteral("b_signin"));
                if (services.auth)
                    services.auth->loginWithSteam();
            };
        }
        m_signIn = new CustomButton(options);
        m_signIn->setObjectName(QStringLiteral("sign-in-steam-button"));
        // Index 0 puts it above Cancel, which buildSignIn has already added.
        m_buttons->insertWidget(0, m_signIn);
    }
    m_cancel->setVisible(authenticating);
    updateErrorArea();
}

// Builds the error content anew on each call instead of editing the labels, so a change such as a
// copied link shows up through the same path as a new message.
void LoginScreen::updateErrorArea()
{
    SwitchTransition fade;
    fade.inDuration = kErrorFade;
    fade.outDuration = kErrorFade;
    fade.inCurve = MotionCurves::linear();
    fade.outCurve = MotionCurves::linear();
    AuthProvider *auth = m_services.auth;
    // With no error an empty widget takes over the area, so an earlier message fades out.
    if (!auth || auth->state() != AuthState::Error) {
        m_errorArea->switchTo(new QWidget, QString(), fade);
        return;
    }
    const QString message = auth->errorMessageValue().value_or(kFallbackError);
    auto *area = new QWidget;
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(zoomedPx(8));
    auto *text = new DisplayText(message, [] { return DsType::body().withColor(tokens::danger); });
    text->setObjectName(kErrorKey);
    column->addWidget(text);
    // The copy row appears only while the provider holds a non-empty sign-in link; other errors
    // show the message alone.
    if (auth->pendingSignInUrl() && !auth->pendingSignInUrl()->isEmpty()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(zoomedPx(8));
        auto *copy = textButton(QStringLiteral("Copy link"), [this] { copyLink(); }, false);
        copy->setObjectName(QStringLiteral("sign-in-copy-link"));
        row->addWidget(copy, 0, Qt::AlignVCenter);
        if (m_linkCopied) {
            auto *copied = new DisplayText(kLinkCopied, [] { return DsType::small(); });
            copied->setObjectName(QStringLiteral("sign-in-link-copied"));
            row->addWidget(copied, 1, Qt::AlignVCenter);
        }
        row->addStretch(0);
        column->addLayout(row);
    }
    // The same message keeps its place without a fade; a new one cross-fades in.
    m_errorArea->switchTo(area, QStringLiteral("error:") + message, fade);
}

void LoginScreen::copyLink()
{
    // The link is read again at the time of the click, as the provider may have dropped it since
    // the button was made; then nothing is copied or marked.
    const std::optional<QString> url = m_services.auth ? m_services.auth->pendingSignInUrl() : std::nullopt;
    if (!url || url->isEmpty())
        return;
    if (m_services.copyToClipboard)
        m_services.copyToClipboard(*url);
    // Must be set before the call below, which reads it to decide whether to add the copied note.
    // The message is unchanged, so the area is swapped without a fade.
    m_linkCopied = true;
    updateErrorArea();
}

// Only the area now shown is searched, so a label in an outgoing one is not returned. Null when
// there is no error.
DisplayText *LoginScreen::errorText() const
{
    QWidget *current = m_errorArea ? m_errorArea->currentChild() : nullptr;
    return current ? current->findChild<DisplayText *>(kErrorKey) : nullptr;
}

CustomButton *LoginScreen::copyLinkButton() const
{
    QWidget *current = m_errorArea ? m_errorArea->currentChild() : nullptr;
    return current ? current->findChild<CustomButton *>(QStringLiteral("sign-in-copy-link")) : nullptr;
}

DisplayText *LoginScreen::linkCopiedText() const
{
    QWidget *current = m_errorArea ? m_errorArea->currentChild() : nullptr;
    return current ? current->findChild<DisplayText *>(QStringLiteral("sign-in-link-copied")) : nullptr;
}

// Do not hold on to the result: the button is replaced when signing in starts or ends, and there
// is none outside the sign-in view.
CustomButton *LoginScreen::signInButton() const
{
    return m_signIn;
}

// Exists throughout the sign-in view, but is hidden unless signing in is under way.
CustomButton *LoginScreen::cancelButton() const
{
    return m_cancel;
}

CustomButton *LoginScreen::manualAuthLink() const
{
    return m_manualLink;
}

CustomButton *LoginScreen::createAccountButton() const
{
    return m_createAccount;
}

CrossFadeSwitcher *LoginScreen::errorArea() const
{
    return m_errorArea;
}

EmptyState *LoginScreen::restrictedView() const
{
    return m_restricted;
}

} // namespace kestrevan
