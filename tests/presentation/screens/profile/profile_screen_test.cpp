/*
 * Runs a profile screen against real profile and performance providers, with only the public
 * account check and the auth source replaced. updateAuth starts a check that stays open until the
 * test answers it, and that answer decides whether the screen shows loading, the page or the
 * unavailable view. The order of calls matters: a test that answers before make builds the screen
 * straight into its final view, while one that answers afterwards sees the change from loading.
 * Log out, analytics and provider changes are written to lists, so the tests can compare their
 * order.
 */
#include "presentation/screens/profile/profile_screen.h"

#include "../../widgets/motion/motion_test_fixture.h"
#include "core/auth/auth_source.h"
#include "fake_public_check.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/screens/profile/profile_body.h"
#include "presentation/screens/profile/profile_section.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/custom_dialog.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/motion/reveal_group.h"
#include "presentation/widgets/status/empty_state.h"
#include "presentation/widgets/status/loading_widget.h"
#include "wait.h"

#include <QTest>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

const QString kProfileSteamId = QStringLiteral("76561198000000001");

// The id can be changed by a test, so an account can lose its Steam id while it still counts as
// authenticated.
class SignedIn final : public AuthSource {
public:
    AuthState state() const override { return AuthState::Authenticated; }
    QString token() const override { return QStringLiteral("token"); }
    QString steamId() const override { return id; }
    bool isNewSignup() const override { return false; }
    QString id = kProfileSteamId;
};

class ProfileScreenTest : public MotionTest {
protected:
    ProfileScreenTest() { window.resize(1440, 900); }

    // The screen is a child of the window, which owns it; the raw pointer is only for access. A
    // child widget does not follow its parent's size by itself, so the window's size is copied
    // here and a test that wants another size must resize the window first.
    ProfileScreen *make()
    {
        ProfileScreenServices services;
        services.profile = &profile;
        services.performance = &performance;
        services.auth = &auth;
        services.logoutManually = [this] { steps << "logout"; };
        services.logScreenView = [this](const QString &name) { analytics << "screen:" + name; };
        services.logEvent = [this](const QString &event) { analytics << event; };
        screen = new ProfileScreen(services, &window);
        screen->resize(window.size());
        window.show();
        drainEvents();
        return screen;
    }

    // The answer is accepted only while a check is open, so updateAuth has to come first. A
    // failing ASSERT leaves this helper but not the test that called it.
    void signInWithVerdict(int status)
    {
        profile.updateAuth(QStringLiteral("token"), true, kProfileSteamId);
        PlayerPublicAccountCheckModel model;
        model.status = status;
        ASSERT_TRUE(checks->answer(PlayerPublicAccountCheckResult::success(model)));
    }

    // A dialog that was closed can still be among the window's children, so the route decides
    // whether it counts as open.
    CustomDialog *openDialog() const
    {
        for (auto *d : window.findChildren<CustomDialog *>("profile-log-out.dialog"))
            if (!DialogRoute::of(d)->isClosed())
                return d;
        return nullptr;
    }

    QWidget window;
    std::shared_ptr<FakePublicCheckRepository> checks = std::make_shared<FakePublicCheckRepository>();
    PerformanceProvider performance;
    // Members are built in the order of declaration, and this one takes a reference to
    // performance, so it has to stay below it. The lambda hands out the same fake for every
    // request, which lets a test answer whichever check is open through checks.
    ProfileProvider profile{performance,
                            {std::make_shared<MemoryPublicCheckUnlockStore>(),
                             [this](const QString &) -> std::shared_ptr<PublicAccountCheckRepository> { return checks; },
                             nullptr,
                             {}}};
    SignedIn auth;
    ProfileScreen *screen = nullptr;
    // Kept apart from analytics, so the events logged on entering the screen do not get into the
    // order of the log out steps.
    QStringList steps;
    QStringList analytics;
};

