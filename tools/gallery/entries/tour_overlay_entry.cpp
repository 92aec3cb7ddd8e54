// The guided tour over the real main layout of a signed-in user: the welcome card, a stop whose
// hole sits on a tab, and the action-driven stop on the app bar's Start Coached Session button.
#include "../gallery_registry.h"
#include "first_frames.h"

#include "core/tour/tour_copy.h"
#include "presentation/widgets/tour/tour_overlay.h"
#include "signed_in_layout_host.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace kestrevan::gallery {
namespace {

class TourWindowHost final : public SignedInLayoutHost {
public:
    explicit TourWindowHost(int stop) : SignedInLayoutHost(QStringLiteral("/game-analysis"))
    {
        if (!TourCopy::isLoaded())
            TourCopy::load(nullptr, [](const std::exception_ptr &) {});
        coach->set(CoachLifecycle::ready, std::nullopt);
        goals->setBackendReady(true);
        profile->setCheckAnswer(1, false);
        tour->maybeStart();
        for (int i = 0; i < stop; ++i)
            tour->next();
        mount([this](MainLayoutServices &s) {
            s.appBar.tour = tour;
            s.tourOverlay = [this]() -> QWidget * {
                TourOverlayServices overlay;
                overlay.tour = tour;
                overlay.go = [](const QString &) {};
                return new TourOverlay(std::move(overlay));
            };
        });
    }
};

// The overlay finds its anchors over a few event-loop turns (wait, scroll, build): run them here,
// at the size of the picture, so the one turn the gallery gives it is enough.
void settle(QWidget *host, QSize size)
{
    host->setAttribute(Qt::WA_DontShowOnScreen);
    host->resize(size);
    host->show();
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 400) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    waitForFirstFrames(host);
}

const struct {
    const char *name;
    const char *description;
    int stop;
} kStops[]{
    {"tour_welcome", "Tour: the welcome card over the main layout", 0},
    {"tour_stop_tab", "Tour: stop 1, the hole on the Performance Profile tab with the card below", 1},
    {"tour_stop_action", "Tour: stop 6, the action-driven Start Coached Session stop (Skip only)", 6},
};

const bool kTourRegistered = [] {
    for (const auto &row : kStops) {
        const int stop = row.stop;
        const QSize size(1440, 900);
        Registration({row.name, row.description, {size}, [stop, size] {
                          auto host = std::make_unique<TourWindowHost>(stop);
                          settle(host.get(), size);
                          return host;
                      }});
    }
    return true;
}();

} // namespace
} // namespace kestrevan::gallery
