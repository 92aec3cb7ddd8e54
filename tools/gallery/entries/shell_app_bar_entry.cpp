// The app bar: logo only, and the full bar in each coach state with a signed-in player; and the
// profile menu open under it.
#include "../gallery_registry.h"
#include "components_page.h"

#include "core/services/coach/status/coach_lifecycle_notifier.h"
#include "core/utils/game_data/rank_icon_helper.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/widgets/custom/network_image_loader.h"
#include "presentation/widgets/shell/app_bar.h"
#include "presentation/widgets/shell/profile_menu.h"
#include "presentation/widgets/shell/profile_views.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

namespace kestrevan::gallery {
namespace {

// The same constant is used to prime the cache and to fill the player's stats. The two must match,
// or the bar would ask for a picture that was not primed. The .invalid host does not resolve, so
// no real photo can replace it.
const QString kBarPhoto = QStringLiteral("https://avatars.gallery.invalid/app-bar-player.png");

// A stand-in photo primed into the picture cache, so the bar renders without a network.
void primeBarPhoto()
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient g(0, 0, 64, 64);
    g.setColorAt(0, QColor(0x1D, 0x4E, 0x89));
    g.setColorAt(1, QColor(0x06, 0xB6, 0xD4));
    p.fillRect(image.rect(), g);
    // Painting is ended before the image is handed over, so no painter is still active on it.
    p.end();
    NetworkImageLoader::instance().prime(QUrl(kBarPhoto), ProfileAvatarView::kDecodeSize, image);
}

struct BarState {
    CoachLifecycle value;
    std::optional<CoachRecoveryCause> cause;
    bool canRetry;
    QString caption;
};

// The order is the order on the page. The page puts the logo-only bar in front, so entry i here
// belongs to bar i + 1.
const QList<BarState> kBarStates{
    {CoachLifecycle::starting, std::nullopt, false, QStringLiteral("COACH STARTING")},
    {CoachLifecycle::ready, std::nullopt, false, QStringLiteral("COACH READY")},
    {CoachLifecycle::reconnecting, CoachRecoveryCause::hung, false, QStringLiteral("COACH RECONNECTING (NOT SHOWN HERE)")},
    {CoachLifecycle::degraded, CoachRecoveryCause::crashed, true, QStringLiteral("COACH DEGRADED · RETRY OFFERED")},
    {CoachLifecycle::degraded, CoachRecoveryCause::wontLaunch, false, QStringLiteral("COACH DEGRADED · NO RETRY")},
};

// Providers holding a signed-in player.
struct Player {
    Player(QObject *)
    {
        // The picture is primed before the stats name its address, so a view that asks for it as
        // soon as the stats arrive finds it in the cache.
        primeBarPhoto();
        RankIconHelper::initialize();
        performance.setStats(PlayerStatsResponseModel{.playerName = QStringLiteral("Miracle"), .playerPhotoUrl = kBarPhoto, .rankInfo = 75});
    }
    // Must stay above profile, which is built from it and is destroyed before it.
    PerformanceProvider performance;
    ProfileProvider profile{performance};
};

// The services point into player, so the player must stay in place for as long as a bar uses them.
// canRetry is copied into its lambda, which outlives this call. Retrying does nothing here, so a
// click leaves the shown state as it is.
AppBarServices servicesFor(Player &player, const CoachLifecycleNotifier *notifier, bool canRetry)
{
    AppBarServices services;
    services.profile = &player.profile;
    services.performance = &player.performance;
    services.coachLifecycle = notifier;
    services.canRetryCoach = [canRetry] { return canRetry; };
    services.retryCoach = [] {};
    return services;
}

class AppBarPage final : public ComponentsPage {
public:
    AppBarPage() : ComponentsPage(QStringLiteral("App bar")), m_player(this)
    {
        // Built without services or a notifier, as there is no player to show before sign-in. It
        // must remain the first bar, because arrange() gives index 0 its own caption.
        m_bars.append(new CustomAppBar({}, true, this));
        for (const BarState &state : kBarStates) {
            // A notifier holds one state at a time, so each bar gets its own. Sharing one would
            // put the last state into every bar.
            auto *notifier = new CoachLifecycleNotifier(this);
            notifier->set(state.value, state.cause);
            m_bars.append(new CustomAppBar(servicesFor(m_player, notifier, state.canRetry), false, this));
        }
    }

protected:
    void arrange() override
    {
        double y = contentTop() + 4;
        for (int i = 0; i < m_bars.size(); ++i) {
            // Bar 0 has no entry in kBarStates, so the index shifts by one: bar 1 takes entry 0,
            // "COACH STARTING".
            caption({48, y}, i == 0 ? QStringLiteral("LOGO ONLY (SIGN-IN)") : kBarStates[i - 1].caption);
            const int height = m_bars[i]->sizeHint().height();
            m_bars[i]->setGeometry(0, int(y + 22), width(), height);
            // 22 pixels for the caption, the bar itself and 10 below it. A bar 50 pixels high
            // moves the next caption down by 82.
            y += 22 + height + 10;
        }
    }

private:
    Player m_player;
    QList<CustomAppBar *> m_bars;
};

class ProfileMenuPage final : public ComponentsPage {
public:
    ProfileMenuPage() : ComponentsPage(QStringLiteral("Profile menu")), m_player(this)
    {
        auto *notifier = new CoachLifecycleNotifier(this);
        notifier->set(CoachLifecycle::ready);
        m_bar = new CustomAppBar(servicesFor(m_player, notifier, false), false, this);
    }

protected:
    // Layout can run more than once, for instance on a resize. The bar is placed on each run, but
    // the menu is opened on the first run alone.
    void arrange() override
    {
        m_bar->setGeometry(0, int(contentTop() + 8), width(), m_bar->sizeHint().height());
        if (m_opened)
            return;
        // Set before the timer fires, not inside it, so a second layout in between does not queue
        // a second opening.
        m_opened = true;
        // Opened once laid out, so the panel finds the button where it stands.
        QTimer::singleShot(0, this, [this] {
            // Without such a button in the bar the page just stays closed. The timer has the page
            // as its context, so it is dropped if the page goes away first.
            if (auto *button = m_bar->findChild<ProfileMenuButton *>())
                button->open();
        });
    }

private:
    Player m_player;
    CustomAppBar *m_bar;
    bool m_opened = false;
};

const Registration kAppBar({
    QStringLiteral("shell_app_bar"),
    QStringLiteral("App bar: logo only, and in each coach state with a signed-in player"),
    kWindowSizes,
    [] { return std::make_unique<AppBarPage>(); },
});

const Registration kProfileMenu({
    QStringLiteral("shell_profile_menu"),
    QStringLiteral("The profile menu open under the app bar"),
    kWindowSizes,
    [] { return std::make_unique<ProfileMenuPage>(); },
});

} // namespace
} // namespace kestrevan::gallery
