// The whole window of a signed-in user: a stand-in strip where the title bar goes, then the
// main layout around the routed page, with the coach in each of its states, and the gate's views
// (coach set-up, coach update, failed check) and the no-data page.
#include "../gallery_registry.h"
#include "first_frames.h"

#include "core/theme/color_tokens.h"
#include "presentation/widgets/update/loop_guard_banner.h"
#include "signed_in_layout_host.h"

#include <QPainter>

namespace kestrevan::gallery {
namespace {

// Where the title bar will stand: 32 px, as high as the bar.
class TitleBarSlot final : public QWidget {
public:
    // Only the height is fixed; the width is left to the layout that takes the strip in.
    TitleBarSlot()
    {
        setObjectName(QStringLiteral("titleBarSlot"));
        setFixedHeight(32);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor::fromRgba(tokens::surfaceSunken)); }
};

// Chooses what the services report before the window is mounted. The coach's state is separate, so
// one scene can appear with several coach states, as Open does.
enum class WindowScene { Open, SetupStatus, SetupUpdate, CheckError, NoData, LoopWarning };

// One row of the table below. The cause is given just for the reconnecting and degraded coach and
// stays empty in the other variants.
struct WindowVariant {
    QString name;
    QString description;
    WindowScene scene;
    CoachLifecycle coach;
    std::optional<CoachRecoveryCause> cause;
};

// Puts the services inherited from SignedInLayoutHost into the variant's state and then mounts the
// layout. All of it happens in the constructor, state first, so the layout is built on the final
// values and doesn't pass through a default state.
class MainWindowHost final : public SignedInLayoutHost {
public:
    explicit MainWindowHost(const WindowVariant &variant)
        : SignedInLayoutHost(variant.scene == WindowScene::NoData ? QStringLiteral("/performance-profile-no-data")
                                                            : QStringLiteral("/game-analysis"))
    {
        // Applies to every scene, including those where the gate is closed and the coach is not
        // the main subject.
        coach->set(variant.coach, variant.cause);
        switch (variant.scene) {
        case WindowScene::Open:
        // Shares the state of Open, because the warning needs the ordinary open window beneath it;
        // the difference comes later, in the mount callback.
        case WindowScene::LoopWarning:
            goals->setBackendReady(true);
            profile->setCheckAnswer(1, false);
            break;
        case WindowScene::NoData:
            goals->setBackendReady(true);
            // The answer is 0 here, against 1 for the open window and an empty value with the flag
            // set for a failed check. This goes with the no-data route chosen in the base
            // initialiser.
            profile->setCheckAnswer(0, false);
            break;
        case WindowScene::SetupStatus:
            // Sets a status line without reporting the backend as ready, which is what this scene
            // needs to show the start-up line.
            goals->setBackendStatus(QStringLiteral("Warming up the voice engine..."));
            break;
        case WindowScene::SetupUpdate:
            updater->setStateForTesting(CoachUpdaterState::downloading);
            // The three numbers have to agree: 105 MB of 250 MB is 0.42. Changing one alone would
            // make the fraction contradict the sizes.
            updater->setDownloadForTesting(0.42, 105 * 1024 * 1024, 250 * 1024 * 1024);
            break;
        case WindowScene::CheckError:
            goals->setBackendReady(true);
            profile->setCheckAnswer(std::nullopt, true);
            break;
        }
        // The callback adjusts the services for the layout. It captures only the scene, by value,
        // so it doesn't hold on to the variant reference.
        mount(
            [scene = variant.scene](MainLayoutServices &s) {
                // A retry is offered but does nothing, so the button can be shown, and clicked,
                // without leaving the pictured state.
                s.appBar.canRetryCoach = [] { return true; };
                s.appBar.retryCoach = [] {};
                // The banner factory is set for this one scene; the other variants leave the
                // service as it was.
                if (scene == WindowScene::LoopWarning)
                    s.loopGuardBanner = [] {
                        // The banner is told that a warning is pending, and is returned as a plain
                        // new widget, so whoever calls the factory has to take it over.
                        LoopGuardBannerServices banner;
                        banner.hasPendingWarning = [] { return true; };
                        return new LoopGuardBanner(std::move(banner));
                    };
            },
            new TitleBarSlot);
    }
};

// Must stay above kWindowRegistered: globals in one source file are initialised in order, and the
// loop there reads this list during start-up.
const QList<WindowVariant> kWindowVariants{
    {"main_window_coach_stopped", "Main window, open layout, coach stopped", WindowScene::Open, CoachLifecycle::stopped, {}},
    {"main_window_coach_starting", "Main window, open layout, coach starting", WindowScene::Open, CoachLifecycle::starting, {}},
    {"main_window_coach_ready", "Main window, open layout, coach ready", WindowScene::Open, CoachLifecycle::ready, {}},
    {"main_window_coach_reconnecting", "Main window, open layout, coach reconnecting after a crash", WindowScene::Open,
     CoachLifecycle::reconnecting, CoachRecoveryCause::crashed},
    {"main_window_coach_degraded", "Main window, open layout, coach degraded with a retry", WindowScene::Open,
     CoachLifecycle::degraded, CoachRecoveryCause::wontStart},
    {"main_window_setup_status", "Main window, gate closed: the coach's start-up line", WindowScene::SetupStatus,
     CoachLifecycle::starting, {}},
    {"main_window_setup_update", "Main window, gate closed: a coach update downloading", WindowScene::SetupUpdate,
     CoachLifecycle::stopped, {}},
    {"main_window_check_error", "Main window, the public-account check failed", WindowScene::CheckError,
     CoachLifecycle::ready, {}},
    {"main_window_no_data", "Main window, the no-data page without tabs", WindowScene::NoData, CoachLifecycle::ready, {}},
    {"main_window_loop_warning", "Main window, the restart-loop warning under the app bar", WindowScene::LoopWarning,
     CoachLifecycle::ready, {}},
};

// The lambda is called on the spot, and the constant exists only to make that happen during static
// initialisation. It adds one entry per row, so a new variant needs just a new row in the list.
const bool kWindowRegistered = [] {
    // Each Registration is a temporary destroyed at the end of its statement, so its constructor
    // has to do all the registering. The factory captures its own copy of the variant.
    for (const WindowVariant &variant : kWindowVariants)
        Registration({variant.name, variant.description, kWindowSizes,
                      [variant] {
                          auto host = std::make_unique<MainWindowHost>(variant);
                          // Lets the first frames pass before the host is handed over, so the
                          // caller doesn't receive a window that has yet to draw.
                          waitForFirstFrames(host.get());
                          return host;
                      }});
    return true;
}();

} // namespace
} // namespace kestrevan::gallery