TEST_F(ProfileScreenTest, ShowsLoadingThenThePageAndLogsTheVisitOnce)
{
    // The check is left unanswered, which is what keeps the screen on its loading view until the
    // answer further down.
    profile.updateAuth(QStringLiteral("token"), true, kProfileSteamId);
    make();
    EXPECT_EQ(analytics, (QStringList{"screen:profile", "tab_userprofile"}));
    EXPECT_EQ(screen->view(), ProfileScreen::View::Loading);
    ASSERT_NE(screen->loadingView(), nullptr);
    EXPECT_EQ(screen->loadingView()->title()->text(), "Loading your profile");

    PlayerPublicAccountCheckModel model;
    model.status = 1;
    ASSERT_TRUE(checks->answer(PlayerPublicAccountCheckResult::success(model)));
    drainEvents();
    EXPECT_EQ(screen->view(), ProfileScreen::View::Page);
    ASSERT_NE(screen->header(), nullptr);
    EXPECT_EQ(screen->header()->eyebrowText()->text(), "PROFILE");
    EXPECT_EQ(screen->header()->headlineText()->text(), "My profile");
    EXPECT_EQ(screen->header()->bodyText()->text(), "Your Steam identity and your account on this device.");
    const RevealGroupOptions &reveal = screen->panels()->options();
    EXPECT_EQ(reveal.startDelay, std::chrono::milliseconds(120));
    EXPECT_EQ(reveal.stagger, std::chrono::milliseconds(60));
    EXPECT_EQ(reveal.maxStaggered, 4);
    EXPECT_EQ(reveal.onceKey, "profile.panels");
    EXPECT_EQ(analytics.size(), 2) << "entering once per screen, not per rebuild";
}

TEST_F(ProfileScreenTest, AFailedCheckShowsProfileUnavailableWithoutAButton)
{
    profile.updateAuth(QStringLiteral("token"), true, kProfileSteamId);
    // The check has already failed when the screen is built, so the unavailable view is reached
    // without a rebuild.
    ASSERT_TRUE(checks->answer(PlayerPublicAccountCheckResult::error(NetworkFailure("No internet connection"))));
    make();
    EXPECT_EQ(screen->view(), ProfileScreen::View::Unavailable);
    EXPECT_EQ(screen->unavailableView()->title()->text(), "Profile unavailable");
    EXPECT_EQ(screen->unavailableView()->message()->text(),
              "Your profile did not load. Check your connection and open this page again.");
    EXPECT_EQ(screen->unavailableView()->actionButton(), nullptr);
}

TEST_F(ProfileScreenTest, TheIdentityCardShowsNameRankSteamIdAndThePlaceholderForSteamsDefaultAvatar)
{
    struct Row {
        std::optional<PlayerStatsResponseModel> stats;
        QString steamId;
        QString name;
        QString avatarUrl;
        bool steamLine;
    };
    const QString photo = QStringLiteral("https://avatars.example/p.jpg");
    // The second row has a photo, but it is the default avatar, so the expected url is empty just
    // as if there were none. The third has no stats at all and the fourth has empty ones; both
    // fall back to "Unknown", and the fourth also loses the Steam line because its id is empty.
    const Row rows[] = {
        {PlayerStatsResponseModel{.playerName = "Miracle", .playerPhotoUrl = photo}, kProfileSteamId, "Miracle", photo, true},
        {PlayerStatsResponseModel{.playerName = "Miracle", .playerPhotoUrl = ProfileSection::steamDefaultAvatarUrl()}, kProfileSteamId, "Miracle", "", true},
        {std::nullopt, kProfileSteamId, "Unknown", "", true},
        {PlayerStatsResponseModel{}, "", "Unknown", "", false},
    };
    signInWithVerdict(1);
    make();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name.toStdString() + " " + row.avatarUrl.toStdString());
        // The id is a plain field that notifies nobody, so it is set before setStats, whose change
        // the screen can react to.
        auth.id = row.steamId;
        performance.setStats(row.stats);
        drainEvents();
        // Looked up again for each row, so no pointer to a section is held across a change of the
        // stats.
        ProfileSection *section = screen->section();
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->nameText()->text(), row.name);
        EXPECT_EQ(section->avatar()->imageUrl(), row.avatarUrl);
        EXPECT_EQ(section->avatar()->diameter(), 64);
        EXPECT_EQ(section->rankText(), nullptr) << "no rank without one";
        EXPECT_EQ(section->steamIdLine() != nullptr, row.steamLine);
        if (row.steamLine) {
            EXPECT_EQ(section->steamIdText()->text(), kProfileSteamId);
            EXPECT_EQ(section->linkedTag()->displayText(), "STEAM LINKED");
        }
    }
}

