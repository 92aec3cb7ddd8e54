/*
 * Runs the profile button and its popup menu over real providers, with pictures served by a local
 * HTTP server and time driven by the motion fixture. Opening the button creates a route that
 * covers the window and holds the panel with its rows. Picking a row starts the closing animation,
 * and the chosen id reaches the button's callback only once that has ended. Tests therefore finish
 * the closing before they read the recorded choices. The log-out confirmation is checked
 * separately, by noting the order in which the providers and the callback are reached.
 */
#include "presentation/widgets/shell/profile_menu.h"

#include "core/theme/palette.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/widgets/custom/custom_dialog.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/focus_highlight.h"
#include "presentation/widgets/custom/network_image_loader.h"
#include "presentation/widgets/shell/profile_views.h"

#include "../motion/motion_test_fixture.h"
#include "loopback_http_server.h"
#include "wait.h"

#include <QBuffer>
#include <QDir>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QTest>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// Encodes a filled 64 by 64 image in memory, so the tests need no picture file. The header list is
// replaced as a whole, which leaves the image type as the only header set here.
HttpResponse pngReply(QColor colour)
{
    QImage image(QSize(64, 64), QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    HttpResponse response = HttpResponse::text(200, bytes);
    response.headers = {{"Content-Type", "image/png"}};
    return response;
}

// A window with the menu button at its right edge, over real providers.
class ProfileMenuTest : public MotionTest {
protected:
    // Both caches are emptied first; otherwise a picture stored by an earlier run could be shown
    // without a request to the server.
    ProfileMenuTest()
    {
        NetworkImageLoader::instance().clearMemoryCache();
        QDir(NetworkImageLoader::instance().diskCacheDirectory()).removeRecursively();
        window.resize(800, 600);
    }
    ~ProfileMenuTest() override
    {
        // Loads still in flight must end before the cache is cleared, since one that ended later
        // could put its picture back.
        waitUntil([] { return NetworkImageLoader::instance().pendingCount() == 0; });
        NetworkImageLoader::instance().clearMemoryCache();
    }

    // Builds the button's visible content, an avatar and a name, and passes a factory that makes a
    // separate avatar view on request. The button is placed 20 px from the top with its right edge
    // on the window's, which the placement test relies on.
    ProfileMenuButton *makeButton()
    {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new ProfileAvatarView(&profile));
        layout->addWidget(new PlayerNameView(&profile));
        button = new ProfileMenuButton(
            row, [this] { return new ProfileAvatarView(&profile); }, appBarProfileMenuEntries(), &profile,
            [this](const QString &id) { chosen << id; }, &window);
        const QSize size = button->sizeHint();
        button->setGeometry(window.width() - size.width(), 20, size.width(), size.height());
        window.show();
        drainEvents();
        return button;
    }

    // Stats go into the performance provider only. The profile provider is built on top of it and
    // passes the name and photo on to the views.
    void setStats(const QString &name, const QString &photo, qint64 rankInfo = 0)
    {
        performance.setStats(PlayerStatsResponseModel{.playerName = name, .playerPhotoUrl = photo, .rankInfo = rankInfo});
    }

    // Rows belong to the open route, so this gives null while no menu is open, and a row pointer
    // must not be kept beyond the closing of its menu.
    ProfileMenuRow *row(const QString &id) const
    {
        return button->route() ? button->route()->findChild<ProfileMenuRow *>(ProfileMenuButton::entryKey(id)) : nullptr;
    }

    // Lets a closing menu run its 120 ms and go.
    void finishClosing()
    {
        // The extra 16 ms carries the animation past its end instead of stopping right on it.
        // Draining events then handles what the closing has queued.
        advance(int(ProfileMenuRoute::kCloseDuration.count()) + 16);
        drainEvents();
    }

    static void hover(QWidget *w)
    {
        // Sending the event directly makes the row react as if hovered, without depending on where
        // the real pointer is.
        QEnterEvent event(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
        QCoreApplication::sendEvent(w, &event);
    }

    static void key(QWidget *w, Qt::Key k) { QTest::keyClick(w, k); }

    // The profile provider refers to the performance provider and therefore comes after it. The
    // window follows both, so it is destroyed before them, together with the views in it that
    // point to the profile.
    PerformanceProvider performance;
    ProfileProvider profile{performance};
    QWidget window;
    ProfileMenuButton *button = nullptr;
    QStringList chosen;
};

} // namespace

