// "/goals" inside the signed-in main layout: the Suggested tab, the Custom tab with two roles
// picked, the tabs while nothing has loaded yet, and the locked view of a private profile. The
// tabs are driven only through the providers and, for the picks, clicks on the role grid's boxes.
#include "../gallery_registry.h"
#include "first_frames.h"
#include "goal_fixtures.h"

#include "core/tour/tour_stops.h"
#include "presentation/screens/goals/goals_screen.h"
#include "signed_in_layout_host.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>

namespace kestrevan::gallery {
namespace {

// The value decides what GoalsPageHost puts into the providers before the screen is mounted.
// Suggested and Custom start from the same data; Custom then reaches its tab through clicks once
// the host is shown.
enum class Scene { Suggested, Custom, Loading, Locked };

struct Variant {
    QString name;
    QString description;
    Scene scene;
};

// A left click in the middle of `widget`, as the user makes it.
void click(QWidget *widget)
{
    // Callers pass the result of findChild directly, which is null when no child has that name;
    // the click is then skipped.
    if (!widget)
        return;
    // Taken from a QRectF to get the exact middle: a box of 101 by 41 gives (50.5, 20.5), where
    // QRect would round down.
    const QPointF local = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(local);
    // The press lists the left button as held and the release lists none, as Qt reports a real
    // click. sendEvent delivers before it returns, so both events can live on the stack.
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// The percentage is taken as given and not worked out from the games, so callers have to keep the
// shares of all roles consistent.
RoleStatsModel roleShare(double percentage, qint64 games, QList<RoleHeroStatsModel> heroes)
{
    RoleStatsModel stats;
    stats.percentage = percentage;
    stats.games = games;
    stats.heroes = std::move(heroes);
    return stats;
}

// A player with most games on mid, then carry.
PlayerStatsResponseModel playedStats()
{
    PlayerStatsResponseModel stats{.playerName = QStringLiteral("Miracle"), .rankInfo = 75};
    stats.totalMatchesAvailable = 42;
    RoleDistributionModel distribution;
    // The three shares add up to 100. The listed heroes need not cover a whole role: on mid they
    // make 18 + 12 + 6 = 36 of its 38 games.
    distribution.carry = roleShare(30, 30, {hero(1, 14, 52.5), hero(8, 9, 61.2), hero(6, 7, 42.9)});
    distribution.mid = roleShare(45, 38, {hero(11, 18, 58.1), hero(17, 12, 49.4), hero(74, 6, 66.7)});
    distribution.offlane = roleShare(25, 10, {hero(2, 10, 40)});
    stats.roleDistribution = distribution;
    return stats;
}

// Fills the providers first, then registers the screen factory and mounts. Only the Custom scene
// has work left after that, which showEvent() does.
class GoalsPageHost final : public SignedInLayoutHost {
public:
    explicit GoalsPageHost(Scene scene) : SignedInLayoutHost(QStringLiteral("/goals")), m_scene(scene)
    {
        loadHeroes();
        settleEntrances({});
        goals->setBackendReady(true);
        switch (scene) {
        case Scene::Suggested:
        case Scene::Custom:
            profile->setCheckAnswer(1, false);
            performance->setStats(playedStats());
            break;
        case Scene::Loading:
            // Checked, but no statistics yet: the tabs wait for them.
            profile->setCheckAnswer(1, false);
            break;
        // Status 15 comes with statistics that hold a name and a rank but no matches or roles.
        case Scene::Locked:
            profile->setCheckAnswer(15, false);
            performance->setStats(
                PlayerStatsResponseModel{.playerName = QStringLiteral("Miracle"), .rankInfo = 75});
            break;
        }
        QPointer<AppRouter> location(router);
        GoalsContext context{goals, performance, profile, tour};
        // Runs later than this constructor, so the context and the guarded router pointer are
        // captured by value. The services are built afresh for each screen and moved into it.
        screens().addScreen(
            ScreenKey::Goals, [context, location](const ScreenArguments &) -> QWidget * {
                GoalsScreenServices services;
                services.context = context;
                services.launch = [](GoalsScreenServices::Done) {};
                services.location = [location]() -> std::optional<QString> {
                    return location ? std::optional<QString>(location->location()) : std::nullopt;
                };
                services.logEvent = [](const QString &, const QVariantMap &) {};
                services.logScreenView = [](const QString &) {};
                return new GoalsScreen(std::move(services));
            });
        mount({});
    }

protected:
    // Makes the picks once. A widget can be shown again after being hidden, and without m_picked
    // the same boxes would be clicked a second time.
    void showEvent(QShowEvent *event) override
    {
        SignedInLayoutHost::showEvent(event);
        if (m_scene != Scene::Custom || m_picked)
            return;
        m_picked = true;
        // Once laid out: the Custom chip, then carry and mid in the role grid.
        QPointer<GoalsPageHost> self(this);
        // Queued so that it runs from the event loop after the show event is done; click() aims at
        // the middle of a widget and so needs its final size.
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (!self)
                    return;
                // The tab has to change before the role boxes are looked up. Sending the posted
                // events in between lets work that the click queued, such as a layout request,
                // finish first.
                click(self->findChild<QWidget *>(GoalsTour::customTab().debugLabel()));
                QCoreApplication::sendPostedEvents();
                // Box 0 is carry and box 2 is mid.
                click(self->findChild<QWidget *>(QStringLiteral("goal_role_box_0")));
                click(self->findChild<QWidget *>(QStringLiteral("goal_role_box_2")));
                QCoreApplication::sendPostedEvents();
                // The picks can bring in animations that the wait in the registration below, made
                // before them, did not see.
                waitForFirstFrames(self);
            },
            Qt::QueuedConnection);
    }

private:
    Scene m_scene;
    bool m_picked = false;
};

// Has to stay above kRegistered, whose initialiser reads it.
const QList<Variant> kVariants{
    {"goals_suggested", "/goals: the Suggested tab in the main layout", Scene::Suggested},
    {"goals_custom", "/goals: the Custom tab with carry and mid picked", Scene::Custom},
    {"goals_loading", "/goals: checked, but no statistics or focus areas yet", Scene::Loading},
    {"goals_locked", "/goals: a private profile (status 15) shows the locked view", Scene::Locked},
};

// Registers one entry for each variant at start-up. The variant is copied into the stored
// function, which builds the host and waits for its animations before handing it over.
const bool kRegistered = [] {
    for (const Variant &variant : kVariants)
        Registration({variant.name, variant.description, kWindowSizes, [variant] {
                          auto host = std::make_unique<GoalsPageHost>(variant.scene);
                          waitForFirstFrames(host.get());
                          return host;
                      }});
    return true;
}();

} // namespace
} // namespace kestrevan::gallery