TEST_F(ProfileScreenTest, TheHeaderKeepsItsSpacingAboveTheIdentityCard)
{
    window.resize(1280, 800);
    signInWithVerdict(1);
    make();
    // The panels have a delayed entrance, so motion time is moved on before any position is
    // measured.
    advance(1000);
    drainEvents();
    auto *identity = screen->findChild<QWidget *>(QStringLiteral("profile-identity-card"));
    ASSERT_NE(identity, nullptr);
    const QWidget *subtitle = screen->header()->bodyText();
    // Both edges are mapped into the screen's coordinates because the two widgets sit in different
    // parents. The gap is in zoomed pixels, so the constant has to be zoomed before the two are
    // compared.
    const int subtitleBottom = subtitle->mapTo(screen, QPoint(0, subtitle->height())).y();
    const int cardTop = identity->mapTo(screen, QPoint(0, 0)).y();
    EXPECT_EQ(cardTop - subtitleBottom, zoomedPx(SettingsHeader::kSpacingBelow));
}

TEST_F(ProfileScreenTest, EditProfileTakesNoInput)
{
    signInWithVerdict(1);
    make();
    EditProfileButton *edit = screen->section()->editButton();
    EXPECT_FALSE(edit->button()->isEnabled());
    // This compares two constants, so the wrapper and a disabled button cannot drift apart in how
    // faint they look.
    EXPECT_DOUBLE_EQ(CustomButton::kDisabledOpacity, EditProfileButton::kOpacity);
    EXPECT_TRUE(edit->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(edit->button()->focusPolicy(), Qt::NoFocus);
    // The input is sent to the inner button directly, so the wrapper letting the mouse through is
    // not enough to pass; the button must ignore the click and both activation keys itself.
    QTest::mouseClick(edit->button(), Qt::LeftButton);
    QTest::keyClick(edit->button(), Qt::Key_Return);
    QTest::keyClick(edit->button(), Qt::Key_Space);
    drainEvents();
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_TRUE(steps.isEmpty());
}

TEST_F(ProfileScreenTest, GoBackKeepsTheUserSignedInAndLogOutRunsTheThreeStepsAfterClosing)
{
    signInWithVerdict(1);
    performance.setStats(PlayerStatsResponseModel{.playerName = "Miracle"});
    make();
    // Connected after setStats and make, so the notifications of the setup are not counted as log
    // out steps.
    QObject::connect(&performance, &ChangeNotifier::changed, &window, [&] { steps << "performance"; });
    int generation = profile.generation();
    // The provider can notify for other reasons, so only a new generation counts as a step. A
    // notification that leaves the generation as it was adds nothing to the list.
    QObject::connect(&profile, &ChangeNotifier::changed, &window, [&] {
        if (profile.generation() != generation)
            steps << "profile";
        generation = profile.generation();
    });

    screen->body()->logOutButton()->activate();
    drainEvents();
    CustomDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QWidget *>("profile-log-out.go-back"), Qt::LeftButton);
    // Time is given for the closing to finish, so a step that ran late after going back would
    // still show up in the list.
    advance(500);
    drainEvents();
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_TRUE(profile.isSignedIn());

    screen->body()->logOutButton()->activate();
    drainEvents();
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QWidget *>("profile-log-out.confirm"), Qt::LeftButton);
    // The route may already be gone or may still exist in the closed state, and either one counts
    // as closed. Nothing is advanced or drained after the click, so the dialog closes and all
    // three steps run within it, the two providers before the logout callback.
    EXPECT_TRUE(DialogRoute::of(dialog) == nullptr || DialogRoute::of(dialog)->isClosed());
    EXPECT_EQ(steps, (QStringList{"performance", "profile", "logout"}));
    EXPECT_FALSE(profile.isSignedIn());
}

} // namespace