TEST_F(ProfileMenuTest, WithoutStatisticsTheIconAndUnknownShow)
{
    makeButton();
    auto *avatar = button->findChild<ProfileAvatarView *>();
    EXPECT_FALSE(avatar->showsPhoto());
    EXPECT_EQ(button->findChild<PlayerNameView *>()->text(), "Unknown");

    button->open();
    auto *panel = qobject_cast<ProfileMenuPanel *>(button->route()->panel());
    EXPECT_EQ(panel->nameText(), "Unknown");
    EXPECT_EQ(panel->rankText(), "");
    EXPECT_NE(panel->findChild<QWidget *>("profileMenu.headerHairline"), nullptr);
    EXPECT_EQ(panel->width(), ProfileMenuPanel::kWidth);
}

TEST_F(ProfileMenuTest, ThePhotoShowsUnlessItIsSteamsDefaultOrFailsToLoad)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    server.route("GET", "/me.png", pngReply(Qt::red));
    server.route("GET", "/gone.png", HttpResponse::text(404, "no"));
    makeButton();
    auto *avatar = button->findChild<ProfileAvatarView *>();

    struct Row {
        const char *name;
        QString url;
        bool photo;
    };
    // One avatar goes through the rows in order. The first shows a photo, so the second also
    // proves that the default address takes an existing photo down again.
    const Row rows[] = {
        {"a photo", server.url("/me.png").toString(), true},
        {"Steam's default avatar", ProfileAvatarView::kSteamDefaultAvatarUrl, false},
        {"a photo that fails to load", server.url("/gone.png").toString(), false},
        {"no address", QString(), false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        setStats(QStringLiteral("Miracle"), r.url);
        // Loading is asynchronous: the result counts only when no request is pending and the
        // resulting events have been handled.
        waitUntil([] { return NetworkImageLoader::instance().pendingCount() == 0; });
        drainEvents();
        EXPECT_EQ(avatar->showsPhoto(), r.photo);
        EXPECT_EQ(button->findChild<PlayerNameView *>()->text(), "Miracle");
    }
}

TEST_F(ProfileMenuTest, ThePanelOpensUnderTheButtonFlushWithItsRightEdge)
{
    setStats(QStringLiteral("Miracle"), {});
    makeButton();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    ProfileMenuRoute *route = button->route();
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->accessibleName(), "Dismiss");
    EXPECT_EQ(route->geometry(), window.rect());

    const QRect target = route->panelTarget();
    // The bottom of a QRect is its last pixel, so 1 leads to the first row below the button and 8
    // is the gap.
    EXPECT_EQ(target.top(), button->geometry().bottom() + 1 + 8);
    EXPECT_EQ(target.right(), button->geometry().right());
    // This has to be read before time advances, while the panel is still on its way up to the
    // target.
    EXPECT_GT(route->panel()->y(), target.y()); // rising from 8 px lower
    advance(int(ProfileMenuRoute::kOpenDuration.count()) + 16);
    EXPECT_EQ(route->panel()->geometry(), target);
    EXPECT_EQ(qobject_cast<ProfileMenuPanel *>(route->panel())->nameText(), "Miracle");
}

TEST_F(ProfileMenuTest, AChoiceIsHandedOverOnlyAfterTheMenuHasClosed)
{
    makeButton();
    button->open();
    QTest::mouseClick(row("profile"), Qt::LeftButton, {}, QPoint(10, 10));
    // While closing, the route still exists and the choice is held back; after the animation the
    // id has been delivered and the button no longer has a route.
    EXPECT_TRUE(button->route()->isClosing());
    EXPECT_TRUE(chosen.isEmpty());
    finishClosing();
    EXPECT_EQ(chosen, QStringList{"profile"});
    EXPECT_EQ(button->route(), nullptr);
}

TEST_F(ProfileMenuTest, ClosingWithoutAChoiceGivesNothing)
{
    makeButton();
    struct Row {
        const char *name;
        std::function<void(ProfileMenuRoute *)> dismiss;
    };
    // The menu hangs from the button at the right edge, so the point 5, 500 hits the route near
    // the left edge, outside the panel.
    const Row rows[] = {
        {"Escape", [](ProfileMenuRoute *r) { QTest::keyClick(r, Qt::Key_Escape); }},
        {"a click beside the panel", [](ProfileMenuRoute *r) { QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(5, 500)); }},
    };
    // The same button is used for each row, so the second pass also shows that a dismissed menu
    // can be opened again.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        button->open();
        r.dismiss(button->route());
        finishClosing();
        EXPECT_EQ(button->route(), nullptr);
        EXPECT_TRUE(chosen.isEmpty());
    }
}

