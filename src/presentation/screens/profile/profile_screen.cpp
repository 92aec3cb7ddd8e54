/*
 * Shows the profile as one of three views and keeps it in step with the profile provider. Each
 * change notice runs rebuild, which picks the view from the provider's state; showView swaps the
 * widget in the layout when the choice differs, and updateSection then writes the current values
 * into the page. A page that stays up is refreshed in place, not built again. Logging out comes
 * back here from the body, and the providers are reset before the sign-out.
 */
#include "presentation/screens/profile/profile_screen.h"

#include "core/auth/auth_source.h"
#include "core/theme/ui_scale.h"
#include "core/utils/responsive_util.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/screens/profile/profile_body.h"
#include "presentation/screens/profile/profile_section.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/widgets/motion/reveal_group.h"
#include "presentation/widgets/status/empty_state.h"
#include "presentation/widgets/status/loading_widget.h"

#include <QPointer>
#include <QVBoxLayout>

namespace kestrevan {

ProfileScreen::ProfileScreen(ProfileScreenServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("profile-screen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_services.logScreenView)
        m_services.logScreenView(QStringLiteral("profile"));
    if (m_services.logEvent)
        m_services.logEvent(QStringLiteral("tab_userprofile"));
    if (m_services.profile)
        connect(m_services.profile, &ChangeNotifier::changed, this, &ProfileScreen::rebuild);
    // The first view is built here, without waiting for a change notice; the layout must already
    // exist, because showView adds to it.
    rebuild();
}

void ProfileScreen::rebuild()
{
    const ProfileProvider *profile = m_services.profile;
    // Loading is tested before failure, so a provider that is loading again shows the loading view
    // even if it still holds an earlier failure. Without a provider the page itself is shown.
    if (profile && profile->isLoading())
        showView(View::Loading);
    else if (profile && profile->failure())
        showView(View::Unavailable);
    else
        showView(View::Page);
    if (m_view == View::Page)
        updateSection();
}

void ProfileScreen::showView(View view)
{
    // m_view starts as Page, so m_built is what lets the very first request for Page through; from
    // then on, asking for the view already shown does nothing.
    if (m_built && view == m_view)
        return;
    m_built = true;
    m_view = view;
    if (m_current) {
        layout()->removeWidget(m_current);
        // Deferred, so a callback still running from inside the old view can return before its
        // widget goes.
        m_current->deleteLater();
    }
    // The accessors hand these out, so none may keep pointing into the old view; only those of the
    // new view are set again below.
    m_loading = nullptr;
    m_unavailable = nullptr;
    m_header = nullptr;
    m_section = nullptr;
    m_body = nullptr;
    m_panels = nullptr;
    switch (view) {
    case View::Loading:
        m_current = m_loading = new LoadingWidget(std::nullopt, QStringLiteral("Loading your profile"));
        break;
    case View::Unavailable:
        m_current = m_unavailable = new EmptyState(
            QStringLiteral("Profile unavailable"),
            QStringLiteral("Your profile did not load. Check your connection and open this page again."));
        break;
    case View::Page:
        m_current = buildPage();
        break;
    }
    layout()->addWidget(m_current);
}

QWidget *ProfileScreen::buildPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("profile-page"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new SettingsHeader(QStringLiteral("PROFILE"), QStringLiteral("My profile"),
                                  QStringLiteral("Your Steam identity and your account on this device."),
                                  QStringLiteral("profile.header"));
    column->addWidget(m_header);
    auto *belowHeader = new QWidget;
    belowHeader->setFixedHeight(zoomedPx(SettingsHeader::kSpacingBelow));
    UiScale::follow(belowHeader, [belowHeader] { belowHeader->setFixedHeight(zoomedPx(SettingsHeader::kSpacingBelow)); });
    column->addWidget(belowHeader);

    // Created without values; rebuild calls updateSection as soon as the view is up.
    m_section = new ProfileSection(std::nullopt, std::nullopt, std::nullopt, QString(), m_services.images);
    const QWidget *window = this->window();
    const bool desktop = breakpointForWidth(window ? window->width() : ResponsiveUtil::kInitialWidth)
                         >= ResponsiveBreakpoint::Desktop;
    // The callback is kept outside this object and could run after the screen is gone; then it
    // does nothing.
    QPointer<ProfileScreen> self(this);
    m_body = new ProfileBody(desktop, [self] {
        if (self)
            self->logOut();
    });
    auto *identity = new SettingsGroup(std::nullopt, {m_section});
    identity->setObjectName(QStringLiteral("profile-identity-card"));
    auto *account = new SettingsGroup(std::nullopt, {m_body});
    account->setObjectName(QStringLiteral("profile-account-card"));

    RevealGroupOptions reveal;
    reveal.startDelay = std::chrono::milliseconds(120);
    reveal.stagger = std::chrono::milliseconds(60);
    reveal.maxStaggered = 4;
    reveal.distance = 12;
    reveal.duration = std::chrono::milliseconds(320);
    reveal.onceKey = QStringLiteral("profile.panels");
    reveal.layout = [](QWidget *, const QList<Reveal *> &wrapped) -> QWidget * {
        auto *cards = new QWidget;
        auto *rows = new QVBoxLayout(cards);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(zoomedPx(24));
        // The pixel value is worked out from the zoom at the time of the call, so a scale change
        // has to set it again.
        UiScale::follow(cards, [rows] { rows->setSpacing(zoomedPx(24)); });
        for (Reveal *item : wrapped)
            rows->addWidget(item);
        return cards;
    };
    m_panels = new RevealGroup({identity, account}, reveal);
    column->addWidget(m_panels);
    column->addStretch(1);
    return page;
}

void ProfileScreen::updateSection()
{
    if (!m_section)
        return;
    const ProfileProvider *profile = m_services.profile;
    const PerformanceProvider *performance = m_services.performance;
    // Missing sources become empty values: without a profile provider the name reads "Unknown",
    // and without a rank or a Steam ID the matching line is left out.
    m_section->setValues(profile ? profile->name() : std::nullopt, profile ? profile->profileImage() : std::nullopt,
                         performance ? performance->rankName() : std::nullopt,
                         m_services.auth ? m_services.auth->steamId() : QString());
}

void ProfileScreen::logOut()
{
    // The same three steps as the app bar's log-out, in this order.
    if (m_services.performance)
        m_services.performance->reset();
    if (m_services.profile)
        m_services.profile->reset();
    // Last, so the sign-out starts with both providers already reset.
    if (m_services.logoutManually)
        m_services.logoutManually();
}

} // namespace kestrevan