TEST_F(ProfileMenuTest, AButtonGoneBeforeTheMenuClosesHearsNothing)
{
    makeButton();
    button->open();
    ProfileMenuRoute *route = button->route();
    // A guarded pointer turns null when its object is deleted. It shows that the route still
    // cleans itself up after the button that opened it is gone.
    QPointer<ProfileMenuRoute> guard(route);
    // The choice is already made when the button is deleted, so an empty list at the end means
    // that the pending result was dropped.
    route->close(QStringLiteral("logout"));
    delete button;
    finishClosing();
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_TRUE(guard.isNull());
}

TEST_F(ProfileMenuTest, TheKeyboardOpensTheMenuAndWalksItsRows)
{
    makeButton();
    button->setFocus();
    key(button, Qt::Key_Return);
    ASSERT_NE(button->route(), nullptr);
    // The first Down goes to the route, as no row has been given focus yet, and it moves to the
    // first row. Later keys are sent to the row expected to hold the focus.
    key(button->route(), Qt::Key_Down);
    EXPECT_TRUE(row("profile")->hasFocus());
    EXPECT_TRUE(row("profile")->focusHighlighted());
    key(row("profile"), Qt::Key_Down);
    EXPECT_TRUE(row("logout")->hasFocus());
    key(row("logout"), Qt::Key_Down); // stays on the last row
    EXPECT_TRUE(row("logout")->hasFocus());
    key(row("logout"), Qt::Key_Up);
    EXPECT_TRUE(row("profile")->hasFocus());
    key(row("profile"), Qt::Key_Down);
    key(row("logout"), Qt::Key_Return);
    finishClosing();
    EXPECT_EQ(chosen, QStringList{"logout"});
}

TEST_F(ProfileMenuTest, OnlyLogOutTurnsRedUnderThePointer)
{
    makeButton();
    button->open();
    // Both rows use the primary text colour at rest; hovering changes the colour of the log-out
    // row alone.
    ProfileMenuRow *mine = row("profile");
    ProfileMenuRow *out = row("logout");
    EXPECT_EQ(out->labelColour(), palette::textPrimary);
    hover(mine);
    EXPECT_TRUE(mine->hovered());
    EXPECT_EQ(mine->labelColour(), palette::textPrimary);
    hover(out);
    EXPECT_EQ(out->labelColour(), palette::danger);
}

TEST_F(ProfileMenuTest, LogOutResetsBothProvidersThenSignsOutAndGoBackDoesNothing)
{
    makeButton();
    // The stats are set before the listeners are connected, so this change does not appear among
    // the recorded steps.
    setStats(QStringLiteral("Miracle"), {});
    QStringList steps;
    QObject::connect(&performance, &ChangeNotifier::changed, &window, [&] { steps << "performance"; });
    // The profile re-notifies every performance change: only its own reset counts here.
    int generation = profile.generation();
    QObject::connect(&profile, &ChangeNotifier::changed, &window, [&] {
        // A notification merely passed on from the performance provider leaves the generation
        // unchanged and is skipped. Only a reset of the profile itself changes it and adds a step.
        if (profile.generation() != generation)
            steps << "profile";
        generation = profile.generation();
    });
    auto logout = [&] { steps << "logout"; };

    showLogOutConfirmation(&window, &performance, &profile, logout);
    drainEvents();
    auto *dialog = window.findChild<CustomDialog *>("logOut.dialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->findChild<QWidget *>() != nullptr);
    QTest::mouseClick(dialog->findChild<QWidget *>("logOut.goBack"), Qt::LeftButton);
    drainEvents();
    // Gives the dismissed dialog time to finish closing, so the check below would also catch a
    // step taken late.
    advance(500);
    drainEvents();
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_TRUE(performance.stats().has_value());

    showLogOutConfirmation(&window, &performance, &profile, logout);
    drainEvents();
    dialog = nullptr;
    // The dismissed dialog may still be a child of the window under the same name, so the search
    // takes the one whose route is not closed.
    for (auto *d : window.findChildren<CustomDialog *>("logOut.dialog"))
        if (!DialogRoute::of(d)->isClosed())
            dialog = d;
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QWidget *>("logOut.confirm"), Qt::LeftButton);
    // After confirming, the route may already be gone or only be marked closed, and either counts
    // as closed.
    EXPECT_TRUE(DialogRoute::of(dialog) == nullptr || DialogRoute::of(dialog)->isClosed());
    // The order is part of the contract: both providers are cleared before the sign-out callback
    // runs.
    EXPECT_EQ(steps, (QStringList{"performance", "profile", "logout"}));
    EXPECT_FALSE(performance.stats().has_value());
}
